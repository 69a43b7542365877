#include "pages/grade_entry/grade_column.h"

#include <algorithm>
#include <unordered_map>

#include "db/connection.h"
#include "pages/grade_entry/grade_cell_form.h"
#include "records/grade_repository.h"
#include "services/history/grade_audit.h"

namespace pennrix::pages::grade_entry {

GradeColumn grade_rows(SQLite::Database& db, const records::Assessment& assessment,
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
        column.rows.push_back({student, grade_cell_form(student.id, grade), grade});
    }
    return column;
}

GradeColumn save_grade_column(SQLite::Database& db, const records::Assessment& assessment,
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
        auto before = services::grade_audit_snapshot(grade);
        web::Form form = grade_cell_form(student.id, grade);
        form.bind(posted);
        if (form.is_valid()) {
            apply_grade_cell(form, entry_type, grade);
            grades.save(grade);
            services::log_grade_change(db, grade, before, saved_at);
        } else {
            column.all_valid = false;
        }
        column.rows.push_back({student, std::move(form), grade});
    }
    transaction.commit();
    return column;
}

}  // namespace pennrix::pages::grade_entry
