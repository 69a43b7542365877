#include "records/table_rows.h"

#include "db/connection.h"
#include "db/record_tables.h"

#include <stdexcept>

#include "core/text.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

namespace {

// A statement binds rows times columns values, 10000 for a table of 20 columns, and that product
// must stay below SQLite's limit on parameters.
constexpr std::size_t BATCH_SIZE = 500;

std::string sql_name(std::string_view name) {
    return core::double_quoted(name);
}

std::string column_list(const TableLayout& layout) {
    std::string list;
    for (const auto& column : layout.columns) {
        list += (list.empty() ? "" : ", ") + sql_name(column.name);
    }
    return list;
}

CellValue read_cell(detail::RowReader& reader, const ColumnLayout& layout) {
    if (reader.next_is_null()) {
        // Each read moves on by one column; without this one the next cell would get the NULL and
        // all later ones would shift.
        reader.optional_int64();  // step over the NULL
        return std::monostate{};
    }
    switch (layout.kind) {
        case ColumnKind::INTEGER:
            return reader.int64();
        case ColumnKind::BOOLEAN:
            return reader.boolean();
        case ColumnKind::TEXT:
            return reader.text();
        case ColumnKind::DECIMAL:
            return reader.decimal(layout.places);
        case ColumnKind::DATE:
            return reader.date();
        case ColumnKind::TIMESTAMP:
            return reader.timestamp();
    }
    throw std::logic_error("unknown column kind");
}

void bind_cell(detail::PreparedStatement& statement, int index, const CellValue& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                detail::bind_value(statement, index, std::nullopt);
            else
                detail::bind_value(statement, index, v);
        },
        value);
}

// For two columns and three rows the values part is (?, ?), (?, ?), (?, ?).
std::string insert_statement(const TableLayout& layout, std::size_t row_count) {
    std::string one_row = "(";
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
        one_row += i == 0 ? "?" : ", ?";
    }
    one_row += ")";
    std::string sql =
        "INSERT INTO " + sql_name(layout.table) + " (" + column_list(layout) + ") VALUES ";
    for (std::size_t i = 0; i < row_count; ++i) {
        sql += (i == 0 ? "" : ", ") + one_row;
    }
    return sql;
}

void insert_batch(detail::PreparedStatement& statement, const TableLayout& layout,
                  const std::vector<TableRow>& rows, std::size_t first, std::size_t count) {
    // Placeholders count from 1 through the whole batch: with three columns the second row starts
    // at 4.
    int index = 0;
    for (std::size_t r = first; r < first + count; ++r) {
        // A row of the wrong width would push the values of all following rows into the wrong
        // columns.
        if (rows[r].size() != layout.columns.size())
            throw std::logic_error("row width differs from its table layout");
        for (const auto& value : rows[r]) {
            bind_cell(statement, ++index, value);
        }
    }
    statement.exec();
    // SQLite refuses new bindings on a statement that has run until it is reset, and the next
    // batch uses the same one.
    statement.reset();
    statement.clear_bindings();
}

}  // namespace

void read_table_rows(db::Connection& db, const TableLayout& layout,
                     const std::function<void(TableRow&)>& visit) {
    TableRow row(layout.columns.size());
    read_stored_rows(db, layout, [&](const db::Statement& stored) {
        detail::RowReader reader(stored);
        for (std::size_t i = 0; i < layout.columns.size(); ++i)
            row[i] = read_cell(reader, layout.columns[i]);
        visit(row);
    });
}

void read_stored_rows(db::Connection& db, const TableLayout& layout,
                      const std::function<void(const db::Statement&)>& visit) {
    detail::PreparedStatement query(db, "SELECT " + column_list(layout) + " FROM " +
                                            sql_name(layout.table) + " ORDER BY \"id\"");
    while (query.step())
        visit(query.statement());
}

CellValue read_cell(const db::Statement& row, int index, const ColumnLayout& column) {
    detail::RowReader reader(row, index);
    return read_cell(reader, column);
}

void insert_table_rows(db::Connection& db, const TableLayout& layout,
                       const std::vector<TableRow>& rows) {
    std::size_t full_batches = rows.size() / BATCH_SIZE;
    if (full_batches > 0) {
        detail::PreparedStatement statement(db, insert_statement(layout, BATCH_SIZE));
        for (std::size_t b = 0; b < full_batches; ++b) {
            insert_batch(statement, layout, rows, b * BATCH_SIZE, BATCH_SIZE);
        }
    }
    std::size_t rest = rows.size() % BATCH_SIZE;
    if (rest > 0) {
        detail::PreparedStatement statement(db, insert_statement(layout, rest));
        insert_batch(statement, layout, rows, full_batches * BATCH_SIZE, rest);
    }
    if (!rows.empty())
        db::keep_new_ids_above_stored(db, layout.table);
}

std::optional<std::string> first_broken_reference(db::Connection& db) {
    // Every described reference column is looked at, the same way on both engines (the server
    // has no list of broken references of its own).
    for (const auto& table : db::initial_record_tables()) {
        for (const auto& column : table.columns) {
            if (column.kind != db::ColumnKind::reference)
                continue;
            // Names come from the descriptions, never from data.
            const std::string name = sql_name(column.name);
            auto broken = db.prepare(
                "SELECT t.id, t." + name + " FROM " + sql_name(table.name) + " t WHERE t." + name +
                " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " + sql_name(column.references) +
                " p WHERE p.id = t." + name + ") ORDER BY t.id LIMIT 1");
            if (broken->step()) {
                return std::string(table.name) + " " + std::to_string(broken->int64(0)) + ": " +
                       std::string(column.name) + " " + std::string(broken->text(1)) + " -> " +
                       std::string(column.references) + " fehlt";
            }
        }
    }
    return std::nullopt;
}

}  // namespace pennrix::records
