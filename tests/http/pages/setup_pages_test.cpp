// The dashboard and the setup pages over a real server: profile, school years, classes, subjects
// and the category presets they create.
#include <gtest/gtest.h>

#include "page_session.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/school_class_repository.h"
#include "records/school_profile_repository.h"
#include "records/school_year_repository.h"
#include "services/category_presets.h"

namespace pennrix::test {
namespace {

using records::EntryType;

TEST(DashboardPage, ShowsTheClassesOfTheSelectedYearWithActiveStudentCounts) {
    PageSession session;
    // The two years get different numbers of students: one active in the current year, two active
    // and one inactive in the older one. A count over the wrong year, or one that includes Wanda,
    // would therefore give another figure than the expected 1 and 2.
    auto current = session.add_year("2025/26", "2025-09-01", true);
    auto older = session.add_year("2024/25", "2024-09-01");
    auto now_class = session.add_class(current, "2A");
    session.add_subject(now_class, "Mathematik");
    session.add_subject(now_class, "Englisch");
    session.add_student(now_class, "Muster", "Mia");
    auto old_class = session.add_class(older, "1A");
    session.add_student(old_class, "Alt", "Anna");
    session.add_student(old_class, "Alt", "Ben");
    session.add_student(old_class, "Weg", "Wanda", false);

    auto page = session.get("/");
    ASSERT_EQ(page.status, 200);
    // The closing tag narrows the match to the text of a link, so the class name elsewhere on the
    // page does not count.
    EXPECT_TRUE(contains(page.body, ">2A</a>"));
    EXPECT_FALSE(contains(page.body, ">1A</a>"));
    EXPECT_TRUE(contains(page.body, R"(data-stat="student_count">1<)"));
    EXPECT_TRUE(contains(page.body, "2025/26 (aktuell)"));
    // The way back is offered only while another year than the current one is selected, as the
    // second request shows.
    EXPECT_FALSE(contains(page.body, "Zurück zum aktuellen Schuljahr"));
    // Subjects by name, each linking to the workspace with its id.
    auto english = page.body.find(">Englisch<");
    // "Englisch" was added after "Mathematik", so its earlier position shows sorting by name and
    // not by creation.
    auto maths = page.body.find(">Mathematik<");
    EXPECT_LT(english, maths);
    EXPECT_TRUE(contains(page.body, "/klassen/" + std::to_string(now_class.id) + "/?fach="));

    // The query selects a year by its id for this view; the active flag in the database stays
    // where it is.
    auto other = session.get("/?schuljahr=" + std::to_string(older.id));
    EXPECT_TRUE(contains(other.body, ">1A</a>"));
    EXPECT_FALSE(contains(other.body, ">2A</a>"));
    EXPECT_TRUE(contains(other.body, R"(data-stat="class_count">1<)"));
    EXPECT_TRUE(contains(other.body, R"(data-stat="student_count">2<)"));
    EXPECT_TRUE(contains(other.body, "Zurück zum aktuellen Schuljahr"));

    // An unknown id, plain text, an empty value and a number in exponent form all lead to the
    // current year with status 200, not to an error page.
    for (const char* odd : {"?schuljahr=999", "?schuljahr=abc", "?schuljahr=", "?schuljahr=1e3"}) {
        auto shown = session.get(std::string("/") + odd);
        EXPECT_EQ(shown.status, 200) << odd;
        EXPECT_TRUE(contains(shown.body, ">2A</a>")) << odd;
    }
}

TEST(DashboardPage, FallsBackToTheNewestYearAndCopesWithNone) {
    PageSession session;
    // With no year and no profile stored, the page still renders: both figures are 0 and the
    // heading falls back to a fixed title instead of a teacher's name.
    auto empty = session.get("/");
    EXPECT_EQ(empty.status, 200);
    EXPECT_TRUE(contains(empty.body, R"(data-stat="class_count">0<)"));
    EXPECT_TRUE(contains(empty.body, R"(data-stat="student_count">0<)"));
    EXPECT_TRUE(contains(empty.body, "<h1>Pennrix</h1>"));

    // Neither year is active, because add_year leaves the flag off by default. The page then has
    // to choose by itself and takes 2025/26, the later of the two.
    auto older = session.add_year("2024/25", "2024-09-01");
    auto newer = session.add_year("2025/26", "2025-09-01");
    session.add_class(older, "1A");
    session.add_class(newer, "2B");
    auto page = session.get("/");
    EXPECT_TRUE(contains(page.body, ">2B</a>"));
    EXPECT_FALSE(contains(page.body, ">1A</a>"));
}

TEST(AccountSettingsPage, SavesTheTrimmedProfileOnceAndReturns) {
    PageSession session;
    // The spaces around "Eva" are cut before storing, and an empty school name is accepted.
    auto saved = session.post(
        "/einstellungen/",
        {{"teacher_first_name", "  Eva "}, {"teacher_last_name", "Berger"}, {"school_name", ""}});
    ASSERT_EQ(saved.status, 302);
    EXPECT_EQ(saved.header("Location"), "/einstellungen/");
    EXPECT_EQ(session.messages_after(saved),
              std::vector<std::string>{"success: Einstellungen gespeichert."});
    // The profile is a single row that load() reads without an id.
    EXPECT_EQ(session.count("grades_schoolprofile"), 1);
    auto profile = records::SchoolProfileRepository(session.db()).load();
    EXPECT_EQ(profile.teacher_first_name, "Eva");
    // The saved name replaces the fixed title on the dashboard, with first and last name joined by
    // a space.
    EXPECT_TRUE(contains(session.get("/").body, "<h1>Eva Berger</h1>"));

    // 81 characters are over the limit of the field. The form comes back with status 200 and an
    // error list instead of a redirect.
    auto too_long = session.post("/einstellungen/", {{"teacher_first_name", std::string(81, 'x')}});
    EXPECT_EQ(too_long.status, 200);
    EXPECT_TRUE(contains(too_long.body, "errorlist"));
    // Read again from the database, to show that the refused post left the earlier name in place.
    EXPECT_EQ(records::SchoolProfileRepository(session.db()).load().teacher_first_name, "Eva");
}

TEST(SchoolYearCreatePage, StoresTheYearAndGoesOnToTheClassForm) {
    PageSession session;
    auto old = session.add_year("2024/25", "2024-09-01", true);
    // "on" is what a browser sends for a ticked checkbox that has no value of its own.
    auto created = session.post("/schuljahre/neu/", {{"name", "2025/26"},
                                                     {"starts_on", "2025-09-01"},
                                                     {"ends_on", "2026-07-03"},
                                                     {"is_active", "on"}});
    ASSERT_EQ(created.status, 302);
    EXPECT_EQ(created.header("Location"), "/klassen/neu/");
    EXPECT_TRUE(session.messages_after(created).empty());
    records::SchoolYearRepository years(session.db());
    // Storing an active year also clears the flag of the former one, so current() has a single
    // candidate.
    EXPECT_EQ(years.current()->name, "2025/26");
    EXPECT_FALSE(years.get(old.id).is_active);

    // One refused post: the fields to send and a text that the page shown again must contain.
    struct Case {
        HeaderList fields;
        std::string message;
    };
    // The cases are a name already taken, a missing name, a date with month 13 and day 45, and a
    // name of 33 characters. For the last three only the class name of the error list is checked,
    // not its wording.
    const Case refused[] = {
        {{{"name", "2025/26"}, {"starts_on", "2025-09-01"}, {"ends_on", "2026-07-03"}},
         "Schuljahr mit diesem Name existiert bereits."},
        {{{"name", ""}, {"starts_on", "2025-09-01"}, {"ends_on", "2026-07-03"}}, "errorlist"},
        {{{"name", "2027/28"}, {"starts_on", "2027-13-45"}, {"ends_on", "2028-07-03"}},
         "errorlist"},
        {{{"name", std::string(33, '9')}, {"starts_on", "2027-09-01"}, {"ends_on", "2028-07-03"}},
         "errorlist"},
    };
    for (const auto& each : refused) {
        auto reply = session.post("/schuljahre/neu/", each.fields);
        EXPECT_EQ(reply.status, 200) << each.message;
        EXPECT_TRUE(contains(reply.body, each.message)) << each.message;
        EXPECT_TRUE(contains(reply.body, "Schuljahr anlegen"));
    }
    // The year from the builder and the first posted one; the four refused posts have added none.
    EXPECT_EQ(session.count("grades_schoolyear"), 2);
}

TEST(SchoolClassCreatePage, CreatesTheClassItsFirstSubjectAndTheTickedPresets) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto form = session.get("/klassen/neu/");
    EXPECT_EQ(form.status, 200);
    // A preset is offered with its name, entry type and weight. On a fresh form the participation
    // preset is already ticked.
    EXPECT_TRUE(contains(form.body, "Schularbeit · Punkte · Gewicht 3"));
    EXPECT_TRUE(contains(form.body, R"(value="participation" checked)"));

