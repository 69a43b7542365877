// The reports for a chosen school year, class, subject and term over a real server on the demo
// data set, held against the whole-book downloads.
#include <gtest/gtest.h>

#include "db/connection.h"

#include "demo/demo_data.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "shell_server.h"
#include "support/pdf_tools.h"
#include "support/test_files.h"
#include "support/xlsx_cells.h"

namespace pennrix::test {
namespace {

using pennrix::testing::TempDir;

using CsvRow = std::vector<std::string>;

// Rows of a CSV download (after its byte-order mark), quoted fields unquoted.
std::vector<CsvRow> csv_rows(const std::string& text) {
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 3; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ';') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

struct Choice {
    std::string query;
    std::string year, school_class, subject, term;  // empty: open
};

// The whole-book rows that the choice covers, in their order, header first.
std::vector<CsvRow> covered(const std::vector<CsvRow>& whole, const Choice& choice) {
    const CsvRow& header = whole.at(0);
    auto column = [&](const std::string& name) {
        auto found = std::find(header.begin(), header.end(), name);
        return found == header.end() ? -1 : static_cast<int>(found - header.begin());
    };
    const std::vector<std::pair<int, std::string>> keys = {{column("Schuljahr"), choice.year},
                                                           {column("Klasse"), choice.school_class},
                                                           {column("Fach"), choice.subject},
                                                           {column("Halbjahr"), choice.term}};
    std::vector<CsvRow> rows = {header};
    for (std::size_t r = 1; r < whole.size(); ++r) {
        bool keep = true;
        for (const auto& [index, value] : keys) {
            if (index >= 0 && !value.empty() && whole[r][index] != value)
                keep = false;
        }
        if (keep)
            rows.push_back(whole[r]);
    }
    return rows;
}

class ChosenReports : public ::testing::Test {
  protected:
    ChosenReports() {
        auto db = db::open_database(m_server.settings().database_path);
        demo::load_demo_data(*db, false, core::Date{2026, 1, 15});
        for (const auto& year : records::SchoolYearRepository(*db).list()) {
            (year.is_active ? active_year : old_year) = year;
        }
        for (const auto& school_class : records::SchoolClassRepository(*db).list()) {
            if (school_class.school_year_id == old_year.id && old_class.id == 0)
                old_class = school_class;
            if (school_class.school_year_id == active_year.id && active_class.id == 0)
                active_class = school_class;
        }
    }

    std::string get_ok(const std::string& path) const {
        HttpReply reply = m_server.get(path);
        EXPECT_EQ(reply.status, 200) << path;
        return reply.body;
    }

