// The results of one assessment for a whole class: building the rows for showing and saving a
// posted column, shared by the class workspace and the grade matrix page.
#pragma once

#include <vector>

#include "records/grading.h"
#include "records/school_structure.h"
#include "web/form.h"
#include "web/form_data.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::pages::grade_entry {

struct GradeRow {
    records::Student student;
    web::Form form;
    records::Grade grade;  // as stored now
    // Another save changed the result after this row was shown and the teacher typed something
    // else: "inzwischen geändert: 3 → 2". Nothing of the row was stored.
    std::string conflict;
    bool has_errors() const { return form.has_errors() || !conflict.empty(); }
};

struct GradeColumn {
    std::vector<GradeRow> rows;  // in the order of the students given
    bool all_valid = true;       // no invalid and no conflicting row
    int saved_count = 0;         // rows stored (changed or not)
    int changed_count = 0;       // of these, rows whose result changed
};

// "25 Ergebnisse gespeichert, davon 3 geändert." ("1 Ergebnis …").
std::string saved_results_message(const GradeColumn& column);

// One row per student with the stored result (an empty one is created where none exists) and an
// unbound form.
GradeColumn grade_rows(db::Connection& db, const records::Assessment& assessment,
                       const std::vector<records::Student>& students);

// Binds one form per student to the posted data; valid rows are stored with one audit entry per
// changed result, invalid rows store nothing and keep what was typed. A row that carries the
// state its result had when shown (result_state.h) and whose result changed since is stored only
// when the teacher's entry equals the stored result; when the entry is the one shown, the newer
// result stays; otherwise the row is a conflict. One transaction: an unexpected failure stores
// nothing of the column.
GradeColumn save_grade_column(db::Connection& db, const records::Assessment& assessment,
                              records::EntryType entry_type,
                              const std::vector<records::Student>& students,
                              const web::FormData& posted);

}  // namespace pennrix::pages::grade_entry
