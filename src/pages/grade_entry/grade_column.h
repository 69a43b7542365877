// The results of one assessment for a whole class: building the rows for showing and saving a
// posted column, shared by the class workspace and the grade matrix page.
#pragma once

#include <vector>

#include "records/grading.h"
#include "records/school_structure.h"
#include "web/form.h"
#include "web/form_data.h"

namespace SQLite {
class Database;
}

namespace pennrix::pages::grade_entry {

struct GradeRow {
    records::Student student;
    web::Form form;
    records::Grade grade;
};

struct GradeColumn {
    std::vector<GradeRow> rows;  // in the order of the students given
    bool all_valid = true;
};

// One row per student with the stored result (an empty one is created where none exists) and an
// unbound form.
GradeColumn grade_rows(SQLite::Database& db, const records::Assessment& assessment,
                       const std::vector<records::Student>& students);

// Binds one form per student to the posted data; valid rows are stored with one audit entry per
// changed result, invalid rows store nothing and keep what was typed. One transaction: an
// unexpected failure stores nothing of the column.
GradeColumn save_grade_column(SQLite::Database& db, const records::Assessment& assessment,
                              records::EntryType entry_type,
                              const std::vector<records::Student>& students,
                              const web::FormData& posted);

}  // namespace pennrix::pages::grade_entry
