#include "reports/pdf/early_warning_pdf.h"

#include "core/number_format.h"
#include "reports/pdf/pdf_document.h"

namespace pennrix::reports {

namespace {

const TextStyle SENDER{false, 9, 12, Color::hex("#475569"), Align::LEFT};
const TextStyle TITLE{true, 15, 19, {}, Align::LEFT};
const TextStyle BODY{false, 10, 13, {}, Align::LEFT};
const TextStyle STRONG{true, 10, 13, {}, Align::LEFT};
const TextStyle CELL{false, 8, 9, {}, Align::LEFT};
const TextStyle CELL_HEADER{true, 8, 9, Color::hex("#ffffff"), Align::LEFT};
const TextStyle SMALL{false, 8, 10, Color::hex("#475569"), Align::LEFT};
const Color HEADER_BACKGROUND = Color::hex("#334155");
const Color NOT_COUNTING = Color::hex("#f1f5f9");
const Color LINE = Color::hex("#94a3b8");
constexpr float MARGIN = mm(18);

std::string replace_all(std::string text, std::string_view from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string personal_wording(const EarlyWarningLetter& letter, const EarlyWarningIssue& issue) {
    std::string text = issue.wording;
    text = replace_all(std::move(text), "[Name]", letter.student_name);
    text = replace_all(std::move(text), "[Vorname]", letter.first_name);
    text = replace_all(std::move(text), "[Fach]", letter.subject);
    text = replace_all(std::move(text), "[Klasse]", letter.class_name);
    return replace_all(std::move(text), "[Halbjahr]", letter.term_label);
}

std::string shown(const std::optional<core::Decimal>& value) {
    return value ? core::format_decimal_de(*value, 2) : "\u2013";
}

// The results behind the standing: per category its counting and not counting results.
PdfTable results_table(const services::StandingExplanation& explanation) {
    PdfTable table;
    table.column_widths = {mm(22), mm(60), mm(38), mm(16), mm(34)};
    table.pad_top = table.pad_bottom = 1.5f;
    for (const char* header : {"Datum", "Leistung", "Kategorie", "Note", "Zählt"})
        table.header.push_back({header, CELL_HEADER, HEADER_BACKGROUND});
    for (const auto& category : explanation.categories) {
        for (const auto& result : category.results) {
            const std::optional<Color> shade =
                result.value ? std::nullopt : std::optional<Color>(NOT_COUNTING);
            table.rows.push_back(
                {{result.assessment.date.german(), CELL, shade},
                 {result.assessment.title, CELL, shade},
                 {category.category.name + " (Gewicht " +
                      core::format_decimal_de_shortest(category.category.weight) + ")",
                  CELL, shade},
                 {result.value ? core::format_decimal_de_shortest(*result.value) : "\u2013", CELL,
                  shade},
                 {result.value ? "ja" : "nein \u2013 " + result.reason, CELL, shade}});
        }
    }
    return table;
}

// Two signature fields side by side: a line to sign on with its label below.
void signature_lines(PdfDocument& document, const std::string& left, const std::string& right) {
    const std::string line = "____________________________________";
    PdfTable table;
    table.column_widths = {mm(85), mm(85)};
    table.grid_color = Color::hex("#ffffff");
    table.pad_left = 0;
    table.header = {{line + "\n" + left, SMALL, {}}, {line + "\n" + right, SMALL, {}}};
    document.space(mm(10));
    document.table(table);
}

void letter_page(PdfDocument& document, const EarlyWarningLetter& letter,
                 const EarlyWarningIssue& issue) {
    const std::string dot = " \u00B7 ";
    document.paragraph(issue.school_name.empty() ? std::string("Schule") : issue.school_name,
                       SENDER);
    if (!issue.teacher_name.empty())
        document.paragraph(issue.teacher_name, SENDER);
    document.paragraph(issue.issued_on.german(),
                       {false, 9, 12, Color::hex("#475569"), Align::LEFT});
    document.space(mm(6));
    document.paragraph("Frühwarnung \u2013 " + letter.subject, TITLE, 4);
    document.paragraph("Schüler/in: " + letter.student_name + dot + "Klasse " + letter.class_name +
                           dot + "Schuljahr " + letter.school_year,
                       STRONG);
    document.paragraph("Fach: " + letter.subject + dot + letter.term_label + dot +
                           "Aktueller Stand: " + shown(letter.explanation.standing),
                       STRONG, mm(5));
    document.paragraph(personal_wording(letter, issue), BODY, mm(4));

    document.paragraph("Leistungen, die zum Stand geführt haben", STRONG, 2);
    document.table(results_table(letter.explanation));
    if (!letter.explanation.arithmetic.empty()) {
        document.space(3);
        // "≈" is not in the fonts' character set.
        document.paragraph("Gewichteter Schnitt der Kategorien: " +
                               replace_all(letter.explanation.arithmetic, "≈", "= gerundet"),
                           SMALL);
    }
    document.space(mm(4));
    document.paragraph(counselling_sentence(letter, issue), BODY, mm(4));

    document.paragraph("Vereinbarte Fördermaßnahmen:", STRONG, mm(7));
    for (int line = 0; line < 3; ++line) {
        document.rule(0.5f, LINE);
        document.space(mm(7));
    }
    document.paragraph("Mit freundlichen Grüßen", BODY);
    signature_lines(document, "Datum, Unterschrift der Lehrkraft",
                    "Unterschrift der Erziehungsberechtigten");
}

}  // namespace

std::string counselling_sentence(const EarlyWarningLetter& letter, const EarlyWarningIssue& issue) {
    return "Nach § 19 Abs. 3a Schulunterrichtsgesetz laden wir Sie und " + letter.first_name +
           " zu einem beratenden Gespräch ein, in dem wir die Leistungssituation besprechen und "
           "Fördermaßnahmen vereinbaren. Vorgeschlagener Termin: " +
           issue.meeting + ", Ort: " + issue.place +
           ". Ist Ihnen dieser Termin nicht möglich, vereinbaren Sie bitte einen anderen.";
}

std::string build_early_warning_pdf(std::span<const EarlyWarningLetter> letters,
                                    const EarlyWarningIssue& issue) {
    PdfDocument document{letters.size() == 1
                             ? "Frühwarnung " + letters[0].student_name + " " + letters[0].subject
                             : std::string("Frühwarnungen"),
                         Orientation::PORTRAIT, MARGIN};
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i > 0)
            document.new_page();
        letter_page(document, letters[i], issue);
    }
    return document.bytes();
}

}  // namespace pennrix::reports
