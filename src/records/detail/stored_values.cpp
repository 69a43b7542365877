#include "records/detail/stored_values.h"

#include <stdexcept>

namespace pennrix::records::detail {

void bind_value(SQLite::Statement& statement, int index, std::int64_t value) {
    statement.bind(index, value);
}
void bind_value(SQLite::Statement& statement, int index, bool value) {
    statement.bind(index, static_cast<std::int64_t>(value ? 1 : 0));
}
void bind_value(SQLite::Statement& statement, int index, const std::string& value) {
    statement.bind(index, value);
}
void bind_value(SQLite::Statement& statement, int index, const char* value) {
    statement.bind(index, std::string(value));
}
void bind_value(SQLite::Statement& statement, int index, const core::Decimal& value) {
    statement.bind(index, value.str());
}
void bind_value(SQLite::Statement& statement, int index, const core::Date& value) {
    statement.bind(index, value.iso());
}
void bind_value(SQLite::Statement& statement, int index, const core::Timestamp& value) {
    statement.bind(index, value.stored());
}
void bind_value(SQLite::Statement& statement, int index, Term value) {
    statement.bind(index, static_cast<std::int64_t>(term_number(value)));
}
void bind_value(SQLite::Statement& statement, int index, EntryType value) {
    statement.bind(index, std::string(entry_type_value(value)));
}
void bind_value(SQLite::Statement& statement, int index, std::nullopt_t) {
    statement.bind(index);
}

namespace {

[[noreturn]] void unreadable(const SQLite::Column& column, const char* kind) {
    throw std::runtime_error(std::string("unreadable ") + kind + " in column " + column.getName() +
                             ": '" + column.getString() + "'");
}

}  // namespace

SQLite::Column RowReader::next() {
    return m_statement.getColumn(m_index++);
}

std::int64_t RowReader::int64() {
    return next().getInt64();
}

std::optional<std::int64_t> RowReader::optional_int64() {
    SQLite::Column column = next();
    if (column.isNull())
        return std::nullopt;
    return column.getInt64();
}

bool RowReader::boolean() {
    return next().getInt64() != 0;
}

std::string RowReader::text() {
    return next().getString();
}

core::Decimal RowReader::decimal(int places) {
    auto value = optional_decimal(places);
    if (!value)
        unreadable(m_statement.getColumn(m_index - 1), "decimal");
    return *value;
}

std::optional<core::Decimal> RowReader::optional_decimal(int places) {
    SQLite::Column column = next();
    if (column.isNull())
        return std::nullopt;
    // SQLite renders an integer as "90" and a real as "12.5" (shortest round-trip digits), so
    // the value reaches Decimal as text and never passes through a double here.
    auto value = core::Decimal::parse(column.getString());
    if (!value)
        unreadable(column, "decimal");
    return value->quantize(places, core::Rounding::HalfUp);
}

core::Date RowReader::date() {
    SQLite::Column column = next();
    auto value = core::Date::parse_iso(column.getString());
    if (!value)
        unreadable(column, "date");
    return *value;
}

core::Timestamp RowReader::timestamp() {
    SQLite::Column column = next();
    auto value = core::Timestamp::parse_stored(column.getString());
    if (!value)
        unreadable(column, "timestamp");
    return *value;
}

Term RowReader::term() {
    SQLite::Column column = next();
    auto value = term_from_number(column.getInt64());
    if (!value)
        unreadable(column, "term");
    return *value;
}

EntryType RowReader::entry_type() {
    SQLite::Column column = next();
    auto value = entry_type_from_value(column.getString());
    if (!value)
        unreadable(column, "entry type");
    return *value;
}

}  // namespace pennrix::records::detail
