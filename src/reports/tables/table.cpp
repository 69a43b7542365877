#include "reports/tables/table.h"

namespace pennrix::reports {

std::string text_value(const Cell& cell) {
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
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
