// A stored record's fields by name, each with its column's description: for code that treats
// every field alike (the change history's display texts).
#pragma once

#include <cstddef>
#include <string_view>
#include <tuple>
#include <utility>

#include "records/detail/record_members.h"

namespace pennrix::records {

// Calls `visit(column, value)` with the named field (its name in code, "school_year" for the
// reference school_year_id) and gives true; false when the record has no such field.
template <class Record, class Visit>
bool visit_field(const Record& record, std::string_view field, Visit&& visit) {
    const auto& layout = detail::RecordLayout<Record>::get();
    const auto& fields = detail::RecordMembers<Record>::FIELDS;
    bool found = false;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((!found && layout.column(I).field_name() == field
              ? (found = true, visit(layout.column(I), record.*std::get<I>(fields).member))
              : void()),
         ...);
    }
    (std::make_index_sequence<std::tuple_size_v<std::decay_t<decltype(fields)>>>{});
    return found;
}

}  // namespace pennrix::records
