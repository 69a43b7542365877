#include "services/history/grade_audit.h"

#include <map>
#include <unordered_map>

#include "core/number_format.h"
#include "records/assessment_repository.h"
#include "records/grade_computation.h"
#include "records/grade_repository.h"
#include "records/history_repository.h"
#include "records/student_repository.h"
#include "services/history/object_types.h"

namespace pennrix::services {

// The values are copied, so the snapshot keeps the old state while the caller goes on to change
// the same grade.
GradeSnapshot grade_audit_snapshot(const records::Grade& grade) {
    return {grade.value, grade.points, grade.participation_symbol, grade.is_excused, grade.comment};
}

namespace {

// Decimals compare as numbers: 2 == 2.0.
bool same_values(const GradeSnapshot& a, const GradeSnapshot& b) {
    return a.value == b.value && a.points == b.points &&
           a.participation_symbol == b.participation_symbol && a.is_excused == b.is_excused &&
           a.comment == b.comment;
}

}  // namespace

std::optional<records::GradeAuditLog> log_grade_change(db::Connection& db,
                                                       const records::Grade& saved,
                                                       const GradeSnapshot& old) {
    return log_grade_change(db, saved, old, core::Timestamp::now());
}

std::optional<records::GradeAuditLog> log_grade_change(db::Connection& db,
                                                       const records::Grade& saved,
                                                       const GradeSnapshot& old,
                                                       const core::Timestamp& changed_at) {
    GradeSnapshot now = grade_audit_snapshot(saved);
    if (same_values(old, now))
        return std::nullopt;
    records::GradeAuditLog entry;
    entry.grade_id = saved.id;
    entry.old_value = old.value;
    entry.new_value = now.value;
    entry.old_points = old.points;
    entry.new_points = now.points;
    entry.old_participation_symbol = old.participation_symbol;
    entry.new_participation_symbol = now.participation_symbol;
    entry.old_is_excused = old.is_excused;
    entry.new_is_excused = now.is_excused;
    entry.old_comment = old.comment;
    entry.new_comment = now.comment;
    records::GradeAuditLogRepository(db).insert_at(entry, changed_at);
    return entry;
}

std::vector<EffectiveGrade> effective_grades(db::Connection& db,
                                             const records::Assessment& assessment) {
    records::EntryType entry_type = records::AssessmentRepository(db).entry_type(assessment);
    auto thresholds = records::threshold_map(assessment);
    records::StudentRepository students(db);
    std::unordered_map<std::int64_t, records::Student> known;
    std::vector<EffectiveGrade> grades;
    for (const records::Grade& grade :
         records::GradeRepository(db).list_by_assessment(assessment.id)) {
        auto found = known.find(grade.student_id);
        if (found == known.end())
            found = known.emplace(grade.student_id, students.get(grade.student_id)).first;
        grades.push_back({grade.id, found->second,
                          records::effective_value(grade, assessment, entry_type, thresholds)});
    }
    return grades;
}

std::string grade_value_text(const std::optional<core::Decimal>& value) {
    return value ? core::format_decimal_de_shortest(*value) : "-";
}

std::vector<records::ChangeLog> log_grade_effects(db::Connection& db,
                                                  const records::Assessment& saved,
                                                  const std::vector<EffectiveGrade>& before,
                                                  std::string_view context) {
    std::map<std::int64_t, std::optional<core::Decimal>> after;
    for (EffectiveGrade& grade : effective_grades(db, saved))
        after.emplace(grade.grade_id, std::move(grade.value));
    std::vector<records::ChangeLog> entries;
    for (const EffectiveGrade& grade : before) {
        auto now = after.find(grade.grade_id);
        std::optional<core::Decimal> value = now == after.end() ? std::nullopt : now->second;
        if (value == grade.value)
            continue;
        records::ChangeLog entry;
        entry.object_type = std::string(OBJECT_ASSESSMENT);
        entry.object_id = saved.id;
        entry.object_label = records::text_form(saved);
        entry.context = std::string(context);
        entry.field_label =
            "Note " + grade.student.last_name + " " + grade.student.first_name + " (automatisch)";
        entry.old_value = grade_value_text(grade.value);
        entry.new_value = grade_value_text(value);
        entries.push_back(std::move(entry));
    }
    if (!entries.empty())
        records::ChangeLogRepository(db).insert_all(entries);
    return entries;
}

}  // namespace pennrix::services
