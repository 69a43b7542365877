// The step of a delete page that runs inside its transaction: the deletion entry, then the
// record with everything that hangs on it.
#pragma once

#include "db/connection.h"

#include <functional>
#include <string>
#include <string_view>

#include "services/history/change_logging.h"

namespace pennrix::pages::manage {

template <class Repository, class Record>
std::function<void(db::Connection&, std::string_view)> log_and_remove(const Record& record,
                                                                      std::string_view object_type,
                                                                      std::string context) {
    return [record, object_type, context = std::move(context)](db::Connection& db,
                                                               std::string_view details) {
        services::log_deletion(db, record, object_type, context, details);
        Repository(db).remove(record.id);
    };
}

}  // namespace pennrix::pages::manage
