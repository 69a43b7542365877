// A small grade book for the history tests: two classes, three students, a points test and a
// dictation, with results saved through the real grade page.
#pragma once

#include <string>
#include <vector>

#include "page_session.h"

namespace pennrix::test {

struct ColumnEntry {
    const records::Student& student;
    std::string points;  // or the grade for a note assessment
    std::string comment = "";
    bool excused = false;
};

class HistoryBook {
  public:
    HistoryBook();

    // Posts the whole column of the assessment's grade page, as the teacher saves it.
    void save_column(const records::Assessment& assessment, const std::vector<ColumnEntry>& rows);
    // The newest audit entry of the student's result in the assessment.
    std::int64_t newest_audit_id(const records::Assessment& assessment,
                                 const records::Student& student);
    // The stored points (or grade of a note assessment) of the result, "" when empty.
    std::string stored(const records::Assessment& assessment, const records::Student& student);
    std::string integrity();

    PageSession session;
    records::SchoolYear year;
    records::SchoolClass class_2a;
    records::SchoolClass class_2b;
    records::ClassGroup maths;   // 2A
    records::ClassGroup german;  // 2B
    records::Student mia;        // 2A
    records::Student ben;        // 2A
    records::Student lea;        // 2B
    records::Assessment test;    // points, maximum 40
    records::Assessment dictation;
};

std::string path_of(const records::Assessment& assessment);
std::string undo_path(std::int64_t audit_id, bool whole_save = false);

}  // namespace pennrix::test
