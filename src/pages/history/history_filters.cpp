#include "pages/history/history_filters.h"

#include <charconv>
#include <ctime>

#include "core/text.h"

namespace pennrix::pages::history {

namespace {

std::optional<std::int64_t> parse_positive(std::string_view text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

// Midnight at the start of a local (Vienna) day, as the UTC time the logs store.
core::Timestamp local_day_start(const core::Date& date) {
    std::tm parts{};
    parts.tm_year = date.year - 1900;
    parts.tm_mon = static_cast<int>(date.month) - 1;
    parts.tm_mday = static_cast<int>(date.day);
    parts.tm_isdst = -1;
    return core::Timestamp{static_cast<std::int64_t>(std::mktime(&parts)) * 1'000'000};
}

std::optional<records::HistoryKind> parse_kind(std::string_view text) {
    if (text == "noten")
        return records::HistoryKind::RESULTS;
    if (text == "abschlussnoten")
        return records::HistoryKind::FINAL_GRADES;
    if (text == "bearbeitungen")
        return records::HistoryKind::EDITS;
    if (text == "loeschungen")
        return records::HistoryKind::DELETIONS;
    return std::nullopt;
}

// A position written by older_page_query: "a<id>" for a change log entry, "n<id>" for a result.
std::optional<records::HistoryPosition> parse_position(std::string_view time,
                                                       std::string_view entry) {
    auto changed_at = core::Timestamp::parse_stored(time);
    if (!changed_at || entry.size() < 2 || (entry[0] != 'a' && entry[0] != 'n'))
        return std::nullopt;
    auto id = parse_positive(entry.substr(1));
    if (!id)
        return std::nullopt;
    return records::HistoryPosition{*changed_at, entry[0] == 'a', *id};
}

}  // namespace

HistoryFilters read_history_filters(const web::FormData& query) {
    HistoryFilters filters;
    auto value_of = [&](const char* name) {
        std::string value = core::trim(query.get_or(name, ""));
        if (!value.empty())
            filters.query.emplace_back(name, value);
        return value;
    };
    auto id_filter = [&](const char* name, std::optional<std::int64_t>& target) {
        std::string value = value_of(name);
        if (value.empty())
            return;
        target = parse_positive(value);
        filters.matches_nothing = filters.matches_nothing || !target;
    };
    auto& search = filters.search;
    id_filter(FILTER_CLASS, search.school_class_id);
    id_filter(FILTER_SUBJECT, search.class_group_id);
    id_filter(FILTER_STUDENT, search.student_id);
    id_filter(FILTER_ASSESSMENT, search.assessment_id);
    if (std::string kind = value_of(FILTER_KIND); !kind.empty()) {
        auto parsed = parse_kind(kind);
        search.kind = parsed.value_or(records::HistoryKind::ANY);
        filters.matches_nothing = filters.matches_nothing || !parsed;
    }
    if (std::string from = value_of(FILTER_FROM); !from.empty()) {
        auto date = core::Date::parse_iso(from);
        if (date)
            search.from = local_day_start(*date);
        filters.matches_nothing = filters.matches_nothing || !date;
    }
    if (std::string until = value_of(FILTER_UNTIL); !until.empty()) {
        auto date = core::Date::parse_iso(until);
        if (date)
            search.until = local_day_start(date->plus_days(1));
        filters.matches_nothing = filters.matches_nothing || !date;
    }
    std::string text = core::first_characters(value_of(FILTER_TEXT), 100);
    if (!filters.query.empty() && filters.query.back().first == FILTER_TEXT)
        filters.query.back().second = text;
    search.text = text;
    std::string before = query.get_or(PAGE_BEFORE, "");
    std::string before_entry = query.get_or(PAGE_BEFORE_ENTRY, "");
    if (!before.empty() || !before_entry.empty()) {
        search.before = parse_position(before, before_entry);
        filters.matches_nothing = filters.matches_nothing || !search.before;
    }
    return filters;
}

web::UrlArgs older_page_query(const records::HistoryPosition& position) {
    return {{PAGE_BEFORE, position.changed_at.stored()},
            {PAGE_BEFORE_ENTRY,
             std::string(position.in_change_log ? "a" : "n") + std::to_string(position.id)}};
}

}  // namespace pennrix::pages::history
