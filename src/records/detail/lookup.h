// Internal: the not-found convention shared by all repositories.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace pennrix::records::detail {

// `find` gives an optional; `get` gives the record or throws core::NotFound naming the record.
[[noreturn]] inline void throw_not_found(std::string_view label, std::int64_t id) {
    throw core::NotFound(std::string(label) + " " + std::to_string(id) + " nicht gefunden");
}

template <class Record>
Record found_or_throw(std::optional<Record> record, std::string_view label, std::int64_t id) {
    if (!record)
        throw_not_found(label, id);
    return std::move(*record);
}

// An update that changed no row means the record was deleted meanwhile.
inline void require_changed(int changed_rows, std::string_view label, std::int64_t id) {
    if (changed_rows == 0)
        throw_not_found(label, id);
}

// Ids are 0 until a record is saved; binding 0 as NULL lets the database assign the next id,
// while a record that carries an id (an import) keeps it.
inline std::optional<std::int64_t> id_or_null(std::int64_t id) {
    if (id == 0)
        return std::nullopt;
    return id;
}

}  // namespace pennrix::records::detail