    // No category_presets field is sent, as if the user had cleared each box.
    auto created = session.post("/klassen/neu/", {{"school_year", std::to_string(year.id)},
                                                  {"name", "3C"},
                                                  {"initial_subject", " Mathematik "}});
    ASSERT_EQ(created.status, 302);
    // at(0) throws when the class was not stored, so the test fails here instead of reading past
    // the end.
    auto school_class = records::SchoolClassRepository(session.db()).list_by_year(year.id).at(0);
    auto subjects = records::ClassGroupRepository(session.db()).list_by_class(school_class.id);
    ASSERT_EQ(subjects.size(), 1u);
    EXPECT_EQ(subjects[0].subject, "Mathematik");
    // The subject carries the id of the school year itself, besides belonging to the class.
    EXPECT_EQ(subjects[0].school_year_id, year.id);
    // The redirect opens the workspace with the new subject selected. Both ids are assigned on
    // saving, which is why the expected address is built after reading the records back.
    EXPECT_EQ(created.header("Location"), "/klassen/" + std::to_string(school_class.id) +
                                              "/?fach=" + std::to_string(subjects[0].id));
    // Missing ticks mean no categories: the server does not fall back to the preset that the fresh
    // form has ticked.
    EXPECT_EQ(session.count("grades_gradecategory"), 0);

