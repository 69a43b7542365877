#include "pages/students/student_page_blocks.h"

#include "pages/table_rows.h"
#include "records/grade_computation.h"
#include "services/grading/grade_display.h"
#include "web/html.h"

namespace pennrix::pages {

namespace {

// Where a line starts after the first one: in the table's body, in the chart.
constexpr std::string_view ROW_BREAK = "\n        ";
constexpr std::string_view POINT_BREAK = "\n    ";
constexpr std::string_view EXCUSED_BADGE = " <span class=\"badge\">entschuldigt</span>";

}  // namespace

std::string student_grade_rows(const Subject& subject, const std::vector<ResultEntry>& results) {
    std::string html;
    std::string result_cell;
    for (const auto& entry : results) {
        if (entry.subject != &subject)
            continue;
        const records::Assessment& assessment = *entry.assessment;
        result_cell = web::html_escape(services::grade_display(
            &entry.grade, assessment, records::entry_type(assessment, *entry.category)));
        if (entry.grade.is_excused)
            result_cell += EXCUSED_BADGE;
        const std::string date = assessment.date.german();
        const TableCell row[] = {{"<td>", date},
                                 {"<td>", records::term_label(assessment.term)},
                                 {"<td>", assessment.title},
                                 {"<td>", entry.category->name},
                                 {"<td class=\"number\">", result_cell, true},
                                 {"<td>", entry.grade.comment}};
        if (!html.empty())
            html += ROW_BREAK;
        append_table_row(html, row);
    }
    return html;
}

std::string trend_points_svg(const GradeTrend& trend) {
    std::string svg;
    for (const auto& point : trend.points) {
        if (!svg.empty())
            svg += POINT_BREAK;
        svg += "<circle class=\"trend-point\" cx=\"";
        svg += web::html_escape(point.x);
        svg += "\" cy=\"";
        svg += web::html_escape(point.y);
        svg += "\" r=\"5\"><title>";
        svg += web::html_escape(point.title);
        svg += "</title></circle>";
    }
    return svg;
}

}  // namespace pennrix::pages
