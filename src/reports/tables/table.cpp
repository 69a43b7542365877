#include "reports/tables/table.h"

namespace pennrix::reports {

std::string text_value(const Cell& cell) {
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            // The last branch takes the one type not named, core::Date. A new cell type without
            // its own branch would land there and compile only if it has iso().
            if constexpr (std::is_same_v<T, std::monostate>)
                return "";
            else if constexpr (std::is_same_v<T, std::string>)
                return value;
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return std::to_string(value);
            else if constexpr (std::is_same_v<T, core::Decimal>)
                return value.str();
            else
                return value.iso();
        },
        cell);
}

bool write_iso_date(char* out, const core::Date& date) {
    // Digit by digit: a grade list writes a date in every row, and the general formatter was the
    // largest part of writing its cells.
    if (date.year < 0 || date.year > 9999 || date.month > 99 || date.day > 99)
        return false;
    out[4] = '-';
    out[7] = '-';
    auto put = [out](int end, unsigned value, int width) {
        for (int i = 0; i < width; ++i, value /= 10)
            out[end - 1 - i] = static_cast<char>('0' + value % 10);
    };
    put(4, static_cast<unsigned>(date.year), 4);
    put(7, date.month, 2);
    put(10, date.day, 2);
    return true;
}

void append_text_value(std::string& out, const Cell& cell) {
    if (const auto* date = std::get_if<core::Date>(&cell)) {
        char text[10];
        if (write_iso_date(text, *date)) {
            out.append(text, 10);
            return;
        }
    }
    if (std::holds_alternative<std::monostate>(cell))
        return;
    out += text_value(cell);
}

void TableCollector::begin(const std::vector<std::string>& headers) {
    m_table.headers = headers;
}

bool TableCollector::row(const TableRow& row) {
    m_table.rows.push_back(row);
    return true;
}

Cell yes_no(bool value) {
    return std::string(value ? "ja" : "nein");
}

Cell optional_cell(const std::optional<core::Decimal>& value) {
    if (!value)
        return std::monostate{};
    return *value;
}

Cell optional_cell(const std::optional<std::int64_t>& value) {
    if (!value)
        return std::monostate{};
    return *value;
}

}  // namespace pennrix::reports
