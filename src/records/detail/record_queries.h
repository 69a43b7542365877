// Internal: the lookups every repository runs around its own SELECT, ORDER and row reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/detail/lookup.h"
#include "records/detail/stored_values.h"

namespace pennrix::records::detail {

// `select` ends with a space after its FROM and joins, so that a filter can follow it; `order`
// starts with one. Filters are fixed texts of the calling code with `?` for every value; the
// values are always bound, never written into the SQL.
template <class Record>
class RecordQueries {
  public:
    using Read = Record (*)(RowReader&);

    RecordQueries(db::Connection& db, std::string_view select, std::string_view order,
                  std::string_view id_column, Read read)
        : m_db(db), m_select(select), m_order(order), m_id_column(id_column), m_read(read) {}

    std::optional<Record> find(std::int64_t id) const {
        return find_where(std::string(m_id_column) + " = ?", id);
    }

    // The record, or core::NotFound naming it.
    Record get(std::int64_t id) const { return found_or_throw(find(id), Record::info().label, id); }

    std::vector<Record> list() const {
        return query_rows(m_db, std::string(m_select) + std::string(m_order), m_read);
    }

    template <class... Values>
    std::vector<Record> list_where(std::string_view filter, const Values&... values) const {
        return query_rows(m_db, where(filter) + std::string(m_order), m_read, values...);
    }

    // The first match in no particular order: meant for filters that match one row at most.
    template <class... Values>
    std::optional<Record> find_where(std::string_view filter, const Values&... values) const {
        return query_row(m_db, where(filter), m_read, values...);
    }

  private:
    std::string where(std::string_view filter) const {
        return std::string(m_select) + "WHERE " + std::string(filter);
    }

    db::Connection& m_db;
    std::string_view m_select;
    std::string_view m_order;
    std::string_view m_id_column;
    Read m_read;
};

}  // namespace pennrix::records::detail
