#include "core/date_time.h"
#include "core/number_format.h"
#include "records/school_year_repository.h"
#include "reports/pdf/pdf_document.h"
#include "reports/pdf/report_pdf.h"

namespace pennrix::reports {

namespace {

const TextStyle TITLE{true, 18, 22, {}, Align::CENTER};
const TextStyle META{false, 8, 10, Color::hex("#64748b"), Align::LEFT};
const TextStyle NAME{false, 8, 10, {}, Align::LEFT};
const TextStyle NUMBER{false, 8, 10, {}, Align::CENTER};
const TextStyle HEADER{true, 8, 10, Color::hex("#ffffff"), Align::CENTER};
const Color HEADER_BACKGROUND = Color::hex("#334155");
const Color FOOTER_BACKGROUND = Color::hex("#eef2f7");
const std::string DASH = "\u2013";

// With the subjects the widths add up to 45 + 188 + 14 + 30 = 277 mm, which is A4 landscape (297
// mm) less the document's margin of 10 mm on both sides. A change to one width has to be taken
// from another.
constexpr float STUDENT_WIDTH = mm(45);
constexpr float AVERAGE_WIDTH = mm(14);
constexpr float STATUS_WIDTH = mm(30);
constexpr float SUBJECTS_WIDTH = mm(188);

// A missing value shows as a dash, so it cannot be mistaken for a grade.
std::string number(const std::optional<core::Decimal>& value) {
    return value ? core::format_decimal_de(*value, 2) : DASH;
}

// Without a colour the table leaves the cell unfilled; this covers a band that is none of the
// three.
std::optional<Color> band_background(std::string_view band) {
    if (band == services::BAND_NEGATIVE)
        return Color::hex("#fbe3e3");
    if (band == services::BAND_BORDERLINE)
        return Color::hex("#fbeed4");
    if (band == services::BAND_GOOD)
        return Color::hex("#e6f3e1");
    return std::nullopt;
}

// Negative grades come before borderline ones: a student with two negative and one borderline
// shows "Negativ (2)", and the borderline one is not mentioned.
std::string status(const services::ConferenceRow& row) {
    if (row.negativ_count > 0)
        return "Negativ (" + std::to_string(row.negativ_count) + ")";
    if (row.grenzfall_count > 0)
        return "Grenzfall (" + std::to_string(row.grenzfall_count) + ")";
    return DASH;
}

}  // namespace

std::string build_conference_pdf(db::Connection& db, const records::SchoolClass& school_class,
                                 std::span<const records::ClassGroup> class_groups,
                                 const services::ConferenceMatrix& matrix,
                                 std::string_view term_label) {
    PdfDocument document{"Notenkonferenz " + school_class.name};
    auto year = records::SchoolYearRepository(db).find(school_class.school_year_id);
    const std::string dot = " \u00B7 ";

    document.paragraph("Notenkonferenz \u2013 " + school_class.name, TITLE, 6);
    document.paragraph((year ? year->name : std::string()) + dot + std::string(term_label) + dot +
                           "Erstellt: " + core::Timestamp::now().local_display() + dot +
                           "Rot ab 4,50 (Negativ), Gelb ab 3,50 (Grenzfall)",
                       META);
    document.space(mm(5));

    PdfTable table;
    table.pad_left = table.pad_right = 4;
    table.pad_top = table.pad_bottom = 3;
    table.vertical_align = VerticalAlign::MIDDLE;
    table.column_widths.push_back(STUDENT_WIDTH);
    table.header.push_back({"Schüler", HEADER, HEADER_BACKGROUND});
    const float subject_width =
        class_groups.empty() ? 0 : SUBJECTS_WIDTH / static_cast<float>(class_groups.size());
    for (const auto& group : class_groups) {
        table.column_widths.push_back(subject_width);
        table.header.push_back({group.subject, HEADER, HEADER_BACKGROUND});
    }
    table.column_widths.push_back(AVERAGE_WIDTH);
    table.header.push_back({"\u00D8", HEADER, HEADER_BACKGROUND});
    table.column_widths.push_back(STATUS_WIDTH);
    table.header.push_back({"Status", HEADER, HEADER_BACKGROUND});

    for (const auto& row : matrix.rows) {
        std::vector<PdfCell> cells;
        cells.push_back({row.student.last_name + ", " + row.student.first_name, NAME, {}});
        for (const auto& cell : row.cells) {
            cells.push_back({number(cell.standing), NUMBER, band_background(cell.band)});
        }
        cells.push_back({number(row.average), NUMBER, {}});
        cells.push_back({status(row), NUMBER, {}});
        table.rows.push_back(std::move(cells));
    }

    std::vector<PdfCell> footer;
    footer.push_back({"Klassenschnitt", NAME, FOOTER_BACKGROUND});
    for (const auto& column : matrix.column_averages) {
        footer.push_back({number(column.average), NUMBER, FOOTER_BACKGROUND});
    }
    footer.push_back({"", NUMBER, FOOTER_BACKGROUND});
    footer.push_back({"", NUMBER, FOOTER_BACKGROUND});
    table.rows.push_back(std::move(footer));
    table.last_row_top_line = std::make_pair(0.5f, Color::hex("#94a3b8"));

    document.table(table);
    return document.bytes();
}

}  // namespace pennrix::reports
