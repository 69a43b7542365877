// Reading CSV files from other programs: UTF-8 check, separator and quote detection, records.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pennrix::core {

// How a CSV text is written.
struct CsvDialect {
    char separator = ';';
    char quote = '"';
    bool skip_initial_space = false;  // blanks right after a separator belong to no value
};

// Detects the dialect from the first 2048 characters. The separator is ";" or ",": first from
// quoted fields next to a separator, else the one that occurs with the same count in the lines
// of the sample (both qualifying: ","). Nothing found: ";" with double quotes.
CsvDialect detect_csv_dialect(std::string_view text);

// The records of the text in the dialect. A quoted value may hold separators, line breaks and
// doubled quotes (and backslash-free quotes are never escapes); lines end in LF, CR LF or CR.
// Completely empty lines give no record.
std::vector<std::vector<std::string>> parse_csv(std::string_view text, const CsvDialect& dialect);

struct CsvText {
    std::vector<std::vector<std::string>> records;
    CsvDialect dialect;
};

// A whole uploaded file: a leading byte-order mark is dropped, the dialect detected and the
// records read. No value when the bytes are not UTF-8 (the caller reports that; nothing of such
// a file is read).
std::optional<CsvText> read_csv_bytes(std::string_view bytes);

// A header name as the importers compare it: white space around it removed, lower case, "ä"
// "ö" "ü" "ß" (also upper case) written as "ae" "oe" "ue" "ss", blanks and "-" as "_":
// "E-Mail" gives "e_mail", "Externe ID" gives "externe_id".
std::string normalize_header(std::string_view text);

// One data record by normalised header name, each value trimmed.
using CsvRow = std::map<std::string, std::string, std::less<>>;

// The records after the first (the header) as rows: missing values at the end of a short record
// are empty, values beyond the last header and columns with an empty header are ignored, and of
// two headers with the same normalised name the later column wins.
std::vector<CsvRow> rows_by_header(const std::vector<std::vector<std::string>>& records);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace pennrix::core
