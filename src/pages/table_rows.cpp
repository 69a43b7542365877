#include "pages/table_rows.h"

#include "web/html.h"

namespace pennrix::pages {

void append_table_row(std::string& html, std::span<const TableCell> cells) {
    html += "<tr>";
    for (const TableCell& cell : cells) {
        html += cell.open;
        if (cell.is_html)
            html += cell.content;
        else
            html += web::html_escape(cell.content);
        html += "</td>";
    }
    html += "</tr>";
}

}  // namespace pennrix::pages
