#include "services/history/history_view.h"

#include <algorithm>
#include <map>

#include "core/text.h"
#include "records/assessment_repository.h"
#include "records/grade_computation.h"
#include "services/history/grade_audit.h"

namespace pennrix::services {

namespace {

// The effective grades a result had before and after an audit entry, under its assessment's
// current settings (the settings of the time are not kept). The assessments of all entries are
// read in one query.
class GradeEffects {
  public:
    GradeEffects(db::Connection& db, const std::vector<records::GradeAuditEntry>& entries) {
        std::vector<std::int64_t> ids;
        ids.reserve(entries.size());
        for (const auto& entry : entries)
            ids.push_back(entry.assessment_id);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        for (auto& [assessment, entry_type] :
             records::AssessmentRepository(db).list_with_entry_types(ids)) {
            auto thresholds = records::threshold_map(assessment);
            std::int64_t id = assessment.id;
            m_scales.emplace(id, Scale{std::move(assessment), entry_type, thresholds});
        }
    }

    // Nothing for an assessment that cannot be read.
    std::optional<std::string> shift(const records::GradeAuditEntry& entry) const {
        auto found = m_scales.find(entry.assessment_id);
        if (found == m_scales.end())
            return std::nullopt;
        const Scale& scale = found->second;
        auto before = effective(scale, entry.log.old_value, entry.log.old_points,
                                entry.log.old_participation_symbol, entry.log.old_is_excused);
        auto after = effective(scale, entry.log.new_value, entry.log.new_points,
                               entry.log.new_participation_symbol, entry.log.new_is_excused);
        if (before == after)
            return std::nullopt;
        return "Note " + grade_value_text(before) + " → " + grade_value_text(after);
    }

  private:
    struct Scale {
        records::Assessment assessment;
        records::EntryType entry_type;
        std::array<records::GradeThreshold, 4> thresholds;
    };

    static std::optional<core::Decimal> effective(const Scale& scale,
                                                  const std::optional<core::Decimal>& value,
                                                  const std::optional<core::Decimal>& points,
                                                  const std::string& symbol, bool is_excused) {
        records::Grade grade;
        grade.value = value;
        grade.points = points;
        grade.participation_symbol = symbol;
        grade.is_excused = is_excused;
        return records::effective_value(grade, scale.assessment, scale.entry_type,
                                        scale.thresholds);
    }

    std::map<std::int64_t, Scale> m_scales;
};

std::string comment_effect(const records::GradeAuditLog& log) {
    if (log.old_comment.empty())
        return "Kommentar hinzugefügt";
    if (log.new_comment.empty())
        return "Kommentar entfernt";
    return "Kommentar geändert";
}

// The effect shown on a result line: the grade shift on the line of the value that caused it
// (points, symbol, excused flag), the excused flag and the comment in words.
std::string line_effect(const HistoryRow& row, const records::GradeAuditEntry& entry,
                        const std::string& grade_shift) {
    if (core::starts_with(row.label, "Kommentar "))
        return comment_effect(entry.log);
    std::string effect;
    if (core::starts_with(row.label, "Entschuldigt "))
        effect = entry.log.new_is_excused ? "jetzt entschuldigt" : "nicht mehr entschuldigt";
    bool causes_shift = core::starts_with(row.label, "Punkte ") ||
                        core::starts_with(row.label, "Mitarbeit ") ||
                        core::starts_with(row.label, "Entschuldigt ");
    if (causes_shift && !grade_shift.empty())
        effect += (effect.empty() ? "" : ", ") + grade_shift;
    return effect;
}

void add_audit_lines(std::vector<HistoryLine>& lines, const records::GradeAuditEntry& entry,
                     const GradeEffects& effects) {
    auto rows = grade_audit_rows(std::span(&entry, 1));
    std::string grade_shift = effects.shift(entry).value_or("");
    bool first = true;
    for (auto& row : rows) {
        HistoryLine line;
        line.effect = line_effect(row, entry, grade_shift);
        line.row = std::move(row);
        line.position = {entry.log.changed_at, false, entry.log.id};
        line.first_of_entry = first;
        line.object_id = entry.log.grade_id;
        line.record_exists = true;
        line.student_id = entry.student_id;
        line.student_name = entry.student_last_name + ", " + entry.student_first_name;
        line.class_group_id = entry.class_group_id;
        line.school_class_id = entry.school_class_id;
        line.assessment_id = entry.assessment_id;
        line.audit_id = entry.log.id;
        lines.push_back(std::move(line));
        first = false;
    }
}

void add_change_line(std::vector<HistoryLine>& lines, const records::ChangeLogEntry& entry) {
    HistoryLine line;
    line.row = std::move(changelog_rows(std::span(&entry.log, 1)).front());
    line.position = {entry.log.changed_at, true, entry.log.id};
    line.object_type = entry.log.object_type;
    line.object_id = entry.log.object_id;
    line.record_exists = entry.record_exists;
    line.student_id = entry.student_id;
    line.class_group_id = entry.class_group_id;
    line.school_class_id = entry.school_class_id;
    line.assessment_id = entry.assessment_id;
    lines.push_back(std::move(line));
}

// Whether the change log entry comes first in the merged order.
bool change_first(const records::ChangeLog& change, const records::GradeAuditLog& audit) {
    return change.changed_at >= audit.changed_at;
}

}  // namespace

HistoryPage history_page(db::Connection& db, const records::HistorySearch& search,
                         std::size_t limit) {
    auto changes = records::search_change_log(db, search, limit);
    auto audits = records::search_grade_audit(db, search, limit);
    GradeEffects effects(db, audits);
    HistoryPage page;
    std::size_t next_change = 0;
    std::size_t next_audit = 0;
    std::optional<records::HistoryPosition> last_whole;
    while (page.lines.size() < limit &&
           (next_change < changes.size() || next_audit < audits.size())) {
        bool take_change = next_audit == audits.size() ||
                           (next_change < changes.size() &&
                            change_first(changes[next_change].log, audits[next_audit].log));
        records::HistoryPosition position;
        if (take_change) {
            const auto& entry = changes[next_change++];
            position = {entry.log.changed_at, true, entry.log.id};
            add_change_line(page.lines, entry);
        } else {
            const auto& entry = audits[next_audit++];
            position = {entry.log.changed_at, false, entry.log.id};
            add_audit_lines(page.lines, entry, effects);
        }
        if (page.lines.size() <= limit)
            last_whole = position;
    }
    bool cut = page.lines.size() > limit;
    if (cut)
        page.lines.resize(limit);
    bool more = cut || next_change < changes.size() || next_audit < audits.size() ||
                changes.size() == limit || audits.size() == limit;
    if (more && last_whole)
        page.older = last_whole;
    if (more && !last_whole && !page.lines.empty())
        page.older = page.lines.back().position;
    return page;
}

}  // namespace pennrix::services
