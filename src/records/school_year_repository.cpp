#include "records/school_year_repository.h"

#include "records/delete_refused.h"
#include "records/detail/lookup.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_columns.h"
#include "records/detail/stored_values.h"
#include "records/detail/write_scope.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

// read_year takes the columns by position, so both must change together. The trailing space lets
// `current` append its WHERE directly.
const std::string SELECT =
    "SELECT y.id, y.name, y.starts_on, y.ends_on, y.is_active FROM grades_schoolyear y ";
// The id settles equal start dates, so the first row, which `current` relies on, is always the
// same one.
const std::string ORDER = " ORDER BY y.starts_on DESC, y.id";

SchoolYear read_year(RowReader& row) {
    SchoolYear year;
    year.id = row.int64();
    year.name = row.text();
    year.starts_on = row.date();
    year.ends_on = row.date();
    year.is_active = row.boolean();
    return year;
}

detail::RecordQueries<SchoolYear> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "y.id", read_year};
}

}  // namespace

std::optional<SchoolYear> SchoolYearRepository::find(std::int64_t id) {
    return queries(m_db).find(id);
}

SchoolYear SchoolYearRepository::get(std::int64_t id) {
    return queries(m_db).get(id);
}

std::vector<SchoolYear> SchoolYearRepository::list() {
    return queries(m_db).list();
}

std::optional<SchoolYear> SchoolYearRepository::current() {
    if (auto active =
            detail::query_row(m_db, SELECT + "WHERE y.is_active = TRUE" + ORDER, read_year)) {
        return active;
    }
    return detail::query_row(m_db, SELECT + ORDER, read_year);
}

namespace {

auto stored_columns(const SchoolYear& year) {
    using detail::column;
    return std::tuple{column("name", year.name), column("starts_on", year.starts_on),
                      column("ends_on", year.ends_on), column("is_active", year.is_active)};
}

}  // namespace

void SchoolYearRepository::save(SchoolYear& year) {
    detail::WriteScope scope(m_db);
    if (year.id == 0) {
        insert(year);
    } else {
        detail::update_record(m_db, "grades_schoolyear", year, stored_columns(year));
    }
    // Has to follow the insert, which sets the id. With the id still 0, `id <> ?` would match the
    // new row too and switch it off again.
    deactivate_others(year);
    scope.commit();
}

void SchoolYearRepository::insert(SchoolYear& year) {
    detail::insert_record(m_db, "grades_schoolyear", year, stored_columns(year));
}

void SchoolYearRepository::deactivate_others(const SchoolYear& year) {
    if (!year.is_active)
        return;
    detail::execute(m_db,
                    "UPDATE grades_schoolyear SET is_active = FALSE WHERE is_active = TRUE AND id <> ?",
                    year.id);
}

void SchoolYearRepository::remove(std::int64_t id) {
    detail::WriteScope scope(m_db);
    // Throws for an unknown id before anything is counted or deleted, and supplies the name for
    // the message.
    SchoolYear year = get(id);
    // ?1 stands in both subqueries, so the id is bound once. Two classes and five subjects give 7,
    // and the delete is refused.
    auto dependants = detail::query_int64(
        m_db,
        "SELECT (SELECT COUNT(*) FROM grades_schoolclass WHERE school_year_id = ?1) + "
        "(SELECT COUNT(*) FROM grades_classgroup WHERE school_year_id = ?1)",
        id);
    if (dependants > 0) {
        throw DeleteRefused("Das Schuljahr „" + year.name +
                            "“ kann nicht gelöscht werden, solange ihm noch Klassen oder Fächer "
                            "zugeordnet sind.");
    }
    detail::execute(m_db, "DELETE FROM grades_schoolyear WHERE id = ?", id);
    scope.commit();
}

}  // namespace pennrix::records
