#include "reports/archive/json_values.h"

#include <algorithm>
#include <charconv>

#include "core/text.h"
#include "db/connection.h"
#include "reports/time_forms.h"

namespace pennrix::reports {

namespace {

using records::CellValue;
using records::ColumnKind;

[[noreturn]] void refuse(const nlohmann::json& json, const records::ColumnLayout& column,
                         std::string_view table_key) {
    // The replace handler keeps dump from throwing on bytes that are not UTF-8, so the caller
    // still gets a ConversionError.
    std::string shown = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (shown.size() > 60)
        shown = shown.substr(0, 60) + "…";
    throw ConversionError("ungültiger Wert für „" + std::string(column.name) + "“ in " +
                          std::string(table_key) + ": " + shown);
}

// The JSON parser stores non-negative numbers as unsigned, so both forms are handled.
// 9223372036854775807 is the largest that passes; one more gives nothing, as does a floating-point
// number, even 3.0.
std::optional<std::int64_t> whole_number(const nlohmann::json& json) {
    if (json.is_number_integer() && !json.is_number_unsigned())
        return json.get<std::int64_t>();
    if (json.is_number_unsigned()) {
        auto value = json.get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(INT64_MAX))
            return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

// An empty result means that the value does not fit the kind. The column's places are not known
// here, so decimals are not brought to them. A decimal may be the number 2 or the string "2.5",
// but the number 2.5 is refused.
std::optional<CellValue> converted(const nlohmann::json& json, ColumnKind kind) {
    switch (kind) {
        case ColumnKind::INTEGER:
            if (auto number = whole_number(json))
                return *number;
            return std::nullopt;
        case ColumnKind::BOOLEAN:
            if (json.is_boolean())
                return json.get<bool>();
            if (auto number = whole_number(json); number && (*number == 0 || *number == 1))
                return *number == 1;
            return std::nullopt;
        case ColumnKind::TEXT:
            if (json.is_string())
                return json.get<std::string>();
            return std::nullopt;
        case ColumnKind::DECIMAL:
            if (auto number = whole_number(json))
                return core::Decimal(*number);
            if (!json.is_string())
                return std::nullopt;
            if (auto value = core::Decimal::parse(json.get_ref<const std::string&>()))
                return *value;
            return std::nullopt;
        case ColumnKind::DATE:
            if (!json.is_string())
                return std::nullopt;
            if (auto value = core::Date::parse_iso(json.get_ref<const std::string&>()))
                return *value;
            return std::nullopt;
        case ColumnKind::TIMESTAMP:
            if (!json.is_string())
                return std::nullopt;
            if (auto value = core::Timestamp::parse_iso8601(json.get_ref<const std::string&>()))
                return *value;
            return std::nullopt;
    }
    return std::nullopt;
}

// Printable ASCII goes out as it is; anything else through the JSON library, which escapes control
// characters and replaces bytes that are not UTF-8.
void append_json_string(std::string& out, std::string_view text) {
    for (char c : text) {
        // Bytes from 0x80 up are caught whether char is signed or not: signed they are negative
        // and so below 0x20, unsigned they exceed 0x7e. One such byte hands the whole text to
        // json_text, so nothing may be appended before the loop ends.
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') {
            out += json_text(nlohmann::ordered_json(text));
            return;
        }
    }
    out += '"';
    out += text;
    out += '"';
}

// A decimal stored as a whole number: its digits and the field's places of zeros, as reading it
// into a decimal and printing that gives them. False beyond the range where that reading is
// plain scaling.
bool append_stored_whole_decimal(std::string& out, std::int64_t whole, int places) {
    constexpr std::int64_t PLAIN_LIMIT = 1'000'000'000;
    if (places < 0 || places > 6 || whole <= -PLAIN_LIMIT || whole >= PLAIN_LIMIT)
        return false;
    // Composed here and appended once: a result's value is one of the document's most frequent.
    char text[32] = {'"'};
    char* end = std::to_chars(text + 1, text + 20, whole).ptr;
    if (places > 0) {
        *end++ = '.';
        end = std::fill_n(end, places, '0');
    }
    *end++ = '"';
    out.append(text, end);
    return true;
}

// A time stamp stored as "2026-01-10 08:00:00" (perhaps with "T", six digits of fraction or the
// server's "+00") in its JSON form, copied rather than read into a time and printed again: the
// result's text twice per result is much of the document. False for any other text.
bool append_stored_date_time(std::string& out, std::string_view stored) {
    if (stored.ends_with("+00"))
        stored.remove_suffix(3);
    if ((stored.size() != 19 && stored.size() != 26) || !core::Timestamp::parse_stored(stored))
        return false;
    char text[] = "\"0000-00-00T00:00:00.000Z\"";
    std::copy_n(stored.data(), 10, text + 1);
    std::copy_n(stored.data() + 11, 8, text + 12);
    if (stored.size() == 26 && stored.substr(20) != "000000") {
        std::copy_n(stored.data() + 20, 3, text + 21);  // milliseconds, cut
        out.append(text, sizeof text - 1);
    } else {
        out.append(text, 20);
        out += "Z\"";
    }
    return true;
}

}  // namespace

void append_json_value(std::string& out, const CellValue& value) {
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                out += "null";
            else if constexpr (std::is_same_v<T, bool>)
                out += v ? "true" : "false";
            else if constexpr (std::is_same_v<T, std::int64_t>)
                core::append_whole_number(out, v);
            else if constexpr (std::is_same_v<T, std::string>)
                append_json_string(out, v);
            else if constexpr (std::is_same_v<T, core::Decimal>) {
                // Digits, a sign and a point: nothing to escape.
                out += '"';
                out += v.str();
                out += '"';
            } else if constexpr (std::is_same_v<T, core::Date>)
                append_json_string(out, v.iso());
            else {
                // Digits, dashes, colons, "T", "." and "Z": nothing to escape.
                out += '"';
                append_json_date_time(out, v);
                out += '"';
            }
        },
        value);
}

