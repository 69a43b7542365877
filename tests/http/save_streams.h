// Streams of saves through the real grade pages of a running program, and the checks of what the
// database holds afterwards. Used by the crash test and the load test.
//
// A stream is one kind of save on one lane, sent one after the other: save n of a stream changes
// every value it touches, so each save leaves audit entries of its own, in order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test_client.h"

namespace pennrix::test {

// A grade book written straight into the database: one class in an active school year with its
// students and, per lane, a subject with an assessment for column saves and one for edits.
struct GradeBook {
    struct Lane {
        std::int64_t class_group_id = 0;
        std::int64_t category_id = 0;
        std::int64_t column_assessment_id = 0;
        std::int64_t edited_assessment_id = 0;
    };
    std::int64_t school_class_id = 0;
    std::vector<std::int64_t> student_ids;
    std::vector<Lane> lanes;
};

GradeBook add_grade_book(const std::filesystem::path& database, int lanes, int students);

enum class SaveKind {
    GradeColumn,  // the results of an assessment, in turn from the workspace and the grade matrix
    FinalGrades,  // the subject's final grades in the workspace
    Assessment,   // the assessment's own form
};
inline constexpr SaveKind SAVE_KINDS[] = {SaveKind::GradeColumn, SaveKind::FinalGrades,
                                          SaveKind::Assessment};
std::string kind_name(SaveKind kind);

struct SaveRequest {
    std::string path;
    HeaderList fields;  // without the form token
};

SaveRequest save_request(const GradeBook& book, SaveKind kind, int lane, int number);

// What is wrong with a stream whose saves up to `last_acknowledged` (-1: none) were acknowledged:
// a save without its audit entries, entries out of order or of saves never sent, or a record that
// shows neither the last acknowledged save nor the one in flight after it. Empty when sound.
std::vector<std::string> check_stream(const std::filesystem::path& database, const GradeBook& book,
                                      SaveKind kind, int lane, int last_acknowledged);

// The pages that show what the saves write: workspace views, grade matrix, conference page.
std::vector<std::string> reading_paths(const GradeBook& book);

// Read with a connection of its own (the program may still run).
std::string integrity_check(const std::filesystem::path& database);

}  // namespace pennrix::test
