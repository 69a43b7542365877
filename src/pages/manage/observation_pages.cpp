// Deleting an observation about a student.
#include "core/text.h"
#include "db/connection.h"
#include "pages/manage/manage_links.h"
#include "pages/manage/manage_pages.h"
#include "records/observation_repository.h"
#include "records/student_repository.h"
#include "services/history/change_logging.h"
#include "services/history/field_display.h"
#include "web/context.h"
#include "web/flash.h"

namespace pennrix::pages::manage {

namespace {

// Deletion entries of observations keep the start of the text.
constexpr std::size_t OBSERVATION_DETAILS_LENGTH = 500;

}  // namespace

// No confirmation page and no snapshot: a POST deletes, every request returns
// to the student.
web::Response observation_delete(web::RequestContext& context) {
    auto& db = context.db();
    auto observation = records::ObservationRepository(db).get(context.int_param("observation_id"));
    auto student = records::StudentRepository(db).get(observation.student_id);
    auto detail = student_url(context, student);
    if (context.request().method != "POST")
        return web::Response::redirect(detail);
    db::Transaction transaction(db);
    services::log_deletion(db, observation, services::OBJECT_OBSERVATION,
                           services::change_context(db, student),
                           core::first_characters(observation.text, OBSERVATION_DETAILS_LENGTH));
    records::ObservationRepository(db).remove(observation.id);
    transaction.commit();
    context.messages().success("Beobachtung wurde gelöscht.");
    return web::Response::redirect(detail);
}

}  // namespace pennrix::pages::manage
