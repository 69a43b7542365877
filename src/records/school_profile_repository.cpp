#include "records/school_profile_repository.h"

#include "records/detail/record_members.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

// Every statement here binds this id, which is what keeps the table to one row as far as this
// class writes it.
constexpr std::int64_t PROFILE_ID = 1;

}  // namespace

SchoolProfile SchoolProfileRepository::load() {
    static const std::string select = detail::select_from<SchoolProfile>("") + "WHERE id = ?";
    if (auto profile =
            detail::query_row(m_db, select, detail::read_record<SchoolProfile>, PROFILE_ID))
        return *profile;
    // Two first requests may race here; the loser's insert does nothing and both read row 1.
    detail::execute(m_db,
                    "INSERT INTO grades_schoolprofile "
                    "(id, school_name, teacher_first_name, teacher_last_name, updated_at) "
                    "VALUES (?, '', '', '', ?) ON CONFLICT (id) DO NOTHING",
                    PROFILE_ID, core::Timestamp::now());
    return *detail::query_row(m_db, select, detail::read_record<SchoolProfile>, PROFILE_ID);
}

void SchoolProfileRepository::save(SchoolProfile& profile) {
    // Both fields are set on the caller's record before binding, so after the call it carries the
    // id and time sent to the database.
    profile.id = PROFILE_ID;
    profile.updated_at = core::Timestamp::now();
    // "excluded" is SQLite's name for the row the INSERT tried to add, so on a conflict the new
    // values replace the stored ones. A field added to the profile has to go into the column list,
    // the placeholders, the update list and the bound values, or later saves would not change it.
    detail::execute(m_db,
                    "INSERT INTO grades_schoolprofile "
                    "(id, school_name, teacher_first_name, teacher_last_name, updated_at) "
                    "VALUES (?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET "
                    "school_name = excluded.school_name, "
                    "teacher_first_name = excluded.teacher_first_name, "
                    "teacher_last_name = excluded.teacher_last_name, "
                    "updated_at = excluded.updated_at",
                    profile.id, profile.school_name, profile.teacher_first_name,
                    profile.teacher_last_name, profile.updated_at);
}

}  // namespace pennrix::records
