#include "services/history/field_display.h"

#include <optional>
#include <stdexcept>

#include "core/number_format.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_scale_template_repository.h"
#include "records/record_fields.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"

namespace pennrix::services {

using records::ClassGroup;
using records::SchoolClass;
using records::SchoolYear;
using records::Student;

namespace {

std::string yes_no(bool value) {
    return value ? "ja" : "nein";
}
std::string number(const core::Decimal& value) {
    return core::format_decimal_de_shortest(value);
}
std::string number(const std::optional<core::Decimal>& value) {
    return value ? number(*value) : std::string();
}
std::string whole(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string();
}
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

// The referenced record's text form; empty when it is gone.
std::string reference_text(db::Connection& db, std::string_view target, std::int64_t id) {
    if (target == "grades_schoolyear")
        return year_name(db, id);
    if (target == "grades_classgroup")
        return group_label(db, id);
    if (target == "grades_schoolclass") {
        auto school_class = records::SchoolClassRepository(db).find(id);
        return school_class ? records::text_form(*school_class) : std::string();
    }
    if (target == "grades_gradecategory") {
        auto category = records::GradeCategoryRepository(db).find(id);
        return category ? records::text_form(*category) : std::string();
    }
    if (target == "grades_gradescaletemplate") {
        auto scale = records::GradeScaleTemplateRepository(db).find(id);
        return scale ? records::text_form(*scale) : std::string();
    }
    throw std::out_of_range("no display rule for references to " + std::string(target));
}

// The display text of one value, by its type and its column's description.
struct ValueText {
    db::Connection& db;
    const db::ColumnDescription& column;

    std::string operator()(const std::string& value) const { return value; }
    std::string operator()(bool value) const { return yes_no(value); }
    std::string operator()(const core::Date& value) const { return value.german(); }
    std::string operator()(records::Term value) const {
        return std::string(records::term_label(value));
    }
    std::string operator()(records::EntryType value) const {
        return std::string(records::entry_type_label(value));
    }
    std::string operator()(const core::Decimal& value) const {
        // A point step is one of a few choices, shown by its label.
        return column.name == "point_step" ? point_step(value) : number(value);
    }
    std::string operator()(const std::optional<core::Decimal>& value) const {
        return number(value);
    }
    std::string operator()(std::int64_t value) const {
        if (column.kind == db::ColumnKind::reference)
            return reference_text(db, column.references, value);
        return std::to_string(value);
    }
    std::string operator()(const std::optional<std::int64_t>& value) const {
        if (value && column.kind == db::ColumnKind::reference)
            return reference_text(db, column.references, *value);
        return whole(value);
    }
    // A time stamp is never edited by hand, so the history has no text for it.
    std::string operator()(const core::Timestamp&) const {
        throw std::out_of_range("no display rule for field " + std::string(column.name));
    }
};

template <class Record>
std::string field_text(db::Connection& db, const Record& record, std::string_view field) {
    std::string text;
    const bool found = records::visit_field(
        record, field, [&](const db::ColumnDescription& column, const auto& value) {
            text = ValueText{db, column}(value);
        });
    if (!found)
        throw std::out_of_range("no display rule for field " + std::string(field));
    return text;
}

}  // namespace

std::string display_field_value(db::Connection& db, const SchoolYear& record,
                                std::string_view field) {
    return field_text(db, record, field);
}
std::string display_field_value(db::Connection& db, const SchoolClass& record,
                                std::string_view field) {
    return field_text(db, record, field);
}
std::string display_field_value(db::Connection& db, const ClassGroup& record,
                                std::string_view field) {
    return field_text(db, record, field);
}
std::string display_field_value(db::Connection& db, const records::GradeCategory& record,
                                std::string_view field) {
    return field_text(db, record, field);
}
std::string display_field_value(db::Connection& db, const records::Assessment& record,
                                std::string_view field) {
    return field_text(db, record, field);
}
std::string display_field_value(db::Connection& db, const Student& record, std::string_view field) {
    return field_text(db, record, field);
}
std::string display_field_value(db::Connection& db, const records::StudentObservation& record,
                                std::string_view field) {
    return field_text(db, record, field);
}
std::string display_field_value(db::Connection& db, const records::GradeScaleTemplate& record,
                                std::string_view field) {
    return field_text(db, record, field);
}
std::string display_field_value(db::Connection& db, const records::FinalGrade& record,
                                std::string_view field) {
    return field_text(db, record, field);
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
