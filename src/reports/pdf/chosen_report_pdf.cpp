#include "reports/pdf/chosen_report_pdf.h"

#include <algorithm>

#include "core/date_time.h"
#include "records/school_profile_repository.h"
#include "reports/pdf/report_table_pdf.h"
#include "reports/pdf/winansi.h"

namespace pennrix::reports {

namespace {

constexpr float FRAME_WIDTH = mm(277);
constexpr float CELL_PADDING = 6;  // left and right together
// A column never asks for more than this share of the page, so that one long comment cannot
// squeeze every other column into broken words.
constexpr float WIDEST_SHARE = 0.3f;

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) {
        if (!part.empty())
            text += (text.empty() ? "" : " · ") + part;
    }
    return text;
}

// The columns the scope does not already name on the page.
std::vector<std::size_t> shown_columns(const Table& table, const ReportScope& scope) {
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < table.headers.size(); ++i) {
        const std::string& header = table.headers[i];
        const bool fixed = (header == "Schuljahr" && !scope.year_name.empty()) ||
                           (header == "Klasse" && !scope.class_name.empty()) ||
                           (header == "Fach" && !scope.subject.empty()) ||
                           (header == "Halbjahr" && scope.term_label != "Gesamt");
        if (!fixed)
            columns.push_back(i);
    }
    return columns;
}

// Each column as wide as its longest cell (at most WIDEST_SHARE of the page) and never narrower
// than its header's longest word, then all scaled to fill the page's width.
std::vector<float> column_widths(const PdfDocument& document, const Table& table,
                                 const std::vector<std::size_t>& columns) {
    std::vector<float> wanted;
    for (std::size_t column : columns) {
        float width = document.widest_word(table.headers[column], true, 7);
        for (const auto& row : table.rows) {
            width =
                std::max(width, document.text_width(to_winansi(text_value(row[column])), false, 7));
        }
        wanted.push_back(std::min(width, FRAME_WIDTH * WIDEST_SHARE) + CELL_PADDING);
    }
    float total = 0;
    for (float width : wanted)
        total += width;
    if (total > 0) {
        for (float& width : wanted)
            width *= FRAME_WIDTH / total;
    }
    return wanted;
}

}  // namespace

std::string build_chosen_report_pdf(db::Connection& db, std::string_view title, const Table& table,
                                    const ReportScope& scope) {
    const records::SchoolProfile profile = records::SchoolProfileRepository(db).load();
    std::string teacher = profile.teacher_first_name;
    if (!profile.teacher_last_name.empty())
        teacher += (teacher.empty() ? "" : " ") + profile.teacher_last_name;
    std::string heading(title);
    if (!scope.class_name.empty())
        heading += " – Klasse " + scope.class_name;
    PdfDocument document{heading};

    document.paragraph(heading, REPORT_TITLE, 6);
    document.paragraph(joined({profile.school_name, teacher}), REPORT_META);
    document.paragraph(
        joined({scope.year_name.empty() ? "" : "Schuljahr " + scope.year_name,
                scope.class_name.empty() ? "Alle Klassen" : "Klasse " + scope.class_name,
                scope.subject.empty() ? "" : "Fach " + scope.subject, scope.term_label,
                "Datum: " + core::Date::today().german(),
                "Zeilen: " + std::to_string(table.rows.size())}),
        REPORT_META);
    document.space(mm(5));

    const std::vector<std::size_t> columns = shown_columns(table, scope);
    PdfTable pdf =
        report_pdf_table(document, table, columns, column_widths(document, table, columns));
    // Closer rows than the whole-book reports: a class of up to about 45 rows and its signature
    // line fit one page.
    pdf.pad_top = pdf.pad_bottom = 1;
    document.table(pdf);
    if (!scope.class_name.empty())
        document.signature_line("Datum, Unterschrift", REPORT_META, mm(80));
    return document.bytes();
}

}  // namespace pennrix::reports
