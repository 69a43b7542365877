// Internal: the find-or-create step shared by results, final grades and subject notes.
#pragma once

#include <string>

#include "records/detail/lookup.h"
#include "records/detail/stored_values.h"
#include "records/detail/write_scope.h"
#include "records/found_or_created.h"

namespace pennrix::records::detail {

// Runs `insert` (an INSERT ... ON CONFLICT DO NOTHING on the pair's uniqueness rule) and then
// reads the pair's row with `find`. When two requests create the same row at once, the second
// one's insert does nothing and it reads the first one's row instead of failing.
template <class Record, class Find, class... Values>
FoundOrCreated<Record> insert_or_find(db::Connection& db, const std::string& insert, Find find,
                                      const Values&... values) {
    WriteScope scope(db);
    const int inserted = execute(db, insert, values...);
    Record row = found_or_throw(find(), Record::info().label, 0);
    scope.commit();
    return {std::move(row), inserted > 0};
}

}  // namespace pennrix::records::detail
