#include <gtest/gtest.h>
#include "db/connection.h"

#include "records/grade_scale_template_repository.h"
#include "records/history_repository.h"
#include "records_test_support.h"

namespace pennrix::records {
namespace {

using testing::dec;

class StoredForms : public testing::RecordsTest {
  protected:
    void SetUp() override {
        if (on_postgres())
            GTEST_SKIP() << "the stored forms of the SQLite file";
    }

    // typeof() and the text of one column of one row, as another reader of the file sees it.
    std::pair<std::string, std::string> stored(const std::string& table, const std::string& column,
                                               std::int64_t id) {
        // Table and column names come from the test, the id is bound.
        auto query = db().prepare("SELECT typeof(" + column + "), " + column + " FROM " + table +
                                  " WHERE id = ?");
        query->bind(1, id);
        EXPECT_TRUE(query->step());
        return {std::string(query->text(0)), std::string(query->text(1))};
    }
};

TEST_F(StoredForms, DecimalsAreStoredByAffinityAndReadWithTheFieldsPlaces) {
    SchoolYear year = add_year("2025/26", "2025-09-01");
    ClassGroup group = add_subject(add_class(year.id, "1A").id, "Mathematik");
    GradeCategory category = add_category(group.id, "Schularbeit");
    Assessment assessment;
    assessment.class_group_id = group.id;
    assessment.category_id = category.id;
    assessment.title = "SA 1";
    assessment.date = testing::day("2025-10-01");
    assessment.weight = dec("1.00");
    assessment.max_points = dec("12.5");  // fewer places than the field: read back as 12.50
    assessment.threshold_3_percent = dec("66.67");
    AssessmentRepository(db()).save(assessment);

    // A column with numeric affinity turns a number without a fraction into an integer, so 1.00
    // loses its places in the file. 12.5 has a fraction and stays a real.
    EXPECT_EQ(stored("grades_assessment", "weight", assessment.id),
              std::make_pair(std::string("integer"), std::string("1")));
    EXPECT_EQ(stored("grades_assessment", "max_points", assessment.id),
              std::make_pair(std::string("real"), std::string("12.5")));
    // The test does not set this threshold, so the 90 is the default of a new assessment, written
    // out like any other value.
    EXPECT_EQ(stored("grades_assessment", "threshold_1_percent", assessment.id),
              std::make_pair(std::string("integer"), std::string("90")));
    EXPECT_EQ(stored("grades_assessment", "date", assessment.id).second, "2025-10-01");
    EXPECT_EQ(stored("grades_assessment", "term", assessment.id),
              std::make_pair(std::string("integer"), std::string("1")));

    Assessment read = AssessmentRepository(db()).get(assessment.id);
    // The places lost in the file come back from the field's definition, not from the stored
    // number.
    EXPECT_EQ(read.weight.str(), "1.00");
    EXPECT_EQ(read.max_points->str(), "12.50");
    EXPECT_EQ(read.threshold_1_percent.str(), "90.00");
    EXPECT_EQ(read.threshold_3_percent.str(), "66.67");
    EXPECT_EQ(read.point_step.str(), "1.00");

    Student student = add_student(std::nullopt, "Muster", "Mia");
    // A grade's value has one decimal place and its points have two, so 2.0 and 19.75 come back
    // with different numbers of places although both are decimals.
    Grade grade = add_grade(student.id, assessment.id, dec("2.0"));
    grade.points = dec("19.75");
    GradeRepository(db()).save(grade);
    EXPECT_EQ(stored("grades_grade", "value", grade.id),
              std::make_pair(std::string("integer"), std::string("2")));
    EXPECT_EQ(stored("grades_grade", "is_excused", grade.id),
              std::make_pair(std::string("integer"), std::string("0")));
    Grade read_grade = GradeRepository(db()).get(grade.id);
    EXPECT_EQ(read_grade.value->str(), "2.0");
    EXPECT_EQ(read_grade.points->str(), "19.75");
    EXPECT_EQ(read_grade.participation_symbol, "");
}

// Whole numbers and reals as another writer may leave them read as SQLite's text of them would,
// rounded half up to the field's places: near a value with those places directly, otherwise
// through the text.
TEST_F(StoredForms, NumbersReadAsTheirTextRoundedToTheFieldsPlaces) {
    SchoolYear year = add_year("2025/26", "2025-09-01");
    ClassGroup group = add_subject(add_class(year.id, "1A").id, "Mathematik");
    Assessment assessment = add_assessment(add_category(group.id, "Schularbeit"), "SA 1");
    // Each row gives the literal, the type SQLite must choose for it and the text read back. The
    // double nearest to 1.005 is about 1.00499999999999989, which would round to 1.00; its text
    // 1.005 rounds up to 1.01. A small negative such as -0.004 must read as 0.00, without a minus
    // sign.
    const struct {
        const char* stored;  // an SQL literal
        const char* type;
        const char* read;
    } cases[] = {
        {"90", "integer", "90.00"},
        {"-3", "integer", "-3.00"},
        {"10000000000000", "integer", "10000000000000.00"},
        {"12.5", "real", "12.50"},
        {"0.1", "real", "0.10"},
        {"19.75", "real", "19.75"},
        {"3.0000000001", "real", "3.00"},
        {"1.005", "real", "1.01"},  // the real lies just below the half; its text does not
        {"2.3450000001", "real", "2.35"},
        {"-0.004", "real", "0.00"},
        {"0.0000001", "real", "0.00"},
        {"12345678901234.5", "real", "12345678901234.50"},
    };
    for (const auto& c : cases) {
        // Plain SQL puts the literal into the column, so the repository's own way of writing has
        // no part in what is stored.
        db().exec(std::string("UPDATE grades_assessment SET max_points = ") + c.stored +
                  " WHERE id = " + std::to_string(assessment.id));
        // The type is checked before the reading: a literal stored in another form than intended
        // would not test the case it stands for.
        ASSERT_EQ(stored("grades_assessment", "max_points", assessment.id).first, c.type);
        EXPECT_EQ(AssessmentRepository(db()).get(assessment.id).max_points->str(), c.read)
            << c.stored;
    }
}

TEST_F(StoredForms, NullDecimalsStayNull) {
    // The default maximum is left unset. It must be stored as null and come back empty, since 0
    // would be a real number of points.
    GradeScaleTemplate scale;
    scale.name = "Standard";
    scale.point_step = dec("0.50");
    GradeScaleTemplateRepository(db()).save(scale);
    EXPECT_EQ(stored("grades_gradescaletemplate", "default_max_points", scale.id).first, "null");
    GradeScaleTemplate read = GradeScaleTemplateRepository(db()).get(scale.id);
    EXPECT_FALSE(read.default_max_points);
    EXPECT_EQ(read.point_step.str(), "0.50");
}

TEST_F(StoredForms, TimestampsAreUtcTextAndSetWhereTheFieldSaysSo) {
    SchoolYear year = add_year("2025/26", "2025-09-01");
    ClassGroup group = add_subject(add_class(year.id, "1A").id, "Mathematik");
    Assessment assessment = add_assessment(add_category(group.id, "SA"), "SA 1");
    Grade grade = add_grade(add_student(std::nullopt, "Muster", "Mia").id, assessment.id);

    auto [type, text] = stored("grades_grade", "created_at", grade.id);
    EXPECT_EQ(type, "text");
    // Equality in both directions shows that the text holds the whole precision of the value in
    // memory; a column cut to seconds would fail as soon as the time had a fraction.
    EXPECT_EQ(core::Timestamp::parse_stored(text), grade.created_at);
    EXPECT_EQ(text, grade.created_at.stored());

    core::Timestamp created = grade.created_at;
    grade.comment = "nachgereicht";
    GradeRepository(db()).save(grade);
    Grade read = GradeRepository(db()).get(grade.id);
    EXPECT_EQ(read.created_at, created);
    // Not strictly greater, because both saves can fall on the same clock reading.
    EXPECT_GE(read.updated_at, created);
    // The save also puts the new time into the caller's record, so memory and row agree without
    // loading again.
    EXPECT_EQ(read.updated_at, grade.updated_at);
}

}  // namespace
}  // namespace pennrix::records