    TempDir m_folder;
    ShellServer m_server{local_settings(m_folder.path())};
    records::SchoolYear active_year, old_year;
    records::SchoolClass active_class, old_class;
};

const std::vector<std::pair<std::string, std::string>> REPORTS = {
    {"fachliste", "/reports/fachliste.csv"},
    {"schuelerbericht", "/reports/schuelerbericht.csv"},
    {"zeugnisnoten", "/reports/zeugnisnoten.csv"},
    {"durchschnittsliste", "/reports/durchschnittsliste.csv"},
    {"noten", "/export/noten.csv"},
};

TEST_F(ChosenReports, RowsAreExactlyTheWholeBookRowsOfTheChoice) {
    const std::string old_id = std::to_string(old_year.id);
    const std::string class_id = std::to_string(old_class.id);
    const std::vector<Choice> choices = {
        {"", active_year.name, "", "", ""},
        {"?schuljahr=" + old_id, old_year.name, "", "", ""},
        {"?schuljahr=" + old_id + "&klasse=" + class_id, old_year.name, old_class.name, "", ""},
        {"?schuljahr=" + old_id + "&klasse=" + class_id + "&fach=Rechnungswesen&halbjahr=1",
         old_year.name, old_class.name, "Rechnungswesen", "1. Halbjahr"},
        {"?schuljahr=" + old_id + "&fach=Rechnungswesen&halbjahr=2", old_year.name, "",
         "Rechnungswesen", "2. Halbjahr"},
        // Odd values are left out: the active year, all classes, all subjects, both terms.
        {"?schuljahr=999&klasse=abc&fach=Latein&halbjahr=3", active_year.name, "", "", ""},
        {"?schuljahr=%FF%00&klasse=-1&halbjahr=", active_year.name, "", "", ""},
        // A class of another year than the chosen one selects nothing.
        {"?klasse=" + class_id, active_year.name, "", "", ""},
    };
    for (const auto& [key, whole_path] : REPORTS) {
        const std::vector<CsvRow> whole = csv_rows(get_ok(whole_path));
        for (const auto& choice : choices) {
            const std::string path = "/reports/auswahl/" + key + ".csv" + choice.query;
            const std::vector<CsvRow> rows = csv_rows(get_ok(path));
            const std::vector<CsvRow> expected = covered(whole, choice);
            EXPECT_EQ(rows, expected) << path;
            if (key != "fachliste" && choice.year == old_year.name && choice.subject.empty()) {
                EXPECT_GT(rows.size(), 1u) << path << ": the demo year has rows";
            }
        }
    }
}

TEST_F(ChosenReports, DownloadsAreNamedAfterTheChoiceAndUnknownKeysAnswer404) {
    const std::string query = "?schuljahr=" + std::to_string(old_year.id) +
                              "&klasse=" + std::to_string(old_class.id) +
                              "&fach=Rechnungswesen&halbjahr=1";
    const std::string stem =
        "zeugnisnoten-2024-25-" + old_class.name + "-Rechnungswesen-1-Halbjahr";
    const std::pair<std::string, std::string> cases[] = {
        {"csv", "text/csv; charset=utf-8"},
        {"pdf", "application/pdf"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    };
    for (const auto& [extension, type] : cases) {
        HttpReply reply = m_server.get("/reports/auswahl/zeugnisnoten." + extension + query);
        EXPECT_EQ(reply.status, 200) << extension;
        EXPECT_EQ(reply.header("Content-Type"), type);
        EXPECT_EQ(reply.header("Content-Disposition"),
                  "attachment; filename=\"" + stem + "." + extension + "\"");
        HttpReply unknown = m_server.get("/reports/auswahl/unbekannt." + extension);
        EXPECT_EQ(unknown.status, 404);
        EXPECT_EQ(unknown.body, "Unbekannter Report.");
    }
    EXPECT_EQ(m_server.get("/reports/unbekannt.xlsx").status, 404);
}

TEST_F(ChosenReports, SpreadsheetHoldsTheCsvRowsAsNumbersAndTexts) {
    const std::string query = "?schuljahr=" + std::to_string(old_year.id) +
                              "&klasse=" + std::to_string(old_class.id) + "&fach=Rechnungswesen";
    const auto rows = csv_rows(get_ok("/reports/auswahl/durchschnittsliste.csv" + query));
    const auto sheet =
        pennrix::testing::read_xlsx(get_ok("/reports/auswahl/durchschnittsliste.xlsx" + query));
    EXPECT_EQ(sheet.sheet_name, "Durchschnittsliste");
    ASSERT_GT(rows.size(), 2u);
    const std::string last_row = std::to_string(rows.size());
    EXPECT_NE(sheet.sheet.find("<autoFilter ref=\"A1:H" + last_row + "\"/>"), std::string::npos);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string row = std::to_string(r + 1);
        EXPECT_EQ(sheet.cells.at("A" + row).value, rows[r][0]);
        EXPECT_EQ(sheet.cells.at("D" + row).value, rows[r][3]);
        if (r == 0 || rows[r][6].empty())
            continue;
        // "Schnitt" as a number with two places, the same value as the CSV's text.
        const auto& average = sheet.cells.at("G" + row);
        EXPECT_EQ(average.kind, "number");
        EXPECT_EQ(average.format, "0.00");
        EXPECT_DOUBLE_EQ(std::stod(average.value), std::stod(rows[r][6])) << row;
    }
    // The whole-book spreadsheet of the same table has every row.
    const auto whole = pennrix::testing::read_xlsx(get_ok("/reports/zeugnisnoten.xlsx"));
    const auto whole_rows = csv_rows(get_ok("/reports/zeugnisnoten.csv"));
    EXPECT_TRUE(whole.cells.count("A" + std::to_string(whole_rows.size())));
    EXPECT_FALSE(whole.cells.count("A" + std::to_string(whole_rows.size() + 1)));
}

TEST_F(ChosenReports, ClassListPdfNamesSchoolTeacherClassTermAndHasASignatureLine) {
    const std::string pdf =
        get_ok("/reports/auswahl/zeugnisnoten.pdf?schuljahr=" + std::to_string(old_year.id) +
               "&klasse=" + std::to_string(old_class.id) + "&halbjahr=1");
    const std::string text = pennrix::testing::poppler("pdftotext -layout", pdf);
    for (const std::string& expected :
         {std::string("Zeugnisnotenliste – Klasse ") + old_class.name,
          std::string("Handelsakademie Musterstadt (Demo) · Katrin Lindner (Demo)"),
          "Schuljahr " + old_year.name + " · Klasse " + old_class.name +
              " · 1. Halbjahr · Datum: " + core::Date::today().german(),
          std::string("Datum, Unterschrift")}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    // The class and the year stand in the heading, not in every row.
    EXPECT_EQ(text.find("Schuljahr  "), std::string::npos);
    EXPECT_EQ(text.find("\f"), text.size() - 1) << "one page for one class";
}

TEST_F(ChosenReports, ReportsPageOffersTheChoiceWithTheActiveYearFirst) {
    const std::string page = get_ok("/reports/?klasse=abc&halbjahr=%FF");
    EXPECT_NE(page.find("<h1>Berichte &amp; Export</h1>"), std::string::npos);
    EXPECT_NE(page.find("<option value=\"" + std::to_string(active_year.id) + "\" selected>" +
                        active_year.name + "</option>"),
              std::string::npos);
    EXPECT_NE(page.find("<option value=\"" + std::to_string(active_class.id) + "\">" +
                        active_class.name + "</option>"),
              std::string::npos);
    EXPECT_NE(page.find("<option value=\"gesamt\" selected>Gesamt</option>"), std::string::npos);
    EXPECT_NE(page.find("href=\"/reports/auswahl/noten.xlsx?schuljahr=" +
                        std::to_string(active_year.id) + "&amp;halbjahr=gesamt\""),
              std::string::npos);
    EXPECT_NE(page.find("href=\"/reports/noten-audit.xlsx\""), std::string::npos);
}

}  // namespace
}  // namespace pennrix::test
