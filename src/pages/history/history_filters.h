// The filters of the change history as query parameters: reading them, and writing them back
// into links and redirects.
#pragma once

#include <optional>
#include <string>

#include "records/history_search.h"
#include "web/form_data.h"
#include "web/url.h"

namespace pennrix::pages::history {

// Query parameter names and the values of "art".
inline constexpr const char* FILTER_CLASS = "klasse";
inline constexpr const char* FILTER_SUBJECT = "fach";
inline constexpr const char* FILTER_STUDENT = "schueler";
inline constexpr const char* FILTER_ASSESSMENT = "leistung";
inline constexpr const char* FILTER_KIND = "art";
inline constexpr const char* FILTER_FROM = "von";
inline constexpr const char* FILTER_UNTIL = "bis";
inline constexpr const char* FILTER_TEXT = "suche";
inline constexpr const char* PAGE_BEFORE = "vor";
inline constexpr const char* PAGE_BEFORE_ENTRY = "vor_eintrag";

struct HistoryFilters {
    records::HistorySearch search;
    // A value that names nothing (not a number, an unknown kind, no date): the view shows no
    // entries instead of failing or quietly showing everything.
    bool matches_nothing = false;
    // The filter parameters as given (empty ones left out), for links, the form and redirects.
    web::UrlArgs query;
    bool any() const { return !query.empty(); }
};

// Reads the filters and the paging position; empty values do not filter. A search text is
// trimmed and cut to 100 characters.
HistoryFilters read_history_filters(const web::FormData& query);

// The paging parameters of the page behind `position`.
web::UrlArgs older_page_query(const records::HistoryPosition& position);

}  // namespace pennrix::pages::history
