#include "pages/grade_entry/grade_column.h"

#include "db/connection.h"
#include "pages/grade_entry/grade_cell_form.h"
#include "records/grade_repository.h"
#include "services/history/grade_audit.h"

namespace pennrix::pages::grade_entry {

GradeColumn grade_rows(SQLite::Database& db, const records::Assessment& assessment,
                       const std::vector<records::Student>& students) {
    records::GradeRepository grades(db);
    GradeColumn column;
    db::Transaction transaction(db);
    for (const auto& student : students) {
        records::Grade grade = grades.find_or_create(student.id, assessment.id).record;
        column.rows.push_back({student, grade_cell_form(student.id, grade), grade});
    }
    transaction.commit();
    return column;
}

GradeColumn save_grade_column(SQLite::Database& db, const records::Assessment& assessment,
                              records::EntryType entry_type,
                              const std::vector<records::Student>& students,
                              const web::FormData& posted) {
    records::GradeRepository grades(db);
    GradeColumn column;
    db::Transaction transaction(db);
    for (const auto& student : students) {
        records::Grade grade = grades.find_or_create(student.id, assessment.id).record;
        auto before = services::grade_audit_snapshot(grade);
        web::Form form = grade_cell_form(student.id, grade);
        form.bind(posted);
        if (form.is_valid()) {
            apply_grade_cell(form, entry_type, grade);
            grades.save(grade);
            services::log_grade_change(db, grade, before);
        } else {
            column.all_valid = false;
        }
        column.rows.push_back({student, std::move(form), grade});
    }
    transaction.commit();
    return column;
}

}  // namespace pennrix::pages::grade_entry