void append_stored_json_value(std::string& out, const db::Statement& row, int index,
                              const records::ColumnLayout& column) {
    // Reading a column gives 0 or "" for nothing, so only those ask whether a value is there at
    // all: one call into the database per value instead of two.
    switch (column.kind) {
        case ColumnKind::INTEGER:
        case ColumnKind::BOOLEAN: {
            const std::int64_t number = row.int64(index);
            if (number == 0 && row.is_null(index))
                out += "null";
            else if (column.kind == ColumnKind::INTEGER)
                core::append_whole_number(out, number);
            else
                out += number != 0 ? "true" : "false";
            return;
        }
        case ColumnKind::TEXT: {
            const std::string_view text = row.text(index);
            if (text.empty() && row.is_null(index))
                out += "null";
            else
                append_json_string(out, text);
            return;
        }
        case ColumnKind::DECIMAL:
            if (row.kind(index) == db::ValueKind::integer &&
                append_stored_whole_decimal(out, row.int64(index), column.places))
                return;
            break;
        case ColumnKind::TIMESTAMP:
            if (append_stored_date_time(out, row.text(index)))
                return;
            break;
        case ColumnKind::DATE:
            break;
    }
    if (row.is_null(index))
        out += "null";
    else
        append_json_value(out, records::read_cell(row, index, column));
}

CellValue cell_value(const nlohmann::json& json, const records::ColumnLayout& column,
                     std::string_view table_key) {
    // Null passes for each kind, even in a required column; that is refused only on insertion.
    if (json.is_null())
        return std::monostate{};
    auto value = converted(json, column.kind);
    if (!value)
        refuse(json, column, table_key);
    return std::move(*value);
}

// DocumentWriter produces this layout by hand, so a change of indentation must be made in both.
std::string json_text(const nlohmann::ordered_json& document) {
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace pennrix::reports