    // Class name and school year together must be unique. The different subject does not help, and
    // the refused post creates neither the subject nor the category.
    auto twice = session.post("/klassen/neu/", {{"school_year", std::to_string(year.id)},
                                                {"name", "3C"},
                                                {"initial_subject", "Deutsch"},
                                                {"category_presets", "exam"}});
    EXPECT_EQ(twice.status, 200);
    EXPECT_TRUE(contains(twice.body,
                         "Klasse mit diesen Werten für Schuljahr und Klasse existiert bereits."));
    // What was ticked stays ticked.
    EXPECT_TRUE(contains(twice.body, R"(value="exam" checked)"));
    EXPECT_FALSE(contains(twice.body, R"(value="test" checked)"));

    // A year id that does not exist is treated as a wrong form value, so the form returns with
    // status 200. The count below covers this post and the duplicate before it.
    auto unknown_year = session.post(
        "/klassen/neu/", {{"school_year", "9999"}, {"name", "4D"}, {"initial_subject", "Deutsch"}});
    EXPECT_EQ(unknown_year.status, 200);
    EXPECT_EQ(session.count("grades_schoolclass"), 1);
}

TEST(SubjectCreatePage, CreatesPresetsWithTheDefaultTemplateForPointsOnly) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto school_class = session.add_class(year, "2A");
    // This subject serves as the duplicate in the second post, and it has no categories of its
    // own.
    auto existing = session.add_subject(school_class, "Englisch");
    auto scale = session.add_template("Standard", true);
    std::string path = "/klassen/" + std::to_string(school_class.id) + "/faecher/neu/";

