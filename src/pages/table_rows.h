// Table rows written straight as HTML, for the long tables of a page: building a view model for
// hundreds of rows and rendering it through the template costs more than the rest of the page.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pennrix::pages {

struct TableCell {
    std::string_view open;  // the cell's opening tag, such as "<td class=\"number\">"
    std::string_view content;
    bool is_html = false;  // a link, a form or a badge, escaped already; else text to escape
};

// Appends "<tr>", the cells (each closed by "</td>") and "</tr>"; text is escaped with
// `web::html_escape`, which differs from the templates' escaping only in writing ' as &#39;.
void append_table_row(std::string& html, std::span<const TableCell> cells);

}  // namespace pennrix::pages
