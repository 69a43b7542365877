#include "services/history/history_rows.h"

#include <algorithm>
#include <optional>

#include "core/number_format.h"
#include "records/history_repository.h"
#include "services/history/field_display.h"

namespace pennrix::services {

namespace {

// The three overloads let the generic visitor in grade_audit_rows turn any audited field into
// text; the field's type picks the overload.
std::string audit_text(const std::optional<core::Decimal>& value) {
    return value ? core::format_decimal_de(*value) : std::string();
}
std::string audit_text(const std::string& value) {
    return value;
}
std::string audit_text(bool value) {
    return value ? "ja" : "nein";
}

// The old and new values of each audited field, in the order of GRADE_AUDIT_FIELDS.
template <class Visit>
void for_each_audited_pair(const records::GradeAuditLog& log, Visit visit) {
    // Labels and values are paired by position only. Reordering GRADE_AUDIT_FIELDS without
    // changing these lines would put values under the wrong label.
    visit(GRADE_AUDIT_FIELDS[0], log.old_value, log.new_value);
    visit(GRADE_AUDIT_FIELDS[1], log.old_points, log.new_points);
    visit(GRADE_AUDIT_FIELDS[2], log.old_participation_symbol, log.new_participation_symbol);
    visit(GRADE_AUDIT_FIELDS[3], log.old_is_excused, log.new_is_excused);
    visit(GRADE_AUDIT_FIELDS[4], log.old_comment, log.new_comment);
}

std::vector<HistoryRow> newest_first(std::vector<HistoryRow> rows) {
    // The sort must be stable: rows of one audit entry share a time and would otherwise lose their
    // field order.
    std::stable_sort(rows.begin(), rows.end(), [](const HistoryRow& a, const HistoryRow& b) {
        return a.changed_at > b.changed_at;
    });
    return rows;
}

std::vector<HistoryRow> merged(std::vector<HistoryRow> change_rows,
                               std::vector<HistoryRow> grade_rows) {
    // Change rows go in front before the stable sort, which is what keeps them ahead of grade rows
    // with the same time.
    change_rows.insert(change_rows.end(), std::make_move_iterator(grade_rows.begin()),
                       std::make_move_iterator(grade_rows.end()));
    return newest_first(std::move(change_rows));
}

}  // namespace

std::vector<HistoryRow> changelog_rows(std::span<const records::ChangeLog> entries) {
    std::vector<HistoryRow> rows;
    rows.reserve(entries.size());
    for (const records::ChangeLog& entry : entries) {
        // The values are given by position and must follow the member order of HistoryRow; most
        // are strings, so a swap would still compile.
        rows.push_back({entry.changed_at, std::string(object_type_label(entry.object_type)),
                        entry.object_label, entry.context, entry.field_label, entry.old_value,
                        entry.new_value});
    }
    return rows;
}

std::vector<records::GradeAuditEntry> grade_audit_logs(db::Connection& db, std::size_t limit) {
    return records::GradeAuditLogRepository(db).list_newest_entries(limit);
}

std::vector<HistoryRow> grade_audit_rows(std::span<const records::GradeAuditEntry> entries) {
    std::vector<HistoryRow> rows;
    for (const records::GradeAuditEntry& entry : entries) {
        std::string context = entry.school_year_name + std::string(CONTEXT_SEPARATOR) +
                              entry.class_name + std::string(CONTEXT_SEPARATOR) + entry.subject;
        std::string student = entry.student_last_name + " " + entry.student_first_name;
        for_each_audited_pair(entry.log, [&](const GradeAuditField& field, const auto& old_value,
                                             const auto& new_value) {
            // Compared before formatting, because equal numbers can have different texts: 2 and
            // 2.0 would show as "2" and "2,0" but give no row.
            if (old_value == new_value)
                return;
            rows.push_back({entry.log.changed_at, "Note", entry.assessment_title, context,
                            std::string(field.label) + " " + student, audit_text(old_value),
                            audit_text(new_value)});
        });
    }
    return rows;
}

std::vector<HistoryRow> assessment_history(db::Connection& db,
                                           const records::Assessment& assessment) {
    auto changes =
        records::ChangeLogRepository(db).list_for_object(OBJECT_ASSESSMENT, assessment.id);
    auto audits = records::GradeAuditLogRepository(db).list_entries_by_assessment(assessment.id);
    return merged(changelog_rows(changes), grade_audit_rows(audits));
}

std::vector<HistoryRow> record_history(db::Connection& db, std::string_view object_type,
                                       std::int64_t object_id) {
    return changelog_rows(records::ChangeLogRepository(db).list_for_object(object_type, object_id));
}

std::vector<HistoryRow> change_history_rows(db::Connection& db, std::size_t limit) {
    auto changes = records::ChangeLogRepository(db).list_newest(limit);
    auto audits = grade_audit_logs(db, limit);
    std::vector<HistoryRow> rows = merged(changelog_rows(changes), grade_audit_rows(audits));
    if (rows.size() > limit)
        rows.resize(limit);
    return rows;
}

}  // namespace pennrix::services
