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

// "INSERT INTO <table> (id, a, b) VALUES (?, ?, ?)" with the record's id (NULL while it has none,
// so the database assigns one) and every column's value bound; the number of rows inserted.
template <class... Values>
int insert_row(SQLite::Database& db, const char* table, std::int64_t id,
               const std::tuple<StoredColumn<Values>...>& columns) {
    std::string names = "id";
    std::string marks = "?";
    std::apply(
        [&](const auto&... each) {
            ((names += std::string(", ") + each.name, marks += ", ?"), ...);
        },
        columns);
    PreparedStatement statement(
        db, std::string("INSERT INTO ") + table + " (" + names + ") VALUES (" + marks + ")");
    bind_value(statement, 1, id_or_null(id));
    int index = 1;
    std::apply([&](const auto&... each) { (bind_value(statement, ++index, each.value), ...); },
               columns);
    return statement.exec();
}

// "UPDATE <table> SET a = ?, b = ? WHERE id = ?"; the number of rows changed (0 when the record
// is gone).
template <class... Values>
int update_row(SQLite::Database& db, const char* table, std::int64_t id,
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
void insert_record(SQLite::Database& db, const char* table, Record& record,
                   const std::tuple<StoredColumn<Values>...>& columns) {
    insert_row(db, table, record.id, columns);
    record.id = db.getLastInsertRowid();
}

// Stores a changed record; core::NotFound naming it when it was deleted meanwhile.
template <class Record, class... Values>
void update_record(SQLite::Database& db, const char* table, const Record& record,
                   const std::tuple<StoredColumn<Values>...>& columns) {
    require_changed(update_row(db, table, record.id, columns), Record::info().label, record.id);
}

}  // namespace pennrix::records::detail
