// Whole tables read and written column by column: the data export archive and its import move
// every record of the grade book this way, ids and time stamps included.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/date_time.h"
#include "core/decimal.h"

namespace pennrix::db {
class Connection;
class Statement;
}  // namespace pennrix::db
namespace pennrix::records {

// How a column's stored value is read back: integers also serve for ids, references, terms and
// small counts; decimals carry `places`.
enum class ColumnKind { INTEGER, BOOLEAN, TEXT, DECIMAL, DATE, TIMESTAMP };

struct ColumnLayout {
    std::string_view name;  // column name, a fixed identifier of the calling code
    ColumnKind kind;
    int places = 0;  // decimals only
};

// A table of the schema with the columns to move, in the caller's order. The names are fixed
// identifiers of the calling code, never data.
struct TableLayout {
    std::string_view table;
    std::vector<ColumnLayout> columns;
};

// One value: nothing (NULL), a whole number, a yes/no, a text, a decimal, a date or a time stamp.
using CellValue = std::variant<std::monostate, std::int64_t, bool, std::string, core::Decimal,
                               core::Date, core::Timestamp>;
using TableRow = std::vector<CellValue>;

// Every row of the table ordered by id, each value in its column's kind (decimals with their
// places). A stored value that cannot be read back throws std::runtime_error.
void read_table_rows(db::Connection& db, const TableLayout& layout,
                     const std::function<void(TableRow&)>& visit);
// The same rows as the statement standing on each (its columns in the layout's order), for a
// caller that writes most values straight from the stored ones; read_cell reads any column as
// read_table_rows does.
void read_stored_rows(db::Connection& db, const TableLayout& layout,
                      const std::function<void(const db::Statement&)>& visit);
CellValue read_cell(const db::Statement& row, int index, const ColumnLayout& column);

// Inserts the rows exactly as they are (ids kept, no save rules), 500 rows per statement. Each
// row holds one value per column of the layout. A refused row (a taken id, a missing required
// value) throws db::DatabaseError; run it inside the caller's transaction.
void insert_table_rows(db::Connection& db, const TableLayout& layout,
                       const std::vector<TableRow>& rows);

// The first stored reference that names no record, described as "<table> <id>: <column> -> <target>
// fehlt"; nothing when every reference holds. Sees the caller's uncommitted changes.
std::optional<std::string> first_broken_reference(db::Connection& db);

}  // namespace pennrix::records
