/*
 * Turns the bytes of a CSV file into records of text fields, guessing the separator and quote
 * character from the content. read_csv_bytes drops a byte order mark, refuses invalid UTF-8, lets
 * detect_csv_dialect look at a sample from the start, and hands the text and the dialect to
 * parse_csv. Detection goes by quoted fields first and falls back to counting separators per line.
 * rows_by_header is a separate step for the caller: it keys every record after the first by the
 * normalised names in the first.
 */
#include "core/csv.h"

#include <algorithm>
#include <array>
#include <map>

#include "core/text.h"

namespace pennrix::core {

namespace {

constexpr std::size_t SAMPLE_CHARACTERS = 2048;
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::array<char, 2> SEPARATORS = {',', ';'};  // preferred first when both qualify

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Ends a line at "\r\n", "\n" or a lone "\r"; blank lines stay in as empty views. The views point
// into the sample, which must outlive them.
std::vector<std::string_view> sample_lines(std::string_view sample) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < sample.size()) {
        std::size_t end = sample.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = sample.size();
        lines.push_back(sample.substr(start, end - start));
        start = end + 1;
        if (end + 1 < sample.size() && sample[end] == '\r' && sample[end + 1] == '\n')
            ++start;
    }
    return lines;
}

struct QuoteEvidence {
    char quote = 0;
    std::optional<char> separator;
    bool skip_initial_space = false;
};

// Quoted fields that stand between separators (or a line's ends) tell the quote character and,
// when a separator touches them, the separator and whether a blank follows it.
std::optional<QuoteEvidence> evidence_from_quotes(const std::vector<std::string_view>& lines) {
    std::map<char, int> quotes;
    std::map<char, int> separators;
    int blanks_after_separator = 0;
    for (std::string_view line : lines) {
        for (std::size_t open = 0; open < line.size(); ++open) {
            const char quote = line[open];
            if (quote != '"' && quote != '\'')
                continue;
            // Where the field begins, counting one blank before the quote as part of it: in a, "b"
            // the quote is at 3, before becomes 2, and the comma is found at 1.
            std::size_t before = open;
            bool blank = false;
            if (before > 0 && line[before - 1] == ' ') {
                blank = true;
                --before;
            }
            const bool starts_field =
                before == 0 || line[before - 1] == ',' || line[before - 1] == ';';
            if (!starts_field)
                continue;
            const std::size_t close = line.find(quote, open + 1);
            if (close == std::string_view::npos)
                break;
            const bool ends_field =
                close + 1 == line.size() || line[close + 1] == ',' || line[close + 1] == ';';
            if (!ends_field)
                continue;
            ++quotes[quote];
            if (before > 0) {
                // A separator between two quoted fields is counted from both sides: "a","b" gives
                // the comma 2.
                ++separators[line[before - 1]];
                if (blank)
                    ++blanks_after_separator;
            }
            if (close + 1 < line.size())
                ++separators[line[close + 1]];
            // The loop's ++open then steps past the closing quote, which would otherwise be tried
            // as an opening one.
            open = close;
        }
    }
    if (quotes.empty())
        return std::nullopt;
    QuoteEvidence evidence;
    // max_element keeps the first of equals and the map is ordered by character, so the double
    // quote wins a tie.
    evidence.quote = std::max_element(quotes.begin(), quotes.end(), [](auto& a, auto& b) {
                         return a.second < b.second;
                     })->first;
    if (!separators.empty()) {
        // On equal counts the comma ranks lower, so ';' wins here, whereas separator_from_counts
        // tries the comma first.
        auto best = std::max_element(separators.begin(), separators.end(), [](auto& a, auto& b) {
            return a.second < b.second || (a.second == b.second && a.first == ',');
        });
        evidence.separator = best->first;
        evidence.skip_initial_space = blanks_after_separator > 0;
    }
    return evidence;
}

// The separator that occurs equally often, and at least once, in every non-empty line of the
// sample; the last line is left out when the sample cut it short.
std::optional<char> separator_from_counts(std::vector<std::string_view> lines, bool cut) {
    if (cut && lines.size() > 1)
        lines.pop_back();
    std::erase_if(lines, [](std::string_view line) { return line.empty(); });
    if (lines.empty())
        return std::nullopt;
    for (char separator : SEPARATORS) {
        // For the lines "a;b,c" and "d;e" the commas count 1 and 0, the semicolons 1 and 1, so ';'
        // is chosen. Separators inside quoted fields are counted as well.
        const auto first = std::count(lines[0].begin(), lines[0].end(), separator);
        const bool consistent = std::all_of(lines.begin(), lines.end(), [&](std::string_view line) {
            return std::count(line.begin(), line.end(), separator) == first;
        });
        if (first > 0 && consistent)
            return separator;
    }
    return std::nullopt;
}

// A separator at the end of a line or of the sample has no blank after it and makes the answer
// false. This is stricter than the quote evidence, where a single blank is enough.
bool blanks_follow_every(std::string_view sample, char separator) {
    std::size_t separators = 0;
    std::size_t blanks = 0;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        if (sample[i] != separator)
            continue;
        ++separators;
        if (i + 1 < sample.size() && sample[i + 1] == ' ')
            ++blanks;
    }
    return separators > 0 && blanks == separators;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // C0 and C1 could only begin overlong two-byte forms, and leads above F4 would exceed
        // U+10FFFF, so the ranges leave them out.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > bytes.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(bytes[i + k]);
            if (!is_continuation(byte))
                return false;
            code = (code << 6) | (byte & 0x3F);
        }
        // The lead byte alone does not rule these out: E0 80 80 yields 0, ED A0 80 the surrogate
        // D800, and F4 90 80 80 yields 110000.
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

