#include "services/history/field_display.h"

#include <optional>
#include <span>
#include <stdexcept>

#include "core/number_format.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_scale_template_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"

namespace pennrix::services {

using records::ClassGroup;
using records::SchoolClass;
using records::SchoolYear;
using records::Student;

namespace {

// How one field of a record becomes text.
template <class Record>
struct FieldText {
    std::string_view name;
    std::string (*text)(db::Connection& db, const Record& record);
};

template <class Record, std::size_t N>
std::string field_text(const FieldText<Record> (&rules)[N], db::Connection& db,
                       const Record& record, std::string_view field) {
    for (const FieldText<Record>& rule : rules) {
        if (rule.name == field)
            return rule.text(db, record);
    }
    throw std::out_of_range("no display rule for field " + std::string(field));
}

// These words are stored in the history entries, so new wording here would affect later entries
// only and leave existing ones as they are.
std::string yes_no(bool value) {
    return value ? "ja" : "nein";
}
std::string number(const core::Decimal& value) {
    return core::format_decimal_de_shortest(value);
}
// An unset number becomes empty text, which keeps it distinct from zero: setting it for the first
// time is logged as a change from "" to the number.
std::string number(const std::optional<core::Decimal>& value) {
    return value ? number(*value) : std::string();
}
// Follows the same rule for whole numbers: unset gives "", while a stored 0 gives "0".
std::string whole(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string();
}
// A step that is not among the known choices falls back to the decimal's own text, so it still
// appears in the history instead of failing.
std::string point_step(const core::Decimal& step) {
    const records::PointStepChoice* choice = records::find_point_step(step);
    return choice ? std::string(choice->label) : step.str();
}

std::string year_name(db::Connection& db, std::int64_t id) {
    auto year = records::SchoolYearRepository(db).find(id);
    return year ? year->name : std::string();
}
std::string group_label(db::Connection& db, std::optional<std::int64_t> id) {
    if (!id)
        return {};
    auto group = records::ClassGroupRepository(db).find(*id);
    return group ? records::text_form(*group) : std::string();
}
std::optional<Student> student(db::Connection& db, std::int64_t id) {
    return records::StudentRepository(db).find(id);
}

// Empty parts keep their separator, so the position of a part shows what it is. That is why a flag
// marks the first part: testing for empty `text` would drop the separator after an empty first
// part.
std::string joined(std::initializer_list<std::string> parts) {
    std::string text;
    bool first = true;
    for (const std::string& part : parts) {
        if (!first)
            text += CONTEXT_SEPARATOR;
        text += part;
        first = false;
    }
    return text;
}

std::string subject_context(db::Connection& db, std::int64_t group_id) {
    auto group = records::ClassGroupRepository(db).find(group_id);
    if (!group)
        return {};
    return joined({year_name(db, group->school_year_id), group->name, group->subject});
}

std::string class_context(db::Connection& db, std::optional<std::int64_t> class_id) {
    if (!class_id)
        return {};
    auto school_class = records::SchoolClassRepository(db).find(*class_id);
    if (!school_class)
        return {};
    return joined({year_name(db, school_class->school_year_id), school_class->name});
}

const FieldText<SchoolYear> SCHOOL_YEAR_TEXTS[] = {
    {"name", [](db::Connection&, const SchoolYear& r) { return r.name; }},
    {"starts_on", [](db::Connection&, const SchoolYear& r) { return r.starts_on.german(); }},
    {"ends_on", [](db::Connection&, const SchoolYear& r) { return r.ends_on.german(); }},
    {"is_active", [](db::Connection&, const SchoolYear& r) { return yes_no(r.is_active); }},
};

const FieldText<SchoolClass> SCHOOL_CLASS_TEXTS[] = {
    {"school_year",
     [](db::Connection& db, const SchoolClass& r) { return year_name(db, r.school_year_id); }},
    {"name", [](db::Connection&, const SchoolClass& r) { return r.name; }},
    {"notes", [](db::Connection&, const SchoolClass& r) { return r.notes; }},
};

const FieldText<ClassGroup> SUBJECT_TEXTS[] = {
    {"subject", [](db::Connection&, const ClassGroup& r) { return r.subject; }},
    {"notes", [](db::Connection&, const ClassGroup& r) { return r.notes; }},
    {"name", [](db::Connection&, const ClassGroup& r) { return r.name; }},
    {"active_term",
     [](db::Connection&, const ClassGroup& r) {
         return std::string(records::term_label(r.active_term));
     }},
};

const FieldText<records::GradeCategory> CATEGORY_TEXTS[] = {
    {"name", [](db::Connection&, const records::GradeCategory& r) { return r.name; }},
    {"weight", [](db::Connection&, const records::GradeCategory& r) { return number(r.weight); }},
    {"entry_type",
     [](db::Connection&, const records::GradeCategory& r) {
         return std::string(records::entry_type_label(r.entry_type));
     }},
    {"grade_scale_template",
     [](db::Connection& db, const records::GradeCategory& r) {
         if (!r.grade_scale_template_id)
             return std::string();
         auto scale = records::GradeScaleTemplateRepository(db).find(*r.grade_scale_template_id);
         return scale ? scale->name : std::string();
     }},
    {"is_active",
     [](db::Connection&, const records::GradeCategory& r) { return yes_no(r.is_active); }},
};

const FieldText<records::Assessment> ASSESSMENT_TEXTS[] = {
    {"category",
     [](db::Connection& db, const records::Assessment& r) {
         // Looks up the category the record holds at that moment. The snapshot taken before the
         // edit holds the earlier name, so moving an assessment from one category to another is
         // logged with both names.
         auto category = records::GradeCategoryRepository(db).find(r.category_id);
         return category ? category->name : std::string();
     }},
    {"title", [](db::Connection&, const records::Assessment& r) { return r.title; }},
    {"date", [](db::Connection&, const records::Assessment& r) { return r.date.german(); }},
    {"term", [](db::Connection&,
                const records::Assessment& r) { return std::string(records::term_label(r.term)); }},
    {"weight", [](db::Connection&, const records::Assessment& r) { return number(r.weight); }},
    {"max_points",
     [](db::Connection&, const records::Assessment& r) { return number(r.max_points); }},
    {"point_step",
     [](db::Connection&, const records::Assessment& r) { return point_step(r.point_step); }},
    {"threshold_1_percent",
     [](db::Connection&, const records::Assessment& r) { return number(r.threshold_1_percent); }},
    {"threshold_2_percent",
     [](db::Connection&, const records::Assessment& r) { return number(r.threshold_2_percent); }},
    {"threshold_3_percent",
     [](db::Connection&, const records::Assessment& r) { return number(r.threshold_3_percent); }},
    {"threshold_4_percent",
     [](db::Connection&, const records::Assessment& r) { return number(r.threshold_4_percent); }},
    {"notes", [](db::Connection&, const records::Assessment& r) { return r.notes; }},
};

const FieldText<Student> STUDENT_TEXTS[] = {
    {"first_name", [](db::Connection&, const Student& r) { return r.first_name; }},
    {"last_name", [](db::Connection&, const Student& r) { return r.last_name; }},
    {"external_id", [](db::Connection&, const Student& r) { return r.external_id; }},
    {"email", [](db::Connection&, const Student& r) { return r.email; }},
    {"photo", [](db::Connection&, const Student& r) { return r.photo; }},
    {"notes", [](db::Connection&, const Student& r) { return r.notes; }},
    {"is_active", [](db::Connection&, const Student& r) { return yes_no(r.is_active); }},
};

const FieldText<records::StudentObservation> OBSERVATION_TEXTS[] = {
    {"date", [](db::Connection&, const records::StudentObservation& r) { return r.date.german(); }},
    {"class_group",
     [](db::Connection& db, const records::StudentObservation& r) {
         return group_label(db, r.class_group_id);
     }},
    {"text", [](db::Connection&, const records::StudentObservation& r) { return r.text; }},
};

const FieldText<records::GradeScaleTemplate> TEMPLATE_TEXTS[] = {
    {"name", [](db::Connection&, const records::GradeScaleTemplate& r) { return r.name; }},
    {"threshold_1_percent",
     [](db::Connection&, const records::GradeScaleTemplate& r) {
         return number(r.threshold_1_percent);
     }},
    {"threshold_2_percent",
     [](db::Connection&, const records::GradeScaleTemplate& r) {
         return number(r.threshold_2_percent);
     }},
    {"threshold_3_percent",
     [](db::Connection&, const records::GradeScaleTemplate& r) {
         return number(r.threshold_3_percent);
     }},
    {"threshold_4_percent",
     [](db::Connection&, const records::GradeScaleTemplate& r) {
         return number(r.threshold_4_percent);
     }},
    {"point_step", [](db::Connection&,
                      const records::GradeScaleTemplate& r) { return point_step(r.point_step); }},
    {"default_max_points",
     [](db::Connection&, const records::GradeScaleTemplate& r) {
         return number(r.default_max_points);
     }},
    {"is_default",
     [](db::Connection&, const records::GradeScaleTemplate& r) { return yes_no(r.is_default); }},
};

const FieldText<records::FinalGrade> FINAL_GRADE_TEXTS[] = {
    {"midyear_grade",
     [](db::Connection&, const records::FinalGrade& r) { return whole(r.midyear_grade); }},
    {"final_grade",
     [](db::Connection&, const records::FinalGrade& r) { return whole(r.final_grade); }},
};

}  // namespace

std::string display_field_value(db::Connection& db, const SchoolYear& record,
                                std::string_view field) {
    return field_text(SCHOOL_YEAR_TEXTS, db, record, field);
}
std::string display_field_value(db::Connection& db, const SchoolClass& record,
                                std::string_view field) {
    return field_text(SCHOOL_CLASS_TEXTS, db, record, field);
}
std::string display_field_value(db::Connection& db, const ClassGroup& record,
                                std::string_view field) {
    return field_text(SUBJECT_TEXTS, db, record, field);
}
std::string display_field_value(db::Connection& db, const records::GradeCategory& record,
                                std::string_view field) {
    return field_text(CATEGORY_TEXTS, db, record, field);
}
std::string display_field_value(db::Connection& db, const records::Assessment& record,
                                std::string_view field) {
    return field_text(ASSESSMENT_TEXTS, db, record, field);
}
std::string display_field_value(db::Connection& db, const Student& record, std::string_view field) {
    return field_text(STUDENT_TEXTS, db, record, field);
}
std::string display_field_value(db::Connection& db, const records::StudentObservation& record,
                                std::string_view field) {
    return field_text(OBSERVATION_TEXTS, db, record, field);
}
std::string display_field_value(db::Connection& db, const records::GradeScaleTemplate& record,
                                std::string_view field) {
    return field_text(TEMPLATE_TEXTS, db, record, field);
}
std::string display_field_value(db::Connection& db, const records::FinalGrade& record,
                                std::string_view field) {
    return field_text(FINAL_GRADE_TEXTS, db, record, field);
}

std::string object_label(db::Connection&, const SchoolYear& record) {
    return records::text_form(record);
}
std::string object_label(db::Connection&, const SchoolClass& record) {
    return records::text_form(record);
}
std::string object_label(db::Connection&, const ClassGroup& record) {
    return records::text_form(record);
}
std::string object_label(db::Connection&, const records::GradeCategory& record) {
    return records::text_form(record);
}
std::string object_label(db::Connection&, const records::Assessment& record) {
    return records::text_form(record);
}
std::string object_label(db::Connection&, const Student& record) {
    return records::text_form(record);
}
std::string object_label(db::Connection& db, const records::StudentObservation& record) {
    auto owner = student(db, record.student_id);
    return (owner ? records::text_form(*owner) : std::string()) + " - " + record.date.iso();
}
std::string object_label(db::Connection&, const records::GradeScaleTemplate& record) {
    return records::text_form(record);
}
std::string object_label(db::Connection& db, const records::FinalGrade& record) {
    auto owner = student(db, record.student_id);
    return (owner ? records::text_form(*owner) : std::string()) + " - " +
           group_label(db, record.class_group_id);
}

std::string change_context(db::Connection& db, const SchoolClass& record) {
    return year_name(db, record.school_year_id);
}
std::string change_context(db::Connection& db, const ClassGroup& record) {
    return joined({year_name(db, record.school_year_id), record.name});
}
std::string change_context(db::Connection& db, const records::GradeCategory& record) {
    return subject_context(db, record.class_group_id);
}
std::string change_context(db::Connection& db, const records::Assessment& record) {
    return subject_context(db, record.class_group_id);
}
std::string change_context(db::Connection& db, const records::FinalGrade& record) {
    return subject_context(db, record.class_group_id);
}
std::string change_context(db::Connection& db, const Student& record) {
    return class_context(db, record.school_class_id);
}
std::string change_context(db::Connection& db, const records::StudentObservation& record) {
    auto owner = student(db, record.student_id);
    return owner ? class_context(db, owner->school_class_id) : std::string();
}

}  // namespace pennrix::services
