#include "pages/grade_entry/result_state.h"

#include <nlohmann/json.hpp>

#include "core/number_format.h"

namespace pennrix::pages::grade_entry {

namespace {

using records::EntryType;

std::string number_text(const std::optional<core::Decimal>& value) {
    return value ? core::format_decimal_de_shortest(*value) : "";
}

}  // namespace

std::string result_state(const records::Grade& grade, EntryType entry_type) {
    // [points, value, symbol, excused, comment]; what the entry type does not offer stays empty.
    nlohmann::json state = nlohmann::json::array();
    state.push_back(entry_type == EntryType::POINTS ? number_text(grade.points) : "");
    state.push_back(entry_type != EntryType::PARTICIPATION ? number_text(grade.value) : "");
    state.push_back(entry_type == EntryType::PARTICIPATION ? grade.participation_symbol : "");
    state.push_back(grade.is_excused);
    state.push_back(grade.comment);
    return state.dump();
}

std::string describe_result_state(std::string_view state) {
    auto parsed = nlohmann::json::parse(state, nullptr, false);
    if (!parsed.is_array() || parsed.size() != 5 || !parsed[0].is_string() ||
        !parsed[1].is_string() || !parsed[2].is_string() || !parsed[3].is_boolean() ||
        !parsed[4].is_string())
        return "unbekannt";
    std::string points = parsed[0].get<std::string>();
    std::string value = parsed[1].get<std::string>();
    std::string symbol = parsed[2].get<std::string>();
    std::string text;
    if (!points.empty())
        text = points + " Punkte";
    if (!value.empty())
        text += (text.empty() ? "Note " : ", Note ") + value;
    if (!symbol.empty())
        text = symbol;
    if (text.empty())
        text = "leer";
    if (parsed[3].get<bool>())
        text += ", entschuldigt";
    std::string comment = parsed[4].get<std::string>();
    if (!comment.empty())
        text += ", „" + comment + "“";
    return text;
}

}  // namespace pennrix::pages::grade_entry
