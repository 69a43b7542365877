#include "pages/reports/chosen_report_pages.h"

#include <nlohmann/json.hpp>

#include <array>

#include "pages/reports/downloads.h"
#include "pages/reports/report_choice.h"
#include "pages/reports/xlsx_download.h"
#include "reports/pdf/chosen_report_pdf.h"
#include "reports/pdf/pdf_document.h"
#include "reports/tables/builders.h"
#include "reports/tables/chosen_reports.h"
#include "reports/tables/csv.h"
#include "web/context.h"
#include "web/router.h"

namespace pennrix::pages {

namespace {

using nlohmann::ordered_json;
using web::MethodRule;
using web::RequestContext;

// The whole-book tables as spreadsheets, under the names of their CSV files.
struct WholeBookTable {
    std::string_view key;
    std::string_view title;
    std::string_view file_name;
    reports::TableProducer write;
};

const std::array<WholeBookTable, 6> WHOLE_BOOK_TABLES = {{
    {"fachliste", "Fachliste", "fachliste.xlsx", reports::write_subject_download},
    {"schuelerbericht", "Schülerbericht", "schuelerbericht.xlsx", reports::write_student_report},
    {"zeugnisnoten", "Zeugnisnotenliste", "zeugnisnoten.xlsx", reports::write_final_grades},
    {"durchschnittsliste", "Durchschnittsliste", "durchschnittsliste.xlsx",
     reports::write_averages},
    {"noten", "Notenliste", "noten-export.xlsx", reports::write_grades},
    {"noten-audit", "Notenänderungen", "noten-audit.xlsx", reports::write_grade_audit},
}};

// A file name part in plain ASCII: umlauts spelt out, everything else but letters and digits a
// hyphen ("2026/27" gives "2026-27", "Bewegung und Sport" "Bewegung-und-Sport").
std::string file_name_part(std::string_view text) {
    static const std::array<std::pair<std::string_view, std::string_view>, 7> SPELT = {
        {{"ä", "ae"},
         {"ö", "oe"},
         {"ü", "ue"},
         {"Ä", "Ae"},
         {"Ö", "Oe"},
         {"Ü", "Ue"},
         {"ß", "ss"}}};
    std::string part;
    for (std::size_t i = 0; i < text.size();) {
        bool spelt = false;
        for (const auto& [letter, spelling] : SPELT) {
            if (text.substr(i, letter.size()) == letter) {
                part += spelling;
                i += letter.size();
                spelt = true;
                break;
            }
        }
        if (spelt)
            continue;
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        if (std::isalnum(c) && c < 0x80)
            part += static_cast<char>(c);
        else if (!part.empty() && part.back() != '-')
            part += '-';
    }
    while (!part.empty() && part.back() == '-')
        part.pop_back();
    return part;
}

// "zeugnisnoten-2026-27-1A-Mathematik-1-Halbjahr.pdf"
std::string chosen_file_name(const reports::ChosenReport& report, const ReportChoice& choice,
                             std::string_view extension) {
    std::string name(report.key);
    for (const std::string& part : {choice.year_name, choice.class_name,
                                    choice.filter.subject.value_or(""), choice.term_label}) {
        const std::string piece = file_name_part(part);
        if (!piece.empty())
            name += "-" + piece;
    }
    return name + "." + std::string(extension);
}

struct Chosen {
    const reports::ChosenReport* report;
    ReportChoice choice;

