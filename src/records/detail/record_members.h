// Internal: which member of each stored record holds which column. Everything else about a
// column (kind, places, label, history) is in its table's description.
#pragma once

#include <tuple>

#include "records/detail/record_layout.h"
#include "records/grading.h"
#include "records/history.h"
#include "records/school_structure.h"

namespace pennrix::records::detail {

// The four thresholds of a grade scale, alike in templates and assessments.
template <class R>
constexpr auto threshold_members() {
    return std::tuple{member("threshold_1_percent", &R::threshold_1_percent),
                      member("threshold_2_percent", &R::threshold_2_percent),
                      member("threshold_3_percent", &R::threshold_3_percent),
                      member("threshold_4_percent", &R::threshold_4_percent)};
}

template <>
struct RecordMembers<SchoolProfile> {
    using R = SchoolProfile;
    static constexpr std::string_view TABLE = "grades_schoolprofile";
    static constexpr auto FIELDS = std::tuple{member("school_name", &R::school_name),
                                              member("teacher_first_name", &R::teacher_first_name),
                                              member("teacher_last_name", &R::teacher_last_name),
                                              member("updated_at", &R::updated_at)};
};

template <>
struct RecordMembers<SchoolYear> {
    using R = SchoolYear;
    static constexpr std::string_view TABLE = "grades_schoolyear";
    static constexpr auto FIELDS =
        std::tuple{member("name", &R::name), member("starts_on", &R::starts_on),
                   member("ends_on", &R::ends_on), member("is_active", &R::is_active)};
};

template <>
struct RecordMembers<SchoolClass> {
    using R = SchoolClass;
    static constexpr std::string_view TABLE = "grades_schoolclass";
    static constexpr auto FIELDS = std::tuple{member("school_year_id", &R::school_year_id),
                                              member("name", &R::name), member("notes", &R::notes)};
};

template <>
struct RecordMembers<ClassGroup> {
    using R = ClassGroup;
    static constexpr std::string_view TABLE = "grades_classgroup";
    static constexpr auto FIELDS = std::tuple{member("school_class_id", &R::school_class_id),
                                              member("school_year_id", &R::school_year_id),
                                              member("name", &R::name),
                                              member("subject", &R::subject),
                                              member("active_term", &R::active_term),
                                              member("notes", &R::notes)};
};

template <>
struct RecordMembers<Student> {
    using R = Student;
    static constexpr std::string_view TABLE = "grades_student";
    static constexpr auto FIELDS = std::tuple{member("school_class_id", &R::school_class_id),
                                              member("first_name", &R::first_name),
                                              member("last_name", &R::last_name),
                                              member("external_id", &R::external_id),
                                              member("email", &R::email),
                                              member("photo", &R::photo),
                                              member("notes", &R::notes),
                                              member("is_active", &R::is_active)};
};

template <>
struct RecordMembers<FinalGrade> {
    using R = FinalGrade;
    static constexpr std::string_view TABLE = "grades_finalgrade";
    static constexpr auto FIELDS = std::tuple{
        member("student_id", &R::student_id), member("class_group_id", &R::class_group_id),
        member("midyear_grade", &R::midyear_grade), member("final_grade", &R::final_grade)};
};

// The date comes before the subject: the history writes an edit's entries in this order.
template <>
struct RecordMembers<StudentObservation> {
    using R = StudentObservation;
    static constexpr std::string_view TABLE = "grades_studentobservation";
    static constexpr auto FIELDS =
        std::tuple{member("student_id", &R::student_id), member("date", &R::date),
                   member("class_group_id", &R::class_group_id), member("text", &R::text),
                   member("created_at", &R::created_at)};
};

template <>
struct RecordMembers<StudentSubjectNote> {
    using R = StudentSubjectNote;
    static constexpr std::string_view TABLE = "grades_studentsubjectnote";
    static constexpr auto FIELDS = std::tuple{
        member("student_id", &R::student_id), member("class_group_id", &R::class_group_id),
        member("notes", &R::notes), member("updated_at", &R::updated_at)};
};

template <>
struct RecordMembers<GradeScaleTemplate> {
    using R = GradeScaleTemplate;
    static constexpr std::string_view TABLE = "grades_gradescaletemplate";
    static constexpr auto FIELDS = std::tuple_cat(
        std::tuple{member("name", &R::name)}, threshold_members<R>(),
        std::tuple{member("point_step", &R::point_step),
                   member("default_max_points", &R::default_max_points),
                   member("is_default", &R::is_default), member("created_at", &R::created_at),
                   member("updated_at", &R::updated_at)});
};

template <>
struct RecordMembers<GradeCategory> {
    using R = GradeCategory;
    static constexpr std::string_view TABLE = "grades_gradecategory";
    static constexpr auto FIELDS =
        std::tuple{member("class_group_id", &R::class_group_id),
                   member("name", &R::name),
                   member("weight", &R::weight),
                   member("entry_type", &R::entry_type),
                   member("grade_scale_template_id", &R::grade_scale_template_id),
                   member("is_active", &R::is_active)};
};

// The category comes before the title: the history writes an edit's entries in this order.
template <>
struct RecordMembers<Assessment> {
    using R = Assessment;
    static constexpr std::string_view TABLE = "grades_assessment";
    static constexpr auto FIELDS = std::tuple_cat(
        std::tuple{member("class_group_id", &R::class_group_id),
                   member("category_id", &R::category_id), member("title", &R::title),
                   member("date", &R::date), member("term", &R::term), member("weight", &R::weight),
                   member("max_points", &R::max_points), member("point_step", &R::point_step)},
        threshold_members<R>(), std::tuple{member("notes", &R::notes)});
};

template <>
struct RecordMembers<Grade> {
    using R = Grade;
    static constexpr std::string_view TABLE = "grades_grade";
    static constexpr auto FIELDS =
        std::tuple{member("student_id", &R::student_id),
                   member("assessment_id", &R::assessment_id),
                   member("value", &R::value),
                   member("points", &R::points),
                   member("participation_symbol", &R::participation_symbol),
                   member("comment", &R::comment),
                   member("is_excused", &R::is_excused),
                   member("created_at", &R::created_at),
                   member("updated_at", &R::updated_at)};
};

template <>
struct RecordMembers<GradeAuditLog> {
    using R = GradeAuditLog;
    static constexpr std::string_view TABLE = "grades_gradeauditlog";
    static constexpr auto FIELDS =
        std::tuple{member("grade_id", &R::grade_id),
                   member("changed_at", &R::changed_at),
                   member("old_value", &R::old_value),
                   member("new_value", &R::new_value),
                   member("old_points", &R::old_points),
                   member("new_points", &R::new_points),
                   member("old_participation_symbol", &R::old_participation_symbol),
                   member("new_participation_symbol", &R::new_participation_symbol),
                   member("old_is_excused", &R::old_is_excused),
                   member("new_is_excused", &R::new_is_excused),
                   member("old_comment", &R::old_comment),
                   member("new_comment", &R::new_comment)};
};

template <>
struct RecordMembers<ChangeLog> {
    using R = ChangeLog;
    static constexpr std::string_view TABLE = "grades_changelog";
    static constexpr auto FIELDS =
        std::tuple{member("changed_at", &R::changed_at), member("object_type", &R::object_type),
                   member("object_id", &R::object_id),   member("object_label", &R::object_label),
                   member("context", &R::context),       member("field_label", &R::field_label),
                   member("old_value", &R::old_value),   member("new_value", &R::new_value)};
};

}  // namespace pennrix::records::detail
