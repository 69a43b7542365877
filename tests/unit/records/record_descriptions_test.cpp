// The records' labels and history fields as they come from the table descriptions.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "records/grading.h"
#include "records/history.h"
#include "records/school_structure.h"

namespace pennrix::records {
namespace {

using Names = std::vector<std::string_view>;

Names names(std::span<const std::string_view> fields) {
    return {fields.begin(), fields.end()};
}

template <class... Records>
void expect_every_field_labelled() {
    (
        [] {
            const RecordInfo& info = Records::info();
            EXPECT_FALSE(info.label.empty());
            for (const FieldInfo& field : info.fields)
                EXPECT_FALSE(field.label.empty()) << info.label << "." << field.name;
        }(),
        ...);
}

TEST(RecordDescriptions, LabelEveryStoredFieldOfEveryRecord) {
    expect_every_field_labelled<SchoolProfile, SchoolYear, SchoolClass, ClassGroup, Student,
                                FinalGrade, StudentObservation, StudentSubjectNote,
                                GradeScaleTemplate, GradeCategory, Assessment, Grade, GradeAuditLog,
                                ChangeLog>();
    // References go by the field's name, not the column's.
    EXPECT_EQ(SchoolClass::info().field_label("school_year"), "Schuljahr");
    EXPECT_EQ(GradeCategory::info().field_label("grade_scale_template"), "Standard-Notenschlüssel");
    EXPECT_THROW(SchoolClass::info().field_label("school_year_id"), std::out_of_range);
}

// The change history writes an edit's entries in this order, one per tracked field.
TEST(RecordDescriptions, TrackTheHistoryFieldsInTheirOrder) {
    const Names thresholds = {"threshold_1_percent", "threshold_2_percent", "threshold_3_percent",
                              "threshold_4_percent"};
    Names assessment = {"category", "title", "date", "term", "weight", "max_points", "point_step"};
    assessment.insert(assessment.end(), thresholds.begin(), thresholds.end());
    assessment.push_back("notes");
    Names scale = {"name"};
    scale.insert(scale.end(), thresholds.begin(), thresholds.end());
    scale.insert(scale.end(), {"point_step", "default_max_points", "is_default"});

    const struct {
        const RecordInfo& info;
        Names tracked;
    } cases[] = {
        {SchoolYear::info(), {"name", "starts_on", "ends_on", "is_active"}},
        {SchoolClass::info(), {"school_year", "name", "notes"}},
        {ClassGroup::info(), {"subject", "notes"}},
        {GradeCategory::info(),
         {"name", "weight", "entry_type", "grade_scale_template", "is_active"}},
        {Assessment::info(), assessment},
        {Student::info(),
         {"first_name", "last_name", "external_id", "email", "photo", "notes", "is_active"}},
        {StudentObservation::info(), {"date", "class_group", "text"}},
        {GradeScaleTemplate::info(), scale},
        {FinalGrade::info(), {"midyear_grade", "final_grade"}},
        {Grade::info(), {}},
        {ChangeLog::info(), {}},
    };
    for (const auto& each : cases)
        EXPECT_EQ(names(each.info.tracked_fields), each.tracked) << each.info.label;
}

}  // namespace
}  // namespace pennrix::records
