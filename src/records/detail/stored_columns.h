// Internal: a record's stored columns named beside their values, once for its INSERT and UPDATE.
// A value bound to the wrong column would have to be written beside the wrong name.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "records/detail/lookup.h"
#include "records/detail/stored_values.h"

namespace pennrix::records::detail {

template <class Value>
struct StoredColumn {
    const char* name;  // a fixed column name of the calling code, never input
    const Value& value;
};

template <class Value>
StoredColumn<Value> column(const char* name, const Value& value) {
    return {name, value};
}

// "INSERT INTO <table> (id, a, b) VALUES (?, ?, ?) RETURNING id" with every column's value
// bound; the id column is left out while the record has none, so the database assigns one. Gives
// the id the row was stored under.
template <class... Values>
std::int64_t insert_row(db::Connection& db, const char* table, std::int64_t id,
                        const std::tuple<StoredColumn<Values>...>& columns) {
    std::string names = id != 0 ? "id" : "";
    std::string marks = id != 0 ? "?" : "";
    std::apply(
        [&](const auto&... each) {
            ((names += std::string(names.empty() ? "" : ", ") + each.name,
              marks += marks.empty() ? "?" : ", ?"),
             ...);
        },
        columns);
    PreparedStatement statement(db, std::string("INSERT INTO ") + table + " (" + names +
                                        ") VALUES (" + marks + ") RETURNING id");
    int index = 0;
    if (id != 0)
        bind_value(statement, ++index, id);
    std::apply([&](const auto&... each) { (bind_value(statement, ++index, each.value), ...); },
               columns);
    if (!statement.step())
        throw db::DatabaseError(std::string("Kein Datensatz in ") + table + " gespeichert");
    const std::int64_t stored_id = RowReader(statement).int64();
    if (id != 0)
        db::keep_new_ids_above_stored(db, table);
    return stored_id;
}

// "UPDATE <table> SET a = ?, b = ? WHERE id = ?"; the number of rows changed (0 when the record
// is gone).
template <class... Values>
int update_row(db::Connection& db, const char* table, std::int64_t id,
               const std::tuple<StoredColumn<Values>...>& columns) {
    std::string assignments;
    std::apply(
        [&](const auto&... each) {
            ((assignments += (assignments.empty() ? "" : ", ") + std::string(each.name) + " = ?"),
             ...);
        },
        columns);
    PreparedStatement statement(
        db, std::string("UPDATE ") + table + " SET " + assignments + " WHERE id = ?");
    int index = 0;
    std::apply([&](const auto&... each) { (bind_value(statement, ++index, each.value), ...); },
               columns);
    bind_value(statement, ++index, id);
    return statement.exec();
}

// Stores a new record (or an imported one with its id) and gives it the id it was stored under.
template <class Record, class... Values>
void insert_record(db::Connection& db, const char* table, Record& record,
                   const std::tuple<StoredColumn<Values>...>& columns) {
    record.id = insert_row(db, table, record.id, columns);
}

// Stores a changed record; core::NotFound naming it when it was deleted meanwhile.
template <class Record, class... Values>
void update_record(db::Connection& db, const char* table, const Record& record,
                   const std::tuple<StoredColumn<Values>...>& columns) {
    require_changed(update_row(db, table, record.id, columns), Record::info().label, record.id);
}

}  // namespace pennrix::records::detail
