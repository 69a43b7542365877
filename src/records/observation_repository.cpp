#include "records/observation_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/lookup.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_columns.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

// read_observation takes these columns by position, so a column added, dropped or moved here needs
// the same change there.
const std::string SELECT =
    "SELECT o.id, o.student_id, o.class_group_id, o.date, o.text, o.created_at "
    "FROM grades_studentobservation o ";
// Two observations of the same date, written at 9:00 and 10:00, come out with the 10:00 one first;
// the id settles equal instants, so the order stays the same from call to call.
const std::string ORDER = " ORDER BY o.date DESC, o.created_at DESC, o.id DESC";

StudentObservation read_observation(RowReader& row) {
    StudentObservation observation;
    observation.id = row.int64();
    observation.student_id = row.int64();
    // The one column here that may be NULL: an observation can exist without a class group, and
    // such a row never matches list_by_class_group.
    observation.class_group_id = row.optional_int64();
    observation.date = row.date();
    observation.text = row.text();
    observation.created_at = row.timestamp();
    return observation;
}

detail::RecordQueries<StudentObservation> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "o.id", read_observation};
}

}  // namespace

std::optional<StudentObservation> ObservationRepository::find(std::int64_t id) {
    return queries(m_db).find(id);
}

StudentObservation ObservationRepository::get(std::int64_t id) {
    return queries(m_db).get(id);
}

std::vector<StudentObservation> ObservationRepository::list() {
    return queries(m_db).list();
}

std::vector<StudentObservation> ObservationRepository::list_by_student(std::int64_t student_id) {
    // The condition names the column through the alias o that SELECT gives the table; the id is
    // bound to the placeholder, not written into the SQL.
    return queries(m_db).list_where("o.student_id = ?", student_id);
}

std::vector<StudentObservation> ObservationRepository::list_by_class_group(
    std::int64_t class_group_id) {
    return queries(m_db).list_where("o.class_group_id = ?", class_group_id);
}

namespace {

// The stored columns beside their values; created_at is written once, by the insert.
auto stored_columns(const StudentObservation& observation) {
    using detail::column;
    return std::tuple{column("date", observation.date), column("text", observation.text),
                      column("class_group_id", observation.class_group_id),
                      column("student_id", observation.student_id)};
}

}  // namespace

void ObservationRepository::save(StudentObservation& observation) {
    if (observation.id == 0)
        return insert(observation);
    // A created_at altered in memory is not written back, because stored_columns leaves it out.
    detail::update_record(m_db, "grades_studentobservation", observation,
                          stored_columns(observation));
}

void ObservationRepository::insert(StudentObservation& observation) {
    // Must come before the columns are built, since they take the value from the record. It
    // overwrites whatever the caller had set there.
    observation.created_at = core::Timestamp::now();
    detail::insert_record(
        m_db, "grades_studentobservation", observation,
        std::tuple_cat(stored_columns(observation),
                       std::tuple{detail::column("created_at", observation.created_at)}));
}

void ObservationRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_studentobservation", StudentObservation::info().label, id);
}

}  // namespace pennrix::records
