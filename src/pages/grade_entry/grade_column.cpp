#include "pages/grade_entry/grade_column.h"

#include <algorithm>
#include <unordered_map>

#include "db/connection.h"
#include "pages/grade_entry/grade_cell_form.h"
#include "pages/grade_entry/result_state.h"
#include "records/grade_repository.h"
#include "services/history/grade_audit.h"

namespace pennrix::pages::grade_entry {

GradeColumn grade_rows(db::Connection& db, const records::Assessment& assessment,
                       const std::vector<records::Student>& students) {
    records::GradeRepository grades(db);
    std::unordered_map<std::int64_t, records::Grade> stored;
    for (auto& grade : grades.list_by_assessment(assessment.id))
        stored.emplace(grade.student_id, std::move(grade));
    // Students without a result yet get an empty one; looking first keeps the usual page view
    // (every result exists) free of writes.
    bool missing = std::any_of(students.begin(), students.end(),
                               [&](const auto& student) { return !stored.contains(student.id); });
    if (missing) {
        db::Transaction transaction(db);
        for (const auto& student : students) {
            if (!stored.contains(student.id))
                stored.emplace(student.id, grades.find_or_create(student.id, assessment.id).record);
        }
        transaction.commit();
    }
    GradeColumn column;
    for (const auto& student : students) {
        const records::Grade& grade = stored.at(student.id);
        column.rows.push_back({student, grade_cell_form(student.id, grade, assessment), grade, {}});
    }
    return column;
}

namespace {

enum class RowOutcome { STORE, KEEP_NEWER, CONFLICT };

// What to do with a valid row whose result may have changed since the row was shown.
RowOutcome row_outcome(const std::optional<std::string>& shown, const std::string& stored,
                       const std::string& entered) {
    if (!shown || *shown == stored || entered == stored)
        return RowOutcome::STORE;
    // The teacher left the row as shown: the newer result is kept, not reset to the old one.
    if (entered == *shown)
        return RowOutcome::KEEP_NEWER;
    return RowOutcome::CONFLICT;
}

}  // namespace

GradeColumn save_grade_column(db::Connection& db, const records::Assessment& assessment,
                              records::EntryType entry_type,
                              const std::vector<records::Student>& students,
                              const web::FormData& posted) {
    records::GradeRepository grades(db);
    GradeColumn column;
    db::Transaction transaction(db);
    // One time for every audit entry of this save: the history takes the save back as a whole.
    const core::Timestamp saved_at = core::Timestamp::now();
    for (const auto& student : students) {
        records::Grade grade = grades.find_or_create(student.id, assessment.id).record;
        web::Form form = grade_cell_form(student.id, grade, assessment);
        form.bind(posted);
        GradeRow row{student, std::move(form), grade, {}};
        if (!row.form.is_valid()) {
            column.all_valid = false;
            column.rows.push_back(std::move(row));
            continue;
        }
        records::Grade entered = grade;
        apply_grade_cell(row.form, entry_type, entered);
        std::string stored_state = result_state(grade, entry_type);
        auto shown = posted.get(row.form.html_name(SHOWN_STATE_FIELD));
        switch (row_outcome(shown, stored_state, result_state(entered, entry_type))) {
            case RowOutcome::STORE: {
                auto before = services::grade_audit_snapshot(grade);
                grades.save(entered);
                if (services::log_grade_change(db, entered, before, saved_at))
                    ++column.changed_count;
                ++column.saved_count;
                row.grade = entered;
                break;
            }
            case RowOutcome::KEEP_NEWER:
                ++column.saved_count;
                break;
            case RowOutcome::CONFLICT:
                row.conflict = "inzwischen geändert: " + describe_result_state(*shown) + " → " +
                               describe_result_state(stored_state);
                column.all_valid = false;
                break;
        }
        column.rows.push_back(std::move(row));
    }
    transaction.commit();
    return column;
}

std::string saved_results_message(const GradeColumn& column) {
    return std::to_string(column.saved_count) +
           (column.saved_count == 1 ? " Ergebnis gespeichert, davon "
                                    : " Ergebnisse gespeichert, davon ") +
           std::to_string(column.changed_count) + " geändert.";
}

}  // namespace pennrix::pages::grade_entry
