#include "records/detail/stored_values.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <stdexcept>

#include "core/log.h"

namespace pennrix::records::detail {

void bind_value(PreparedStatement& statement, int index, std::int64_t value) {
    statement.bind(index, value);
}
void bind_value(PreparedStatement& statement, int index, bool value) {
    statement.bind(index, static_cast<std::int64_t>(value ? 1 : 0));
}
void bind_value(PreparedStatement& statement, int index, const std::string& value) {
    statement.bind(index, std::string_view(value));
}
void bind_value(PreparedStatement& statement, int index, const char* value) {
    statement.bind(index, std::string_view(value));
}
void bind_value(PreparedStatement& statement, int index, const core::Decimal& value) {
    statement.bind(index, std::string_view(value.str()));
}
void bind_value(PreparedStatement& statement, int index, const core::Date& value) {
    statement.bind(index, std::string_view(value.iso()));
}
void bind_value(PreparedStatement& statement, int index, const core::Timestamp& value) {
    statement.bind(index, std::string_view(value.stored()));
}
void bind_value(PreparedStatement& statement, int index, Term value) {
    statement.bind(index, static_cast<std::int64_t>(term_number(value)));
}
void bind_value(PreparedStatement& statement, int index, EntryType value) {
    statement.bind(index, entry_type_value(value));
}
void bind_value(PreparedStatement& statement, int index, std::nullopt_t) {
    statement.bind_null(index);
}

namespace {

std::string describe(const db::Statement& statement, int index, const char* kind) {
    return fmt::format("unlesbarer Wert ({}) in Spalte {}: '{}'", kind,
                       statement.column_name(index), statement.text(index));
}

[[noreturn]] void unreadable(const db::Statement& statement, int index, const char* kind) {
    throw UnreadableValue(describe(statement, index, kind));
}

}  // namespace

bool RowReader::next_is_null() const {
    return m_statement.is_null(m_index);
}

std::int64_t RowReader::int64() {
    return m_statement.int64(m_index++);
}

std::optional<std::int64_t> RowReader::optional_int64() {
    if (next_is_null()) {
        ++m_index;
        return std::nullopt;
    }
    return int64();
}

bool RowReader::boolean() {
    return int64() != 0;
}

std::string RowReader::text() {
    return std::string(m_statement.text(m_index++));
}

void RowReader::text_into(std::string& into) {
    into.assign(m_statement.text(m_index++));
}

namespace {

// Scale factors for the places of the stored fields, as whole numbers and as reals.
constexpr std::int64_t SCALES[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
constexpr int MAX_SCALED_PLACES = static_cast<int>(std::size(SCALES)) - 1;
// Below this many units of the last place, a scaled value is exact as an integer and as a real.
constexpr std::int64_t SCALED_LIMIT = 1'000'000'000'000;

// A whole number with `places` zero digits appended, without going through rounding.
ReadDecimal decimal_from_integer(std::int64_t whole, int places) {
    if (places < 0 || places > MAX_SCALED_PLACES || whole <= -SCALED_LIMIT || whole >= SCALED_LIMIT)
        return {};
    return ReadDecimal::scaled(whole * SCALES[places], places);
}

// A real stored for decimal text ("12.50" is kept as 12.5 by the column's numeric affinity) lies
// next to a value with `places` digits; that value is taken directly when it is close enough for
// SQLite's 15-digit text of the real to round to the same digits (within a millionth of the last
// place, below 10^12 units of it). Anything else goes the way of the text.
ReadDecimal decimal_from_real(double real, int places) {
    if (places < 0 || places > MAX_SCALED_PLACES)
        return {};
    const double scaled = real * static_cast<double>(SCALES[places]);
    if (!(std::fabs(scaled) < static_cast<double>(SCALED_LIMIT)))
        return {};
    const double whole = std::nearbyint(scaled);
    if (std::fabs(scaled - whole) > 1e-6)
        return {};
    return ReadDecimal::scaled(static_cast<std::int64_t>(whole), places);
}

// The stored value with exactly `places` digits, rounded half up. A whole number is taken as it
// is (most stored grades, weights and percentages are whole); anything else reaches Decimal as
// SQLite's text of it, read in place.
ReadDecimal stored_decimal(const db::Statement& statement, int index, db::ValueKind kind,
                           int places) {
    if (kind == db::ValueKind::integer) {
        const std::int64_t whole = statement.int64(index);
        if (ReadDecimal value = decimal_from_integer(whole, places); value.has_value())
            return value;
        return ReadDecimal(core::Decimal(whole).quantize(places, core::Rounding::HalfUp));
    }
    if (kind == db::ValueKind::null)
        return {};
    if (kind == db::ValueKind::real) {
        if (ReadDecimal value = decimal_from_real(statement.real(index), places); value.has_value())
            return value;
    }
    auto value = core::Decimal::parse(statement.text(index));
    if (!value)
        return {};
    return ReadDecimal(value->quantize(places, core::Rounding::HalfUp));
}

}  // namespace

ReadDecimal ReadDecimal::scaled(std::int64_t coefficient, int places) {
    ReadDecimal read;
    read.m_coefficient = coefficient;
    read.m_places = places;
    return read;
}

ReadDecimal::ReadDecimal(core::Decimal value)
    : m_places(OTHER), m_other(std::make_unique<core::Decimal>(std::move(value))) {}

std::optional<core::Decimal> ReadDecimal::decimal() const {
    if (m_places == NONE)
        return std::nullopt;
    if (m_places == OTHER)
        return *m_other;
    return core::Decimal::scaled(m_coefficient, m_places);
}

core::Decimal RowReader::decimal(int places) {
    const int index = m_index++;
    auto value = stored_decimal(m_statement, index, m_statement.kind(index), places).decimal();
    if (!value)
        unreadable(m_statement, index, "Dezimalzahl");
    return *std::move(value);
}

std::optional<core::Decimal> RowReader::optional_decimal(int places) {
    return optional_read_decimal(places).decimal();
}

ReadDecimal RowReader::optional_read_decimal(int places) {
    const int index = m_index++;
    const db::ValueKind kind = m_statement.kind(index);
    if (kind == db::ValueKind::null)
        return {};
    ReadDecimal value = stored_decimal(m_statement, index, kind, places);
    if (!value.has_value()) {
        core::logger().warning(describe(m_statement, index, "Dezimalzahl") +
                               " wird als leer gelesen");
    }
    return value;
}

core::Date RowReader::date() {
    const int index = m_index++;
    auto value = core::Date::parse_iso(m_statement.text(index));
    if (!value)
        unreadable(m_statement, index, "Datum");
    return *value;
}

core::Timestamp RowReader::timestamp() {
    const int index = m_index++;
    std::string_view stored = m_statement.text(index);
    // A server column with its time zone gives UTC times with their offset, "+00".
    if (stored.ends_with("+00"))
        stored.remove_suffix(3);
    auto value = core::Timestamp::parse_stored(stored);
    if (!value)
        unreadable(m_statement, index, "Zeitpunkt");
    return *value;
}

Term RowReader::term() {
    const int index = m_index++;
    auto value = term_from_number(m_statement.int64(index));
    if (!value)
        unreadable(m_statement, index, "Halbjahr");
    return *value;
}

EntryType RowReader::entry_type() {
    const int index = m_index++;
    auto value = entry_type_from_value(m_statement.text(index));
    if (!value)
        unreadable(m_statement, index, "Eingabeart");
    return *value;
}

void warn_rows_left_out(std::size_t count, const std::string& first_reason) {
    core::logger().warning(fmt::format("{} Zeile(n) mit unlesbaren Werten übergangen, zuerst: {}",
                                       count, first_reason));
}

}  // namespace pennrix::records::detail
