#include "history_table.h"

#include <regex>

namespace pennrix::test {

namespace {

std::string plain_text(const std::string& html) {
    std::string text = std::regex_replace(html, std::regex("<[^>]*>"), "");
    const std::vector<std::pair<std::string, std::string>> entities = {
        {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"},
        {"&lt;", "<"},    {"&gt;", ">"},   {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        for (auto at = text.find(entity); at != std::string::npos;
             at = text.find(entity, at + character.size()))
            text.replace(at, entity.size(), character);
    }
    auto first = text.find_first_not_of(" \n\t");
    auto last = text.find_last_not_of(" \n\t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

std::vector<std::string> cells(const std::string& html, const std::string& tag) {
    std::vector<std::string> found;
    std::regex cell("<" + tag + R"((\s[^>]*)?>([\s\S]*?)</)" + tag + ">");
    for (std::sregex_iterator it(html.begin(), html.end(), cell), end; it != end; ++it)
        found.push_back(plain_text((*it)[2].str()));
    return found;
}

}  // namespace

std::vector<HistoryTableRow> history_table(const std::string& body) {
    auto start = body.find("class=\"history-table");
    if (start == std::string::npos)
        return {};
    auto end = body.find("</table>", start);
    std::string table = body.substr(start, end - start);
    auto head_end = table.find("</thead>");
    std::vector<std::string> headings = cells(table.substr(0, head_end), "th");
    std::string rows_html = table.substr(head_end);
    std::vector<HistoryTableRow> rows;
    std::regex row(R"(<tr(\s[^>]*)?>([\s\S]*?)</tr>)");
    for (std::sregex_iterator it(rows_html.begin(), rows_html.end(), row), last; it != last; ++it) {
        std::vector<std::string> texts = cells((*it)[2].str(), "td");
        HistoryTableRow mapped;
        for (std::size_t i = 0; i < texts.size() && i < headings.size(); ++i)
            mapped[headings[i]] = texts[i];
        rows.push_back(std::move(mapped));
    }
    return rows;
}

std::vector<std::string> history_columns(const std::string& body,
                                         const std::vector<std::string>& headings) {
    std::vector<std::string> lines;
    for (const auto& row : history_table(body)) {
        std::string line;
        for (const auto& heading : headings) {
            auto cell = row.find(heading);
            line += (line.empty() ? "" : " | ") + (cell == row.end() ? "?" : cell->second);
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace pennrix::test
