#include "services/history/grade_undo.h"

#include <algorithm>
#include <limits>

#include "core/errors.h"
#include "records/grade_repository.h"
#include "records/history_repository.h"
#include "records/history_search.h"
#include "services/history/grade_audit.h"

namespace pennrix::services {

namespace {

bool holds_new_values(const records::Grade& grade, const records::GradeAuditLog& log) {
    return grade.value == log.new_value && grade.points == log.new_points &&
           grade.participation_symbol == log.new_participation_symbol &&
           grade.is_excused == log.new_is_excused && grade.comment == log.new_comment;
}

bool holds_old_values(const records::Grade& grade, const records::GradeAuditLog& log) {
    return grade.value == log.old_value && grade.points == log.old_points &&
           grade.participation_symbol == log.old_participation_symbol &&
           grade.is_excused == log.old_is_excused && grade.comment == log.old_comment;
}

records::GradeAuditEntry audit_entry(db::Connection& db, std::int64_t audit_id) {
    records::HistorySearch search;
    auto log = records::GradeAuditLogRepository(db).find(audit_id);
    if (!log)
        throw core::NotFound("Notenänderung " + std::to_string(audit_id) + " nicht gefunden");
    search.grade_id = log->grade_id;
    search.changed_at = log->changed_at;
    for (auto& entry : records::search_grade_audit(db, search, 100)) {
        if (entry.log.id == audit_id)
            return std::move(entry);
    }
    throw core::NotFound("Notenänderung " + std::to_string(audit_id) + " nicht gefunden");
}

UndoPlan plan_for(db::Connection& db, std::vector<records::GradeAuditEntry> entries) {
    records::GradeRepository grades(db);
    records::GradeAuditLogRepository audits(db);
    UndoPlan plan;
    for (auto& entry : entries) {
        records::Grade current = grades.get(entry.log.grade_id);
        // A result that already holds the values to restore loses nothing: no need to ask.
        bool changed_since =
            (!holds_new_values(current, entry.log) || audits.has_later_entry(entry.log)) &&
            !holds_old_values(current, entry.log);
        plan.steps.push_back({std::move(entry), std::move(current), changed_since});
    }
    return plan;
}

}  // namespace

bool UndoPlan::needs_confirmation() const {
    return std::any_of(steps.begin(), steps.end(),
                       [](const UndoStep& step) { return step.changed_since; });
}

UndoPlan plan_entry_undo(db::Connection& db, std::int64_t audit_id) {
    std::vector<records::GradeAuditEntry> entries;
    entries.push_back(audit_entry(db, audit_id));
    return plan_for(db, std::move(entries));
}

UndoPlan plan_save_undo(db::Connection& db, std::int64_t audit_id) {
    records::GradeAuditEntry chosen = audit_entry(db, audit_id);
    records::HistorySearch search;
    search.assessment_id = chosen.assessment_id;
    search.changed_at = chosen.log.changed_at;
    return plan_for(
        db, records::search_grade_audit(db, search, std::numeric_limits<std::int32_t>::max()));
}

std::size_t apply_undo(db::Connection& db, const UndoPlan& plan) {
    records::GradeRepository grades(db);
    const core::Timestamp undone_at = core::Timestamp::now();
    std::size_t changed = 0;
    for (const UndoStep& step : plan.steps) {
        records::Grade grade = grades.get(step.entry.log.grade_id);
        GradeSnapshot before = grade_audit_snapshot(grade);
        const records::GradeAuditLog& log = step.entry.log;
        grade.value = log.old_value;
        grade.points = log.old_points;
        grade.participation_symbol = log.old_participation_symbol;
        grade.is_excused = log.old_is_excused;
        grade.comment = log.old_comment;
        grades.save(grade);
        if (log_grade_change(db, grade, before, undone_at))
            ++changed;
    }
    return changed;
}

}  // namespace pennrix::services