std::string normalize_header(std::string_view text) {
    static constexpr std::pair<std::string_view, std::string_view> REPLACEMENTS[] = {
        {"ä", "ae"}, {"ö", "oe"}, {"ü", "ue"}, {"ß", "ss"}, {"Ä", "ae"},
        {"Ö", "oe"}, {"Ü", "ue"}, {"ẞ", "ss"}, {" ", "_"},  {"-", "_"},
    };
    // Trimming comes first so that outer blanks do not turn into underscores. "Straße-Nr" gives
    // "strasse_nr".
    const std::string trimmed = trim(text);
    std::string result;
    for (std::size_t i = 0; i < trimmed.size();) {
        bool replaced = false;
        for (const auto& [from, to] : REPLACEMENTS) {
            // Compares whole UTF-8 sequences, so i moves past all bytes of a replaced letter; the
            // bytes of other non-ASCII letters are copied unchanged below.
            if (std::string_view(trimmed).substr(i).starts_with(from)) {
                result += to;
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (replaced)
            continue;
        const char c = trimmed[i++];
        result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return result;
}

std::vector<CsvRow> rows_by_header(const std::vector<std::vector<std::string>>& records) {
    std::vector<CsvRow> rows;
    if (records.empty())
        return rows;
    std::vector<std::string> headers;
    for (const auto& name : records.front())
        headers.push_back(normalize_header(name));
    for (std::size_t r = 1; r < records.size(); ++r) {
        CsvRow row;
        // The header decides the columns: a short record is filled up with empty text, extra cells
        // are ignored, and a column without a name is left out. When two names normalise alike,
        // the later column overwrites the earlier.
        for (std::size_t c = 0; c < headers.size(); ++c) {
            if (headers[c].empty())
                continue;
            row[headers[c]] = c < records[r].size() ? trim(records[r][c]) : std::string();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

CsvDialect detect_csv_dialect(std::string_view text) {
    const std::string sample = first_characters(text, SAMPLE_CHARACTERS);
    const auto lines = sample_lines(sample);
    CsvDialect dialect;
    const auto quoted = evidence_from_quotes(lines);
    if (quoted && quoted->separator) {
        dialect.quote = quoted->quote;
        dialect.separator = *quoted->separator;
        dialect.skip_initial_space = quoted->skip_initial_space;
        return dialect;
    }
    const auto counted = separator_from_counts(lines, sample.size() < text.size());
    // Without a separator the default dialect stands, even if a quote character was found.
    if (!counted)
        return dialect;
    dialect.separator = *counted;
    if (quoted)
        dialect.quote = quoted->quote;
    dialect.skip_initial_space = blanks_follow_every(sample, *counted);
    return dialect;
}

std::vector<std::vector<std::string>> parse_csv(std::string_view text, const CsvDialect& dialect) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string value;
    bool in_quotes = false;
    bool at_field_start = true;
    bool record_has_content = false;  // a line that held nothing at all gives no record

    auto end_value = [&] {
        record.push_back(std::move(value));
        value.clear();
        at_field_start = true;
    };
    // Closes the last field too, so "a," gives "a" and an empty field, while a blank line gives no
    // record.
    auto end_record = [&] {
        if (record_has_content || !value.empty() || !record.empty()) {
            end_value();
            records.push_back(std::move(record));
        }
        record.clear();
        value.clear();
        at_field_start = true;
        record_has_content = false;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes, separators and line ends are plain content, so a field may span lines.
        if (in_quotes) {
            if (c != dialect.quote) {
                value += c;
            } else if (i + 1 < text.size() && text[i + 1] == dialect.quote) {
                value += c;  // a doubled quote stands for one
                ++i;
            } else {
                in_quotes = false;
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            end_record();
            continue;
        }
        if (c == dialect.separator) {
            end_value();
            record_has_content = true;
            continue;
        }
        // at_field_start stays true, so a run of blanks is skipped and a quote after it still
        // opens a field.
        if (at_field_start && c == ' ' && dialect.skip_initial_space)
            continue;
        // A quote further into a field is kept as a plain character. Marking content here makes a
        // line holding just "" a record with one empty field.
        if (at_field_start && c == dialect.quote) {
            in_quotes = true;
            at_field_start = false;
            record_has_content = true;
            continue;
        }
        at_field_start = false;
        value += c;
    }
    // Takes in a last line without a line end; after a final line end everything is empty and no
    // record is added. An unclosed quote also ends here, with the text read so far as its field.
    end_record();
    return records;
}

std::optional<CsvText> read_csv_bytes(std::string_view bytes) {
    // Left in place, the mark would become part of the first header name and keep parse_csv from
    // seeing a quote at the field's start.
    if (bytes.starts_with(UTF8_BOM))
        bytes.remove_prefix(UTF8_BOM.size());
    if (!is_valid_utf8(bytes))
        return std::nullopt;
    CsvText result;
    result.dialect = detect_csv_dialect(bytes);
    result.records = parse_csv(bytes, result.dialect);
    return result;
}

}  // namespace pennrix::core