    // Writes the chosen part of the report into `sink`.
    std::function<void(reports::TableSink&)> producer(RequestContext& context) const {
        return [this, &context](reports::TableSink& sink) {
            report->write(context.db(), choice.filter, sink);
        };
    }
};

std::optional<Chosen> chosen(RequestContext& context) {
    const reports::ChosenReport* report =
        reports::find_chosen_report(context.text_param("report_key"));
    if (report == nullptr)
        return std::nullopt;
    return Chosen{report, report_choice(context.db(), context.request().query)};
}

web::Response unknown_report() {
    return web::Response::text("Unbekannter Report.", 404);
}

web::Response chosen_csv(RequestContext& context) {
    auto report = chosen(context);
    if (!report)
        return unknown_report();
    return download(csv_text_of(report->producer(context)), "text/csv; charset=utf-8",
                    chosen_file_name(*report->report, report->choice, "csv"));
}

web::Response chosen_xlsx(RequestContext& context) {
    auto report = chosen(context);
    if (!report)
        return unknown_report();
    // The rows are read after the handler has returned, on the download's own connection.
    return xlsx_download(
        context,
        [write = report->report->write, filter = report->choice.filter](
            db::Connection& db, reports::TableSink& sink) { write(db, filter, sink); },
        report->report->label, chosen_file_name(*report->report, report->choice, "xlsx"));
}

web::Response chosen_pdf(RequestContext& context) {
    auto report = chosen(context);
    if (!report)
        return unknown_report();
    const ReportChoice& choice = report->choice;
    const reports::ReportScope scope{choice.year_name, choice.class_name,
                                     choice.filter.subject.value_or(""), choice.term_label};
    // One class's rows at a time: the layout needs them all to size its columns.
    reports::TableCollector rows;
    report->producer(context)(rows);
    try {
        return download(reports::build_chosen_report_pdf(context.db(), report->report->label,
                                                         rows.take(), scope),
                        "application/pdf", chosen_file_name(*report->report, choice, "pdf"));
    } catch (const reports::PdfUnavailable& unavailable) {
        return web::Response::text(unavailable.what(), 503);
    }
}

web::Response whole_book_xlsx(RequestContext& context) {
    const std::string& key = context.text_param("table_key");
    for (const auto& table : WHOLE_BOOK_TABLES) {
        if (table.key == key)
            return xlsx_download(context, table.write, table.title, table.file_name);
    }
    return web::Response::text("Unbekannte Tabelle.", 404);
}

ordered_json option(const std::string& value, const std::string& label, bool selected) {
    return {{"value", value}, {"label", label}, {"selected", selected}};
}

}  // namespace

void add_chosen_report_routes(web::Router& router) {
    router.add("chosen_report_pdf", "/reports/auswahl/<slug:report_key>.pdf", MethodRule::Any,
               chosen_pdf);
    router.add("chosen_report_csv", "/reports/auswahl/<slug:report_key>.csv", MethodRule::Any,
               chosen_csv);
    router.add("chosen_report_xlsx", "/reports/auswahl/<slug:report_key>.xlsx", MethodRule::Any,
               chosen_xlsx);
    router.add("export_table_xlsx", "/reports/<slug:table_key>.xlsx", MethodRule::Any,
               whole_book_xlsx);
}

std::string whole_book_xlsx_url(RequestContext& context, std::string_view table_key) {
    return context.url_for("export_table_xlsx", {{"table_key", table_key}});
}

ordered_json chosen_reports_view(RequestContext& context) {
    const ReportChoice choice = report_choice(context.db(), context.request().query);
    ordered_json years = ordered_json::array();
    for (const auto& year : choice.years) {
        years.push_back(
            option(std::to_string(year.id), year.name, choice.filter.school_year_id == year.id));
    }
    ordered_json classes = ordered_json::array();
    classes.push_back(option("", "Alle Klassen", !choice.filter.school_class_id));
    for (const auto& school_class : choice.classes) {
        classes.push_back(option(std::to_string(school_class.id), school_class.name,
                                 choice.filter.school_class_id == school_class.id));
    }
    ordered_json subjects = ordered_json::array();
    subjects.push_back(option("", "Alle Fächer", !choice.filter.subject));
    for (const auto& subject : choice.subjects) {
        subjects.push_back(option(subject, subject, choice.filter.subject == subject));
    }
    ordered_json terms = ordered_json::array();
    for (const auto& [value, label] : {std::pair<std::string, std::string>{"gesamt", "Gesamt"},
                                       {"1", "1. Halbjahr"},
                                       {"2", "2. Halbjahr"}}) {
        terms.push_back(option(value, label, choice.term == value));
    }
    ordered_json reports = ordered_json::array();
    const web::UrlArgs query = choice.query();
    for (const auto& report : reports::CHOSEN_REPORTS) {
        const web::UrlArgs key = {{"report_key", report.key}};
        reports.push_back({{"label", std::string(report.label)},
                           {"name", std::string(report.label) + " der Auswahl"},
                           {"pdf_url", context.url_for("chosen_report_pdf", key, query)},
                           {"csv_url", context.url_for("chosen_report_csv", key, query)},
                           {"xlsx_url", context.url_for("chosen_report_xlsx", key, query)}});
    }
    if (choice.years.empty()) {
        return {{"id", "chosen-heading"},
                {"heading", "Für eine Klasse und ein Halbjahr"},
                {"choice", false},
                {"scope", "Noch kein Schuljahr angelegt."},
                {"has_reports", false}};
    }
    std::string scope = "Schuljahr " + choice.year_name;
    scope += choice.class_name.empty() ? " · alle Klassen" : " · Klasse " + choice.class_name;
    scope += " · " + (choice.filter.subject ? *choice.filter.subject : "alle Fächer");
    scope += " · " + choice.term_label;
    return {{"id", "chosen-heading"},
            {"heading", "Für eine Klasse und ein Halbjahr"},
            {"choice",
             {{"form_url", context.url_for("reports")},
              {"years", years},
              {"classes", classes},
              {"subjects", subjects},
              {"terms", terms}}},
            {"scope", scope},
            {"has_reports", true},
            {"reports", reports}};
}

}  // namespace pennrix::pages
