// The generic edit page: the record's form with its change history; a valid POST saves the
// record, runs the after-save step and logs the changed fields, all in one transaction.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "services/history/change_logging.h"
#include "web/context.h"
#include "web/flash.h"
#include "web/form.h"

namespace pennrix::pages::manage {

template <class Record>
struct EditPage {
    Record record;  // as stored
    web::Form form;
    services::FieldList tracked_fields;
    std::string_view object_type;
    std::string title;
    std::string context;  // shown under the title and written to the history entries
    std::string back_url;
    std::function<std::string(const Record&)> target;  // after saving
    std::optional<std::string> delete_url;
    bool has_files = false;
    // Checks beyond the fields' own rules (uniqueness, locks), adding errors to the form; runs on
    // a POST after the fields were cleaned. Nothing: the fields' rules are all.
    std::function<void(web::Form&, const Record&)> extra_checks;
    // Copies the cleaned values into the record and stores it.
    std::function<void(db::Connection&, const web::Form&, Record&)> save;
    std::function<void(db::Connection&, const Record&)> after_save;
};

// Shows "grades/form.html" with the form, the page's values and the record's history rows.
web::Response render_edit_form(web::RequestContext& context, const web::Form& form,
                               const std::string& title, const std::string& subtitle,
                               const std::string& back_url,
                               const std::optional<std::string>& delete_url, bool has_files,
                               std::string_view object_type, std::int64_t object_id);

// True for a POST that carries form fields or files: only that binds the form.
bool posts_form_data(const web::Request& request);

template <class Record>
web::Response edit_view(web::RequestContext& context, EditPage<Record>& page) {
    auto& db = context.db();
    // Taken from the stored record before the form touches anything.
    auto before = services::change_snapshot(db, page.record, page.tracked_fields);
    if (posts_form_data(context.request())) {
        page.form.bind(context.request());
        bool valid = page.form.is_valid();
        if (valid && page.extra_checks) {
            page.extra_checks(page.form, page.record);
            valid = !page.form.has_errors();
        }
        if (valid) {
            Record saved = page.record;
            db::Transaction transaction(db);
            page.save(db, page.form, saved);
            if (page.after_save)
                page.after_save(db, saved);
            services::log_changes(db, saved, before, page.tracked_fields, page.object_type,
                                  page.context);
            transaction.commit();
            context.messages().success("Änderungen gespeichert.");
            return web::Response::redirect(page.target(saved));
        }
    }
    return render_edit_form(context, page.form, page.title, page.context, page.back_url,
                            page.delete_url, page.has_files, page.object_type, page.record.id);
}

}  // namespace pennrix::pages::manage
