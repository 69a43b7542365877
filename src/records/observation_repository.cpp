#include "records/observation_repository.h"

#include "records/detail/cascade.h"
#include "records/detail/lookup.h"
#include "records/detail/record_members.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

const std::string SELECT = detail::select_from<StudentObservation>("o");
const std::string ORDER = " ORDER BY o.date DESC, o.created_at DESC, o.id DESC";

detail::RecordQueries<StudentObservation> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "o.id", detail::read_record<StudentObservation>};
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
    return queries(m_db).list_where("o.student_id = ?", student_id);
}

std::vector<StudentObservation> ObservationRepository::list_by_class_group(
    std::int64_t class_group_id) {
    return queries(m_db).list_where("o.class_group_id = ?", class_group_id);
}

void ObservationRepository::save(StudentObservation& observation) {
    if (observation.id == 0)
        return insert(observation);
    detail::update_record(m_db, observation);
}

void ObservationRepository::insert(StudentObservation& observation) {
    observation.created_at = core::Timestamp::now();
    detail::insert_record(m_db, observation);
}

void ObservationRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_studentobservation", StudentObservation::info().label, id);
}

}  // namespace pennrix::records
