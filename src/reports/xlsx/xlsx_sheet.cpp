#include "reports/xlsx/xlsx_sheet.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <map>

namespace pennrix::reports {

namespace {

// Widths in characters: wide enough for the content, but a long comment must not push every
// other column off the screen.
constexpr std::size_t MIN_WIDTH = 6;
constexpr std::size_t MAX_WIDTH = 60;
constexpr std::size_t MAX_TEXT = 32767;  // characters a spreadsheet cell holds

std::size_t character_count(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// At most MAX_TEXT characters, cut at a character boundary.
std::string_view cell_text(std::string_view utf8) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if ((utf8[i] & 0xC0) != 0x80 && ++characters > MAX_TEXT)
            return utf8.substr(0, i);
    }
    return utf8;
}

double number_of(const core::Decimal& value) {
    const std::string text = value.str();
    double number = 0;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

std::string decimal_format(int places) {
    return places <= 0 ? "0" : "0." + std::string(static_cast<std::size_t>(places), '0');
}

void check(lxw_error error) {
    if (error != LXW_NO_ERROR)
        throw XlsxFailed(std::string("Die Tabellendatei konnte nicht geschrieben werden (") +
                         lxw_strerror(error) + ").");
}

}  // namespace

struct XlsxSheet::Impl {
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* header = nullptr;
    lxw_format* date = nullptr;
    std::map<int, lxw_format*> decimals;  // by places
    std::vector<std::size_t> widths;      // characters, by column
    lxw_row_t next_row = 0;

    lxw_format* decimal(int places) {
        auto found = decimals.find(places);
        if (found != decimals.end())
            return found->second;
        lxw_format* format = workbook_add_format(workbook);
        format_set_num_format(format, decimal_format(places).c_str());
        return decimals.emplace(places, format).first->second;
    }

    void widen(std::size_t column, std::size_t characters) {
        widths[column] = std::max(widths[column], characters);
    }

    void write(lxw_col_t column, const Cell& cell) {
        const lxw_row_t row = next_row;
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    if (value.empty())
                        return;
                    std::string text(cell_text(value));
                    check(worksheet_write_string(sheet, row, column, text.c_str(), nullptr));
                    widen(column, character_count(text));
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    check(worksheet_write_number(sheet, row, column, static_cast<double>(value),
                                                 nullptr));
                    widen(column, std::to_string(value).size());
                } else if constexpr (std::is_same_v<T, core::Decimal>) {
                    check(worksheet_write_number(sheet, row, column, number_of(value),
                                                 decimal(value.places())));
                    widen(column, value.str().size());
                } else if constexpr (std::is_same_v<T, core::Date>) {
                    lxw_datetime when{value.year,
                                      static_cast<int>(value.month),
                                      static_cast<int>(value.day),
                                      0,
                                      0,
                                      0};
                    check(worksheet_write_datetime(sheet, row, column, &when, date));
                    widen(column, 10);
                }
            },
            cell);
    }
};

std::string sheet_name_of(std::string_view title) {
    std::string name;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < title.size(); ++i) {
        const char c = title[i];
        const bool starts_character = (c & 0xC0) != 0x80;
        if (starts_character && characters == 31)
            break;
        if (starts_character)
            ++characters;
        name += std::string_view("[]:*?/\\").find(c) == std::string_view::npos ? c : '_';
    }
    return name.empty() ? "Tabelle" : name;
}

XlsxSheet::XlsxSheet(const std::filesystem::path& file, std::string_view title,
                     const std::filesystem::path& temp_folder)
    : m(std::make_unique<Impl>()) {
    std::string temp = temp_folder.string();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = temp.data();
    m->workbook = workbook_new_opt(file.string().c_str(), &options);
    if (m->workbook == nullptr)
        throw XlsxFailed("Die Tabellendatei konnte nicht angelegt werden.");
    m->sheet = workbook_add_worksheet(m->workbook, sheet_name_of(title).c_str());
    m->header = workbook_add_format(m->workbook);
    format_set_bold(m->header);
    m->date = workbook_add_format(m->workbook);
    format_set_num_format(m->date, "dd.mm.yyyy");
}

XlsxSheet::~XlsxSheet() {
    // Not finished (a failure on the way): the library still has to free the workbook.
    if (m->workbook != nullptr)
        workbook_close(m->workbook);
}

void XlsxSheet::begin(const std::vector<std::string>& headers) {
    m->widths.assign(headers.size(), MIN_WIDTH);
    for (std::size_t column = 0; column < headers.size(); ++column) {
        check(worksheet_write_string(m->sheet, 0, static_cast<lxw_col_t>(column),
                                     headers[column].c_str(), m->header));
        // Bold letters and the filter button need a little more room.
        m->widen(column, character_count(headers[column]) + 3);
    }
    m->next_row = 1;
}

bool XlsxSheet::row(const TableRow& row) {
    if (m->next_row >= LXW_ROW_MAX)
        throw XlsxFailed("Die Tabelle hat mehr Zeilen, als eine Tabellendatei fassen kann.");
    for (std::size_t column = 0; column < row.size() && column < m->widths.size(); ++column) {
        m->write(static_cast<lxw_col_t>(column), row[column]);
    }
    ++m->next_row;
    return true;
}

void XlsxSheet::end() {
    const std::size_t columns = m->widths.size();
    if (columns > 0) {
        // Column widths and the filter belong to parts of the sheet that the library writes when
        // the file is closed, so they may follow the rows.
        for (std::size_t column = 0; column < columns; ++column) {
            const double width = static_cast<double>(std::min(m->widths[column], MAX_WIDTH) + 1);
            const auto index = static_cast<lxw_col_t>(column);
            check(worksheet_set_column(m->sheet, index, index, width, nullptr));
        }
        check(worksheet_autofilter(m->sheet, 0, 0, m->next_row - 1,
                                   static_cast<lxw_col_t>(columns - 1)));
        worksheet_freeze_panes(m->sheet, 1, 0);
    }
    lxw_workbook* workbook = m->workbook;
    m->workbook = nullptr;
    check(workbook_close(workbook));
}

void write_xlsx(const Table& table, std::string_view title, const std::filesystem::path& file,
                const std::filesystem::path& temp_folder) {
    XlsxSheet sheet(file, title, temp_folder);
    sheet.begin(table.headers);
    for (const auto& row : table.rows) {
        sheet.row(row);
    }
    sheet.end();
}

}  // namespace pennrix::reports
