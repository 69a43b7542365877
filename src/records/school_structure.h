// Records of who is taught what: profile, school years, classes, subjects, students and their
// per-subject results and notes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/date_time.h"
#include "records/choices.h"
#include "records/record_info.h"

namespace pennrix::records {

// Every record's `id` is 0 until it is saved; the database assigns ids from 1 upwards. Records
// compare field by field, decimals as numbers.

// The one profile row (id 1): who owns this grade book.
struct SchoolProfile {
    std::int64_t id = 1;
    std::string school_name;
    std::string teacher_first_name;
    std::string teacher_last_name;
    core::Timestamp updated_at;

    // "First Last" trimmed; else the school name; else "Pennrix".
    std::string display_name() const;
    static const RecordInfo& info();
    bool operator==(const SchoolProfile&) const = default;
};

struct SchoolYear {
    std::int64_t id = 0;
    std::string name;  // "2025/26", unique
    core::Date starts_on;
    core::Date ends_on;
    bool is_active = false;

    static const RecordInfo& info();
    bool operator==(const SchoolYear&) const = default;
};

struct SchoolClass {
    std::int64_t id = 0;
    std::int64_t school_year_id = 0;
    std::string name;  // "1A"
    std::string notes;

    static const RecordInfo& info();
    bool operator==(const SchoolClass&) const = default;
};

// One subject taught in one class ("Fach"). Year and name follow the class on every save.
struct ClassGroup {
    std::int64_t id = 0;
    std::optional<std::int64_t> school_class_id;
    std::int64_t school_year_id = 0;
    std::string name;     // the class's name
    std::string subject;  // "Mathematik"
    Term active_term = Term::FIRST;
    std::string notes;

    static const RecordInfo& info();
    bool operator==(const ClassGroup&) const = default;
};

struct Student {
    std::int64_t id = 0;
    std::optional<std::int64_t> school_class_id;
    std::string first_name;
    std::string last_name;
    std::string external_id;
    std::string email;
    std::string photo;  // relative path in the media folder, or empty
    std::string notes;
    bool is_active = true;

    static const RecordInfo& info();
    bool operator==(const Student&) const = default;
};

// The report grades of one student in one subject; each 1 to 5 when set (forms check the range).
struct FinalGrade {
    std::int64_t id = 0;
    std::int64_t student_id = 0;
    std::int64_t class_group_id = 0;
    std::optional<std::int64_t> midyear_grade;
    std::optional<std::int64_t> final_grade;

    static const RecordInfo& info();
    bool operator==(const FinalGrade&) const = default;
};

struct StudentObservation {
    std::int64_t id = 0;
    std::int64_t student_id = 0;
    std::optional<std::int64_t> class_group_id;  // cleared when the subject is deleted
    core::Date date = core::Date::today();
    std::string text;
    core::Timestamp created_at;

    static const RecordInfo& info();
    bool operator==(const StudentObservation&) const = default;
};

struct StudentSubjectNote {
    std::int64_t id = 0;
    std::int64_t student_id = 0;
    std::int64_t class_group_id = 0;
    std::string notes;
    core::Timestamp updated_at;

    static const RecordInfo& info();
    bool operator==(const StudentSubjectNote&) const = default;
};

// Text forms: how a record is named in pages, messages and the change history.
std::string text_form(const SchoolProfile& profile);     // display name
std::string text_form(const SchoolYear& year);           // "2025/26"
std::string text_form(const SchoolClass& school_class);  // "1A"
std::string text_form(const ClassGroup& group);          // "1A - Mathematik"
std::string text_form(const Student& student);           // "Muster, Mia"
std::string text_form(const Student& student,
                      const ClassGroup& group);  // final grade, subject note
std::string text_form(const StudentObservation& observation, const Student& student);

}  // namespace pennrix::records
