// The pieces of a sheet's XML that every cell needs: column letters, numbers, date numbers and
// texts as XML character data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/date_time.h"
#include "core/decimal.h"

namespace pennrix::reports::xlsx {

// Characters a spreadsheet cell holds.
constexpr std::size_t MAX_TEXT = 32767;

// "A" for the first column (0), "Z", "AA", …
std::string column_letters(std::size_t column);

// Appends `text` as XML character data: & < > escaped; what XML 1.0 cannot hold (control
// characters other than tab and line breaks, U+FFFE, U+FFFF, bytes that are no UTF-8) dropped;
// cut after MAX_TEXT characters at a character boundary. Returns the characters written.
std::size_t append_xml_text(std::string& out, std::string_view text);
// The same for an attribute's value between double quotes, which are escaped too.
void append_xml_attribute(std::string& out, std::string_view text);

// Appends the decimal as a number without the zeros its places add ("19.50" as "19.5", "2.0" as
// "2"): the cell's number format shows the places. Returns the characters of the value with its
// places ("19.50": 5), the room the cell needs.
std::size_t append_number(std::string& out, const core::Decimal& value);

// The spreadsheet's number of the date: days since 30 December 1899. None before 1 March 1900,
// where spreadsheets count a 29 February 1900 that never was.
std::optional<std::int64_t> date_serial(const core::Date& date);

}  // namespace pennrix::reports::xlsx
