// Renaming and deleting a subject of a class.
#include <algorithm>

#include "core/text.h"
#include "pages/manage/delete_flow.h"
#include "pages/manage/edit_flow.h"
#include "pages/manage/manage_links.h"
#include "pages/manage/manage_pages.h"
#include "pages/manage/record_deletion.h"
#include "records/class_group_repository.h"
#include "services/deletion/consequences.h"
#include "services/history/field_display.h"

namespace pennrix::pages::manage {

namespace {

// SubjectEditForm: subject name and notes.
web::Form subject_edit_form(const records::ClassGroup& group) {
    // Labels are taken from the record's info rather than written out here.
    const auto& info = records::ClassGroup::info();
    web::Form form;
    form.add_text("subject", std::string(info.field_label("subject")), 80).initial(group.subject);
    form.add_long_text("notes", std::string(info.field_label("notes")))
        .optional()
        .initial(group.notes);
    return form;
}

// No two subjects of a class whose names differ only in the case of A to Z.
void check_unique_subject(db::Connection& db, web::Form& form, const records::ClassGroup& group) {
    if (!group.school_class_id)
        return;
    auto siblings = records::ClassGroupRepository(db).list_by_class(*group.school_class_id);
    std::string wanted = core::ascii_lower(form.text("subject"));
    bool taken =
        std::any_of(siblings.begin(), siblings.end(), [&](const records::ClassGroup& other) {
            return other.id != group.id && core::ascii_lower(other.subject) == wanted;
        });
    if (taken)
        form.add_error("subject", "Dieses Fach gibt es in der Klasse schon.");
}

// "<year> · <class>" of the subject's class; nothing for a subject without class.
std::string own_context(db::Connection& db, const records::ClassGroup& group) {
    return group.school_class_id ? services::change_context(db, group) : std::string();
}

}  // namespace

web::Response subject_update(web::RequestContext& context) {
    auto& db = context.db();
    auto group = records::ClassGroupRepository(db).get(context.int_param("class_group_id"));
    EditPage<records::ClassGroup> page;
    page.record = group;
    page.form = subject_edit_form(group);
    page.tracked_fields = services::SUBJECT_FIELDS;
    page.object_type = services::OBJECT_SUBJECT;
    page.title = "Fach bearbeiten: " + group.subject;
    page.context = own_context(db, group);
    page.back_url = subject_url(context, group);
    page.target = [&context](const records::ClassGroup& saved) {
        return subject_url(context, saved);
    };
    page.delete_url = context.url_for("subject_delete", {{"class_group_id", group.id}});
    page.extra_checks = [&db](web::Form& form, const records::ClassGroup& record) {
        check_unique_subject(db, form, record);
    };
    page.save = [](db::Connection& db, const web::Form& form, records::ClassGroup& record) {
        record.subject = form.text("subject");
        record.notes = form.text("notes");
        records::ClassGroupRepository(db).save(record);
    };
    return edit_view(context, page);
}

web::Response subject_delete(web::RequestContext& context) {
    auto& db = context.db();
    auto group = records::ClassGroupRepository(db).get(context.int_param("class_group_id"));
    // Fetched once while the subject exists, for the page and for the deletion entry.
    std::string place = own_context(db, group);
    DeletePage page;
    page.object_type = services::OBJECT_SUBJECT;
    page.title = "Fach " + group.subject + " löschen";
    page.back_url = context.url_for("subject_update", {{"class_group_id", group.id}});
    // After the deletion the class page is the nearest one left, whereas back_url needs the
    // subject to exist still.
    page.target_url = class_url(context, group.school_class_id);
    page.consequences = services::subject_consequences(db, group.id);
    page.context = place;
    page.text_form = records::text_form(group);
    // The function owns copies of the subject and its place, and it logs the deletion before the
    // row goes.
    page.log_and_remove =
        log_and_remove<records::ClassGroupRepository>(group, services::OBJECT_SUBJECT, place);
    return delete_view(context, page);
}

}  // namespace pennrix::pages::manage
