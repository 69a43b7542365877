// The CSV text of a report table, as downloads and the export archive write it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "reports/tables/table.h"

namespace pennrix::reports {

// Takes the text as it is written; false once the receiver is gone.
using TextOutput = std::function<bool(std::string_view text)>;

// Writes a table as CSV while its rows come: byte-order mark, the header row, then the rows;
// fields separated by ";", quoted only when they hold ";", a double quote, CR or LF (inner quotes
// doubled); every row ends with CR LF. UTF-8. A text cell that a spreadsheet would run as a
// formula gets a leading apostrophe. The text goes to the output in pieces of about
// `piece_bytes`, the rest at `end`; a refused piece refuses every later row.
class CsvWriter : public TableSink {
  public:
    static constexpr std::size_t PIECE_BYTES = std::size_t{64} * 1024;

    explicit CsvWriter(TextOutput output, std::size_t piece_bytes = PIECE_BYTES);
    void begin(const std::vector<std::string>& headers) override;
    bool row(const TableRow& row) override;
    void end() override;

  private:
    // Where the next `bytes` bytes go; the text so far moves to a larger buffer when needed.
    char* room(std::size_t bytes) {
        if (m_capacity - m_pending_size < bytes)
            grow(bytes);
        return m_pending.get() + m_pending_size;
    }
    void grow(std::size_t bytes);
    void put_bytes(std::string_view bytes);  // as they are
    void put_text(std::string_view text);    // as a field, quoted where needed
    void put_cell(const Cell& cell);
    bool pass_on();

    TextOutput m_output;
    std::size_t m_piece_bytes;
    // The text not yet passed on. A plain buffer rather than a string: a grade list writes
    // millions of short fields, and a string's checks and terminator per appended byte were most
    // of the writer's time.
    std::unique_ptr<char[]> m_pending;
    std::size_t m_pending_size = 0;
    std::size_t m_capacity = 0;
    bool m_receiving = true;
};

// The whole CSV text of a table.
std::string csv_text(const Table& table);

// True for a text that a spreadsheet opening the file would take for a formula: more than one
// character, starting with "=", "+", "-", "@", a tab or a carriage return; the participation
// symbols ("+~", "~-", ...) excepted.
bool reads_as_formula(std::string_view text);

}  // namespace pennrix::reports
