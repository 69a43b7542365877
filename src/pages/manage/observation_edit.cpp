// Editing an observation about a student.
#include "pages/manage/edit_flow.h"
#include "pages/manage/manage_links.h"
#include "pages/manage/manage_pages.h"
#include "pages/students/student_forms.h"
#include "records/class_group_repository.h"
#include "records/observation_repository.h"
#include "records/student_repository.h"
#include "services/history/field_display.h"

namespace pennrix::pages::manage {

web::Response observation_update(web::RequestContext& context) {
    auto& db = context.db();
    auto observation = records::ObservationRepository(db).get(context.int_param("observation_id"));
    auto student = records::StudentRepository(db).get(observation.student_id);
    std::vector<records::ClassGroup> subjects;
    if (student.school_class_id)  // in subject order
        subjects = records::ClassGroupRepository(db).list_by_class(*student.school_class_id);
    auto form = observation_form(subjects);
    form.field("date").initial(observation.date.iso());
    form.field("class_group")
        .initial(observation.class_group_id ? std::to_string(*observation.class_group_id) : "");
    form.field("text").initial(observation.text);
    auto detail = student_url(context, student);
    EditPage<records::StudentObservation> page;
    page.record = observation;
    page.form = std::move(form);
    page.tracked_fields = services::OBSERVATION_FIELDS;
    page.object_type = services::OBJECT_OBSERVATION;
    page.title = "Beobachtung bearbeiten: " + student.first_name + " " + student.last_name;
    page.context = services::change_context(db, student);
    page.back_url = detail;
    page.target = [detail](const records::StudentObservation&) { return detail; };
    page.save = [](db::Connection& db, const web::Form& form, records::StudentObservation& record) {
        record.date = *form.date("date");
        record.class_group_id = chosen_subject(form);
        record.text = form.text("text");
        records::ObservationRepository(db).save(record);
    };
    return edit_view(context, page);
}

}  // namespace pennrix::pages::manage
