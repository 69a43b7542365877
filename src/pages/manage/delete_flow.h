// The generic deletion page: a confirmation listing what goes with the record, then a snapshot of
// the database, the deletion entry and the deletion in one transaction.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/response.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::web {
class RequestContext;
}

namespace pennrix::pages::manage {

struct DeletePage {
    std::string_view object_type;  // names the snapshot "vor-loeschen-<object type>"
    std::string title;
    std::string back_url;
    std::string target_url;  // after deleting
    std::vector<std::string> consequences;
    std::string context;                 // shown and written to the deletion entry
    std::optional<std::string> blocked;  // the reason the record cannot go yet
    std::string hint;
    std::string text_form;  // the record's text form, for the success message
    // Writes the deletion entry with the given details and deletes the record with everything
    // that depends on it; runs inside the flow's transaction.
    std::function<void(db::Connection&, std::string_view details)> log_and_remove;
};

// GET (or any request that is not a POST) and a blocked POST show "grades/confirm_delete.html";
// a POST deletes and redirects to the target. In local mode a snapshot is taken first: when it
// cannot be written, nothing is deleted or logged and the page says so.
web::Response delete_view(web::RequestContext& context, const DeletePage& page);

}  // namespace pennrix::pages::manage
