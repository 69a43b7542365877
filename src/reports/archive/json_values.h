// The JSON forms of stored values in the export archive, both ways.
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>

#include "records/table_rows.h"

namespace pennrix::db {
class Statement;
}
namespace pennrix::reports {

// A value of an imported row that cannot be turned into its field's type; the message names the
// field and the value in German.
class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Appends the value as the archive's documents write it: decimals as strings with their places,
// dates "2026-10-05", time stamps as json_date_time, nothing as null, texts as json_text writes
// them.
void append_json_value(std::string& out, const records::CellValue& value);
// The same for the stored value at `index` of a row being read, as read_cell reads it (and throws
// for it); whole numbers, yes/no, texts, decimals stored whole and time stamps in their stored
// form are written without building the value first.
void append_stored_json_value(std::string& out, const db::Statement& row, int index,
                              const records::ColumnLayout& column);

// The value of `json` in the column's kind: whole numbers and booleans as they are, decimals from
// decimal strings (or whole numbers), dates from ISO dates, time stamps from ISO date-times with
// an offset; null gives nothing. Throws ConversionError for anything else.
records::CellValue cell_value(const nlohmann::json& json, const records::ColumnLayout& column,
                              std::string_view table_key);

// The text of a JSON document as the archive writes it: two spaces of indentation, ": " after
// keys, characters outside ASCII as they are (bytes that are not UTF-8 become U+FFFD).
std::string json_text(const nlohmann::ordered_json& document);

}  // namespace pennrix::reports
