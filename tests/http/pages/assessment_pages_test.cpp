// Categories, assessments and the grade matrix page over a real server.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "class_of_two.h"
#include "pages/grade_entry/grade_distribution.h"
#include "records/assessment_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_repository.h"
#include "records/history_repository.h"

namespace pennrix::test {
namespace {

using records::EntryType;
using records::Term;

using AssessmentPagesTest = ClassOfTwo;

TEST_F(AssessmentPagesTest, CategoriesNamedMitarbeitAreParticipationAndNamesAreUnique) {
    auto scale = session.add_template("Standard", true);
    std::string path = "/faecher/" + std::to_string(group.id) + "/kategorien/neu/";
    // The name decides over the posted type: trimmed and without regard to case it is "Mitarbeit",
    // so "note" becomes participation and the chosen grading scale is dropped. The weight "1,5"
    // uses a decimal comma and is stored as 1.50.
    auto created = session.post(path, {{"name", "  MITARBEIT "},
                                       {"weight", "1,5"},
                                       {"entry_type", "note"},
                                       {"grade_scale_template", std::to_string(scale.id)},
                                       {"is_active", "on"}});
    ASSERT_EQ(created.status, 302);
    EXPECT_EQ(created.header("Location"), workspace("?fach=" + std::to_string(group.id)));
    auto category =
        records::GradeCategoryRepository(session.db()).list_by_class_group(group.id).at(0);
    EXPECT_EQ(category.entry_type, EntryType::PARTICIPATION);
    EXPECT_FALSE(category.grade_scale_template_id);
    EXPECT_EQ(category.weight, dec("1.50"));

    // Clashes with the category above although that one was posted with spaces around its name.
    // Status 200 means the form is shown again with its errors, whereas a successful save
    // redirects.
    auto twice =
        session.post(path, {{"name", "MITARBEIT"}, {"weight", "1"}, {"entry_type", "note"}});
    EXPECT_EQ(twice.status, 200);
    EXPECT_TRUE(contains(twice.body, "Diese Kategorie gibt es im Fach schon."));
    auto low = session.post(path, {{"name", "Test"}, {"weight", "0"}, {"entry_type", "points"}});
    EXPECT_EQ(low.status, 200);
    // Covers both refusals: neither the duplicate name nor the weight of 0 added a row.
    EXPECT_EQ(session.count("grades_gradecategory"), 1);
    EXPECT_EQ(session.get("/faecher/4242/kategorien/neu/").status, 404);
}

TEST_F(AssessmentPagesTest, CreatingChecksMaximumPointsAndThresholdOrder) {
    auto exam = session.add_category(group, "Schularbeit", EntryType::POINTS);
    // This scale brings a maximum of 20 points, the next one has none. The cases below depend on
    // that difference.
    auto twenty = session.add_template("Zwanzig", false, "20");
    auto plain = session.add_template("Ohne", false);
    std::string path = "/faecher/" + std::to_string(group.id) + "/leistungen/neu/";
    // Varies the scale, the maximum and the two upper thresholds; the lower ones stay at 65 and
    // 50.
    auto post = [&](const std::string& scale, const std::string& max_points, const std::string& t1,
                    const std::string& t2) {
        return session.post(path, {{"grade_scale_template", scale},
                                   {"category", std::to_string(exam.id)},
                                   {"title", "SA 1"},
                                   {"date", "2025-11-20"},
                                   {"term", "1"},
                                   {"weight", "1"},
                                   {"max_points", max_points},
                                   {"point_step", "1.00"},
                                   {"threshold_1_percent", t1},
                                   {"threshold_2_percent", t2},
                                   {"threshold_3_percent", "65"},
                                   {"threshold_4_percent", "50"}});
    };
    // Neither the scale nor the form supplies a maximum here, and a points assessment cannot do
    // without one.
    auto refused = post(std::to_string(plain.id), "", "90", "80");
    EXPECT_EQ(refused.status, 200);
    EXPECT_TRUE(contains(refused.body, "Maximalpunkte sind für Punkte-Leistungen erforderlich."));
    // Grade 1 would need 80 percent and grade 2 would need 90, so the thresholds rise where they
    // must fall. The expected message contains the escaped form of ">=" because it is searched for
    // in HTML.
    auto unordered = post("", "20", "80", "90");
    EXPECT_EQ(unordered.status, 200);
    EXPECT_TRUE(contains(
        unordered.body,
        "Der Notenschlüssel muss absteigend sein: Note 1 &gt;= Note 2 &gt;= Note 3 &gt;= Note 4."));
    EXPECT_EQ(session.count("grades_assessment"), 0);

    // Equal neighbours are allowed: the rule is "not below the next one", so 90 and 90 pass.
    auto equal = post("", "24", "90", "90");
    ASSERT_EQ(equal.status, 302);
    // The scale fills the empty maximum with its 20 points and also wins over the posted
    // thresholds: 95 is stored for grade 1, not the 90 sent here.
    auto from_template = post(std::to_string(twenty.id), "", "90", "80");
    ASSERT_EQ(from_template.status, 302);
    auto assessments = records::AssessmentRepository(session.db()).list_by_class_group(group.id);
    ASSERT_EQ(assessments.size(), 2u);
    // Takes the assessment with the higher id, the one created last, so the test does not depend
    // on the order of the list.
    const auto& with_template =
        assessments[0].id > assessments[1].id ? assessments[0] : assessments[1];
    EXPECT_EQ(from_template.header("Location"),
              "/leistungen/" + std::to_string(with_template.id) + "/noten/");
    EXPECT_EQ(*with_template.max_points, dec("20.00"));
    EXPECT_EQ(with_template.threshold_1_percent, dec("95.00"));
}

TEST_F(AssessmentPagesTest, TheGradeMatrixCountsBucketsAndSavesTheColumn) {
    auto homework = session.add_category(group, "Hausübung", EntryType::NOTE);
    auto assessment = session.add_assessment(homework, "HÜ 1", Term::FIRST);
    auto zoe = session.add_student(school_class, "Zander", "Zoe");
    session.set_grade(assessment, ben, "1");
    session.set_grade(assessment, mia, "2.5");
    session.set_grade(assessment, zoe, "3");
    std::string path = "/leistungen/" + std::to_string(assessment.id) + "/noten/";
    auto page = session.get(path);
    ASSERT_EQ(page.status, 200);
    // The 2.5 counts as a 3, which gives the counts 1, 0, 2, 0, 0. Percentages are relative to the
    // fullest bucket, not to the number of students: 1 of 2 is 50 and 2 of 2 is 100.
    const char* expected[] = {
        R"(data-grade="1" data-percent="50">1<)", R"(data-grade="2" data-percent="0">0<)",
        R"(data-grade="3" data-percent="100">2<)", R"(data-grade="4" data-percent="0">0<)",
        R"(data-grade="5" data-percent="0">0<)"};
    for (const char* text : expected)
        EXPECT_TRUE(contains(page.body, text)) << text;
    EXPECT_TRUE(contains(page.body, R"(data-stat="graded_count">3<)"));

    // Field names start with the student's id, so one form carries the whole column. Ben's grade
    // is the one that changes, from 1 to 2.
    auto saved = session.post(path, {{std::to_string(ben.id) + "-value", "2"},
                                     {std::to_string(mia.id) + "-value", "2.5"},
                                     {std::to_string(zoe.id) + "-value", "3"}});
    ASSERT_EQ(saved.status, 302);
    // Saving leads back to the class workspace with this assessment selected.
    EXPECT_EQ(saved.header("Location"),
              workspace("?fach=" + std::to_string(group.id) +
                        "&bereich=leistungen&leistung=" + std::to_string(assessment.id)));
    EXPECT_EQ(*records::GradeRepository(session.db()).find_for(ben.id, assessment.id)->value,
              dec("2.0"));
    EXPECT_EQ(session.get("/leistungen/999999/noten/").status, 404);
}

TEST_F(AssessmentPagesTest, EditingTheMaximumShiftsGradesAndLogsEachShift) {
    auto exam = session.add_category(group, "Schularbeit", EntryType::POINTS);
    auto test = session.add_category(group, "Test", EntryType::POINTS);
    // A category graded by notes, made so that the edit form has something to leave out: a points
    // assessment may move to "Test" but not here.
    session.add_category(group, "Hausübung", EntryType::NOTE);
    auto assessment = session.add_assessment(exam, "SA 1", Term::FIRST, "20");
    // Of 20 points, 18 are 90 percent and 10 are 50 percent, which gives the grades 1 and 4 before
    // the edit.
    session.set_grade(assessment, ben, "", "18");
    session.set_grade(assessment, mia, "", "10");
    std::string path = "/leistungen/" + std::to_string(assessment.id) + "/bearbeiten/";

    auto form = session.get(path);
    ASSERT_EQ(form.status, 200);
    EXPECT_TRUE(contains(form.body, ">Schularbeit</option>"));
    EXPECT_TRUE(contains(form.body, ">Test</option>"));
    EXPECT_FALSE(contains(form.body, ">Hausübung</option>"));
    EXPECT_TRUE(contains(form.body, R"(value="2026-10-05")"));

    // Apart from category and maximum, these values repeat what is already stored. The change log
    // further down proves it, as it has no row for date, weight or thresholds.
    auto fields = [&](const std::string& category, const std::string& max_points) {
        return HeaderList{{"grade_scale_template", ""},
                          {"category", category},
                          {"title", "SA 1"},
                          {"date", "2026-10-05"},
                          {"term", "1"},
                          {"weight", "1,00"},
                          {"max_points", max_points},
                          {"point_step", "1.00"},
                          {"threshold_1_percent", "90"},
                          {"threshold_2_percent", "80"},
                          {"threshold_3_percent", "65"},
                          {"threshold_4_percent", "50"},
                          {"notes", ""}};
    };
    // A maximum of 15 lies below Ben's 18 points but above Mia's 10, so the message counts one
    // student. The refusal must leave the stored maximum and the change log untouched.
    auto too_low = session.post(path, fields(std::to_string(exam.id), "15"));
    EXPECT_EQ(too_low.status, 200);
    EXPECT_TRUE(contains(too_low.body, "1 Schüler haben bereits mehr als 15 Punkte."));
    EXPECT_EQ(*records::AssessmentRepository(session.db()).get(assessment.id).max_points,
              dec("20.00"));
    EXPECT_EQ(session.count("grades_changelog"), 0);

    auto saved = session.post(path, fields(std::to_string(test.id), "24"));
    ASSERT_EQ(saved.status, 302);
    // The category in the address is the new one, so the filtered list still contains the
    // assessment after the move.
    EXPECT_EQ(saved.header("Location"),
              workspace("?fach=" + std::to_string(group.id) +
                        "&halbjahr=1&bereich=leistungen&kategorie=" + std::to_string(test.id) +
                        "&leistung=" + std::to_string(assessment.id)));
    EXPECT_EQ(
        session.messages_after(saved),
        (std::vector<std::string>{
            "success: Leistung gespeichert.",
            "info: Dadurch haben sich 2 Noten geändert – siehe Änderungsverlauf der Leistung."}));
    std::vector<std::tuple<std::string, std::string, std::string>> logged;
    for (const auto& entry : records::ChangeLogRepository(session.db()).list())
        logged.emplace_back(entry.field_label, entry.old_value, entry.new_value);
    // Sorting makes the comparison independent of the order in which the log returns its entries.
    std::sort(logged.begin(), logged.end());
    using Row = std::tuple<std::string, std::string, std::string>;
    // With 24 points as the maximum, 18 are 75 percent, which reaches the 65 for grade 3 but not
    // the 80 for grade 2. Ten points are about 41.7 percent, below the 50 for grade 4, so Mia
    // falls to 5. Points stay as they were; just the grades derived from them shift, and each
    // shift has its own row.
    EXPECT_EQ(logged, (std::vector<Row>{Row{"Kategorie", "Schularbeit", "Test"},
                                        Row{"Maximale Punkte", "20", "24"},
                                        Row{"Note Berger Ben (automatisch)", "1", "3"},
                                        Row{"Note Muster Mia (automatisch)", "4", "5"}}));
    // The edit page lists what happened under its history.
    auto again = session.get(path);
    EXPECT_TRUE(contains(again.body, "Änderungsverlauf"));
    EXPECT_TRUE(contains(again.body, "Note Berger Ben (automatisch)"));
    EXPECT_EQ(session.get("/leistungen/987654/bearbeiten/").status, 404);
}

TEST_F(AssessmentPagesTest, MovingAnAssessmentToTheOtherTermSaysWhereItIsNow) {
    auto homework = session.add_category(group, "Hausübung", EntryType::NOTE);
    // Starts in the second term; the form below posts term 1 and a new title, and otherwise
    // repeats stored values.
    auto assessment = session.add_assessment(homework, "HÜ alt", Term::SECOND);
    session.set_grade(assessment, mia, "2");
    std::string path = "/leistungen/" + std::to_string(assessment.id) + "/bearbeiten/";
    auto form = session.get(path);
    EXPECT_FALSE(contains(form.body, "max_points"));  // no points-only fields
    auto saved = session.post(path, {{"category", std::to_string(homework.id)},
                                     {"title", "HÜ neu"},
                                     {"date", "2026-10-05"},
                                     {"term", "1"},
                                     {"weight", "1"},
                                     {"notes", ""}});
    ASSERT_EQ(saved.status, 302);
    // The redirect opens the new term, since the assessment would be missing from the list of the
    // old one.
    EXPECT_TRUE(contains(*saved.header("Location"), "halbjahr=1"));
    // This message takes the place of the plain "saved" one. No note about changed grades follows,
    // because a move between terms leaves the grade at 2.0.
    EXPECT_EQ(session.messages_after(saved),
              std::vector<std::string>{"success: „HÜ neu“ ist jetzt im 1. Halbjahr."});
    EXPECT_EQ(*records::GradeRepository(session.db()).find_for(mia.id, assessment.id)->value,
              dec("2.0"));
    std::vector<std::tuple<std::string, std::string, std::string>> logged;
    for (const auto& entry : records::ChangeLogRepository(session.db()).list())
        logged.emplace_back(entry.field_label, entry.old_value, entry.new_value);
    std::sort(logged.begin(), logged.end());
    using Row = std::tuple<std::string, std::string, std::string>;
    EXPECT_EQ(logged, (std::vector<Row>{Row{"Halbjahr", "2. Halbjahr", "1. Halbjahr"},
                                        Row{"Titel", "HÜ alt", "HÜ neu"}}));
}

TEST_F(AssessmentPagesTest, TheGradeMatrixAuditsWhatItSaves) {
    auto participation = session.add_category(group, "Mitarbeit", EntryType::PARTICIPATION);
    auto assessment = session.add_assessment(participation, "MA Oktober", Term::FIRST);
    std::string path = "/leistungen/" + std::to_string(assessment.id) + "/noten/";
    auto page = session.get(path);
    // Participation has a grade computed from symbols, so the column is headed as generated, not
    // as set by hand.
    EXPECT_TRUE(contains(page.body, "Generierte Note"));
    EXPECT_FALSE(contains(page.body, "Gesetzte Note"));
    EXPECT_EQ(session.count("grades_grade"), 2);  // showing creates the empty results
    auto saved = session.post(path, {{std::to_string(ben.id) + "-participation_symbol", "+~"},
                                     {std::to_string(mia.id) + "-participation_symbol", ""}});
    ASSERT_EQ(saved.status, 302);
    // One entry for two posted students: Ben's symbol is a change, while Mia's empty field equals
    // the empty result already there. Creating the empty results on display is not audited either.
    EXPECT_EQ(session.count("grades_gradeauditlog"), 1);
}

TEST(GradeDistribution, BucketsRoundHalfAwayAndPercentagesTieToEven) {
    // Bucket i holds grade i + 1. Rounding 2.5 away from zero puts it with the 3; rounding to even
    // would put it with a 2.
    auto plain = pages::grade_entry::grade_distribution({dec("1"), dec("2.5"), dec("3")});
    int counts[5], percents[5];
    for (int i = 0; i < 5; ++i) {
        counts[i] = plain.buckets[i].count;
        percents[i] = plain.buckets[i].percent;
    }
    EXPECT_EQ(std::vector<int>(counts, counts + 5), (std::vector<int>{1, 0, 2, 0, 0}));
    EXPECT_EQ(std::vector<int>(percents, percents + 5), (std::vector<int>{50, 0, 100, 0, 0}));
    // The average comes from the exact values, 6.5 / 3, not from the rounded buckets, which would
    // give 7 / 3.
    EXPECT_EQ(plain.average->str(), "2.166666666666666666666666667");
    EXPECT_EQ(plain.graded_count, 3);

    // 1 of 8 is 12.5 % (12), 3 of 8 is 37.5 % (38), 5 of 8 is 62.5 % (62).
    std::vector<core::Decimal> values(8, dec("5"));
    values.push_back(dec("1.4"));
    for (int i = 0; i < 3; ++i)
        values.push_back(dec("2"));
    for (int i = 0; i < 5; ++i)
        values.push_back(dec("4"));
    auto ties = pages::grade_entry::grade_distribution(values);
    // Rounding halves up would give 13 here and 63 for the fourth bucket, while cutting off would
    // give 37 for the second. Only ties to even yield 12, 38 and 62 together.
    EXPECT_EQ(ties.buckets[0].percent, 12);
    EXPECT_EQ(ties.buckets[1].percent, 38);
    EXPECT_EQ(ties.buckets[3].percent, 62);
    EXPECT_EQ(ties.buckets[4].percent, 100);

    // Without values there is no average, and the fullest bucket is 0, so percentages must come
    // out as 0 without dividing by it.
    auto none = pages::grade_entry::grade_distribution({});
    EXPECT_FALSE(none.average);
    EXPECT_EQ(none.buckets[0].percent, 0);
}

}  // namespace
}  // namespace pennrix::test
