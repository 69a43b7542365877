// A large generated grade book for the page benchmark, written straight into a migrated database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace pennrix::bench {

struct GeneratedBook {
    std::int64_t school_class_id = 0;  // a class of the 144k-result book
    std::int64_t class_group_id = 0;   // one of its subjects
    std::int64_t assessment_id = 0;    // one of that subject's assessments
    std::int64_t student_id = 0;       // a student of that class
    std::int64_t big_class_id = 0;     // the class of 200 students
    std::int64_t big_group_id = 0;     // its subject with 400 assessments
    std::int64_t big_assessment_id = 0;
    std::int64_t result_count = 0;
};

struct BookSize {
    int classes = 10;  // at least 1
    bool big_class = true;
    // False for a database whose schema another (older) build of the program has made.
    bool migrate = true;
};

// `classes` classes of 30 students with 12 subjects of 40 assessments each (144,000 results for
// 10) and, with `big_class`, one class of 200 students with 400 assessments in one subject
// (80,000 results), plus a history of 4,000 result changes and 1,000 record changes per class.
GeneratedBook generate_grade_book(const std::filesystem::path& database_path, BookSize size = {});

}  // namespace pennrix::bench