    // A group of checkboxes sends one field per tick under the same name, so the list repeats
    // category_presets. The unknown key "bogus" is skipped without refusing the rest: five keys
    // give four categories.
    auto created = session.post(path, {{"subject", "Mathematik"},
                                       {"category_presets", "exam"},
                                       {"category_presets", "test"},
                                       {"category_presets", "participation"},
                                       {"category_presets", "homework"},
                                       {"category_presets", "bogus"}});
    ASSERT_EQ(created.status, 302);
    auto subjects = records::ClassGroupRepository(session.db()).list_by_class(school_class.id);
    ASSERT_EQ(subjects.size(), 2u);
    // Picks the new subject by its name, so the test does not depend on the order of the list.
    const auto& maths = subjects[1].subject == "Mathematik" ? subjects[1] : subjects[0];
    EXPECT_EQ(created.header("Location"),
              "/klassen/" + std::to_string(school_class.id) + "/?fach=" + std::to_string(maths.id));
    auto categories = records::GradeCategoryRepository(session.db()).list_by_class_group(maths.id);
    // Asserted, not just expected, because the loop below reads the indexes 0 to 3.
    ASSERT_EQ(categories.size(), 4u);  // by name: Hausübung, Mitarbeit, Schularbeit, Test
    // What one preset must create. The weight is text because dec() turns it into a decimal for
    // the comparison.
    struct Expected {
        const char* name;
        const char* weight;
        EntryType type;
        bool with_template;
    };
    // The rows follow the order of the repository's list, by name, not the order in which the
    // presets were posted. Only the two POINTS categories get a template, since notes and
    // participation are not worked out from points.
    const Expected expected[] = {{"Hausübung", "1.00", EntryType::NOTE, false},
                                 {"Mitarbeit", "1.00", EntryType::PARTICIPATION, false},
                                 {"Schularbeit", "3.00", EntryType::POINTS, true},
                                 {"Test", "2.00", EntryType::POINTS, true}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(categories[i].name, expected[i].name);
        EXPECT_EQ(categories[i].weight, dec(expected[i].weight));
        EXPECT_EQ(categories[i].entry_type, expected[i].type);
        EXPECT_EQ(categories[i].grade_scale_template_id.has_value(), expected[i].with_template);
        if (expected[i].with_template) {
            // The template is the one marked as default; the form posted no template id.
            EXPECT_EQ(*categories[i].grade_scale_template_id, scale.id);
        }
        EXPECT_TRUE(categories[i].is_active);
    }

    // The preset is posted along with the duplicate subject to show that the refusal comes before
    // any category is made.
    auto twice = session.post(path, {{"subject", "Englisch"}, {"category_presets", "exam"}});
    EXPECT_EQ(twice.status, 200);
    EXPECT_TRUE(contains(twice.body, "Dieses Fach gibt es in der Klasse schon."));
    // The quote ends the attribute, so this matches a link to the class itself and not the longer
    // address of this form.
    EXPECT_TRUE(contains(twice.body, "/klassen/" + std::to_string(school_class.id) + "/\""));
    EXPECT_EQ(
        records::GradeCategoryRepository(session.db()).list_by_class_group(existing.id).size(), 0u);

    // The class id is part of the path here, so an unknown one gives 404 for reading and for
    // posting, unlike an unknown year posted as a field.
    EXPECT_EQ(session.get("/klassen/9999/faecher/neu/").status, 404);
    EXPECT_EQ(session.post("/klassen/9999/faecher/neu/", {{"subject", "X"}}).status, 404);
}

TEST(CategoryPresets, KeepACategoryTheSubjectAlreadyHas) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto school_class = session.add_class(year, "2A");
    auto group = session.add_subject(school_class, "Mathematik");
    // Differs from the "test" preset on purpose: that one would be POINTS with weight 2, this one
    // is NOTE with weight 5. Overwriting would therefore show.
    auto test = session.add_category(group, "Test", EntryType::NOTE, "5");
    // Presets for an existing subject go through the service the class and subject pages use.
    pennrix::services::create_category_presets(session.db(), group, {"test", "exam"});
    auto categories = records::GradeCategoryRepository(session.db()).list_by_class_group(group.id);
    // One existing category plus one created: "test" finds its name taken and adds nothing, "exam"
    // adds Schularbeit.
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[0].name, "Schularbeit");
    // The same id, type and weight as before show that the category was neither replaced nor
    // adjusted to the preset.
    EXPECT_EQ(categories[1].id, test.id);
    EXPECT_EQ(categories[1].entry_type, EntryType::NOTE);
    EXPECT_EQ(categories[1].weight, dec("5"));
    EXPECT_FALSE(categories[0].grade_scale_template_id);  // no default template
}

}  // namespace
}  // namespace pennrix::test
