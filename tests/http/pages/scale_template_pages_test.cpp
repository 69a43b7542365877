// The grade scale template pages over a real server: the single default, the threshold order,
// the history of an edit and what a deletion leaves behind.
#include <gtest/gtest.h>

#include "page_session.h"
#include "records/assessment_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_scale_template_repository.h"
#include "records/history_repository.h"

namespace pennrix::test {
namespace {

using records::EntryType;
using records::Term;

// Builds the fields of the template form. The thresholds are text so that a test can post values
// out of range or out of order; point step and maximum stay fixed, so a refusal in these tests
// comes from the name or the thresholds.
HeaderList template_fields(const std::string& name, const std::string& t1, const std::string& t2,
                           const std::string& t3, const std::string& t4, bool is_default = false) {
    HeaderList fields = {{"name", name},
                         {"threshold_1_percent", t1},
                         {"threshold_2_percent", t2},
                         {"threshold_3_percent", t3},
                         {"threshold_4_percent", t4},
                         {"point_step", "0.50"},
                         {"default_max_points", "20"}};
    // A browser sends a checkbox only when it is ticked, so the field is left out rather than
    // posted as "0".
    if (is_default)
        fields.emplace_back("is_default", "1");
    return fields;
}

TEST(ScaleTemplatePages, CreatingADefaultTemplateLeavesItTheOnlyDefault) {
    PageSession session;
    // An earlier default has to exist, or the test could not show that the new one takes the flag
    // away.
    auto old_default = session.add_template("Mild", true);
    auto created = session.post("/notenschluessel/neu/",
                                template_fields("Streng", "92", "80", "65", "50", true));
    EXPECT_EQ(created.status, 302);
    EXPECT_EQ(created.header("Location"), "/notenschluessel/");
    EXPECT_TRUE(session.messages_after(created).empty());
    auto scales = records::GradeScaleTemplateRepository(session.db()).list();
    ASSERT_EQ(scales.size(), 2u);
    EXPECT_FALSE(scales[0].is_default);  // "Mild"
    EXPECT_TRUE(scales[1].is_default);
    EXPECT_EQ(scales[1].threshold_1_percent, dec("92.00"));
    EXPECT_EQ(scales[1].point_step, dec("0.50"));
    EXPECT_EQ(scales[1].default_max_points, dec("20.00"));
    // Neither the creation nor the flag that "Mild" loses is written to the change log; an edit of
    // a template is, as EditingLogsFieldByField shows.
    EXPECT_EQ(session.count("grades_changelog"), 0);

    auto list = session.get("/notenschluessel/");
    EXPECT_TRUE(contains(list.body, "Streng"));
    EXPECT_TRUE(contains(list.body, "Mild"));
}

TEST(ScaleTemplatePages, ThresholdsMustDescendAfterTheirOwnChecks) {
    PageSession session;
    // The text is looked up in the HTML of the page, where >= is escaped as &gt;=.
    const std::string order =
        "Der Notenschlüssel muss absteigend sein: Note 1 &gt;= Note 2 &gt;= Note 3 &gt;= Note 4.";
    // Each value is a valid percentage by itself; only the pair 80 and 90 breaks the order.
    auto refused =
        session.post("/notenschluessel/neu/", template_fields("Falsch", "80", "90", "65", "50"));
    EXPECT_EQ(refused.status, 200);
    EXPECT_TRUE(contains(refused.body, order));
    // 101, 90, 65 and 50 do descend, so this refusal comes from the range of the first value, and
    // the order message must not appear with it.
    auto too_high =
        session.post("/notenschluessel/neu/", template_fields("Hoch", "101", "90", "65", "50"));
    EXPECT_EQ(too_high.status, 200);
    EXPECT_FALSE(contains(too_high.body, order));
    EXPECT_EQ(session.count("grades_gradescaletemplate"), 0);

    // Equal neighbours are allowed, since the rule is >= and not >.
    auto equal =
        session.post("/notenschluessel/neu/", template_fields("Gleich", "80", "80", "65", "50"));
    EXPECT_EQ(equal.status, 302);
    // The same post a second time fails on the name alone, because its thresholds have just been
    // accepted.
    auto duplicate =
        session.post("/notenschluessel/neu/", template_fields("Gleich", "80", "80", "65", "50"));
    EXPECT_TRUE(
        contains(duplicate.body, "Notenschlüsselvorlage mit diesem Name existiert bereits."));
}

TEST(ScaleTemplatePages, EditingLogsFieldByField) {
    PageSession session;
    auto created =
        session.post("/notenschluessel/neu/", template_fields("Streng", "92", "80", "65", "50"));
    ASSERT_EQ(created.status, 302);
    auto scale = records::GradeScaleTemplateRepository(session.db()).list().front();
    auto edit = "/notenschluessel/" + std::to_string(scale.id) + "/";
    // The form posts all its fields again, but only the name and the first threshold differ from
    // what is stored, so two entries are expected and none for the unchanged fields.
    auto saved = session.post(edit, template_fields("Sehr streng", "95", "80", "65", "50"));
    EXPECT_EQ(saved.status, 302);
    EXPECT_EQ(saved.header("Location"), "/notenschluessel/");
    auto entries = records::ChangeLogRepository(session.db()).list();
    // The list runs from newest to oldest: the name is logged first and therefore stands at index
    // 1. The size is asserted before the entries are indexed.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].field_label, "Name");
    EXPECT_EQ(entries[1].old_value, "Streng");
    EXPECT_EQ(entries[1].new_value, "Sehr streng");
    EXPECT_EQ(entries[0].field_label, "Note 1 ab %");
    EXPECT_EQ(entries[0].old_value, "92");
    EXPECT_EQ(entries[0].new_value, "95");
    EXPECT_EQ(entries[0].object_type, "grade_scale_template");
}

TEST(ScaleTemplatePages, DeletionNamesTheCategoriesThatLoseTheTemplate) {
    PageSession session;
    auto year = session.add_year("2025/26", "2025-09-01", true);
    auto math = session.add_subject(session.add_class(year, "2A"), "Mathematik");
    auto used = session.add_template("Streng", true);
    auto once = session.add_template("Einmal", false);
    auto unused = session.add_template("Leer", false);
    records::GradeCategoryRepository categories(session.db());
    std::vector<records::GradeCategory> made;
    // Two categories use "Streng", one uses "Einmal" and none uses "Leer", which gives the counts
    // 2, 1 and 0 for the texts below. The builder takes no template, so the link is set afterwards
    // and saved.
    for (const auto& [name, scale] :
         {std::pair{"Tests", used.id}, std::pair{"Schularbeit", used.id},
          std::pair{"Quiz", once.id}}) {
        auto category = session.add_category(math, name, EntryType::POINTS);
        category.grade_scale_template_id = scale;
        categories.save(category);
        made.push_back(category);
    }
    // Created while its category still has the template; its threshold is compared with the stored
    // one after the deletion.
    auto assessment = session.add_assessment(made[0], "Test 1", Term::FIRST, "20");
    const std::string tail = " diese Vorlage (bestehende Leistungen behalten ihre Notengrenzen)";
    // The singular is used for exactly one category; zero takes the plural like two.
    const std::pair<std::int64_t, std::string> cases[] = {
        {used.id, "2 Kategorien verlieren" + tail},
        {once.id, "1 Kategorie verliert" + tail},
        {unused.id, "0 Kategorien verlieren" + tail},
    };
    for (const auto& [id, text] : cases) {
        // Opening the page only announces the effect. The template is removed by the POST further
        // down.
        auto page = session.get("/notenschluessel/" + std::to_string(id) + "/loeschen/");
        EXPECT_TRUE(contains(page.body, "<li>" + text + "</li>")) << text;
    }

    auto deleted = session.post("/notenschluessel/" + std::to_string(used.id) + "/loeschen/", {});
    EXPECT_EQ(deleted.header("Location"), "/notenschluessel/");
    // The category itself survives and only loses its link to the template.
    EXPECT_FALSE(categories.get(made[0].id).grade_scale_template_id);
    // An assessment holds its own thresholds, so deleting the template does not change how its
    // points are graded.
    EXPECT_EQ(records::AssessmentRepository(session.db()).get(assessment.id).threshold_1_percent,
              assessment.threshold_1_percent);
    // The deleted template was the default, and neither of the two that remain takes over the
    // flag.
    auto scales = records::GradeScaleTemplateRepository(session.db()).list();
    EXPECT_TRUE(std::none_of(scales.begin(), scales.end(),
                             [](const auto& scale) { return scale.is_default; }));
    // The newest entry is the deletion. It keeps the sentence the page showed before, with the
    // count taken while the categories were still linked.
    auto entry = records::ChangeLogRepository(session.db()).list().front();
    EXPECT_EQ(entry.old_value, "2 Kategorien verlieren" + tail);
}

}  // namespace
}  // namespace pennrix::test
