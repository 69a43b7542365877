// The report downloads and the reports page over a real server.
#include <gtest/gtest.h>

#include "db/connection.h"

#include "db/target.h"
#include "records/class_group_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "shell_server.h"
#include "support/pdf_tools.h"
#include "support/test_files.h"

namespace pennrix::test {
namespace {

using pennrix::testing::TempDir;

// The folder is declared before the server because the server's settings are built from its path.
// Members are destroyed in reverse order, so the server is gone before its folder. GoogleTest
// builds a new fixture for each test, so rows added in one test do not reach another.
class ReportPages : public ::testing::Test {
  protected:
    TempDir m_folder;
    ShellServer m_server{local_settings(m_folder.path())};
};

TEST_F(ReportPages, DownloadsCarryTheirTypeAndFileName) {
    struct Case {
        std::string path, type, file, starts_with;
    };
    const std::string bom = "\xEF\xBB\xBF";
    // The download name need not match the path: /export/noten.csv is sent as noten-export.csv.
    // The fachliste case pins the whole header row, the other CSV cases just the byte order mark,
    // and the PDF and ZIP cases the signature their formats start with.
    const std::vector<Case> cases = {
        {"/reports/fachliste.csv", "text/csv; charset=utf-8", "fachliste.csv",
         bom + "Schuljahr;Klasse;Fach;Aktives Halbjahr;Aktive Schüler;Kategorien;Leistungen\r\n"},
        {"/reports/schuelerbericht.csv", "text/csv; charset=utf-8", "schuelerbericht.csv", bom},
        {"/reports/zeugnisnoten.csv", "text/csv; charset=utf-8", "zeugnisnoten.csv", bom},
        {"/reports/durchschnittsliste.csv", "text/csv; charset=utf-8", "durchschnittsliste.csv",
         bom},
        {"/reports/noten-audit.csv", "text/csv; charset=utf-8", "noten-audit.csv", bom},
        {"/export/noten.csv", "text/csv; charset=utf-8", "noten-export.csv", bom},
        {"/reports/zeugnisnoten.pdf", "application/pdf", "zeugnisnoten.pdf", "%PDF"},
        {"/reports/export.zip", "application/zip", "pennrix-export.zip", "PK"},
    };
    for (const auto& c : cases) {
        HttpReply reply = m_server.get(c.path);
        EXPECT_EQ(reply.status, 200) << c.path;
        EXPECT_EQ(reply.header("Content-Type"), c.type) << c.path;
        EXPECT_EQ(reply.header("Content-Disposition"), "attachment; filename=\"" + c.file + "\"");
        // With a start position of 0, rfind() can match at the very beginning or not at all, so
        // this is a prefix test that does not search the rest of a large body.
        EXPECT_EQ(reply.body.rfind(c.starts_with, 0), 0u) << c.path;
    }
}

TEST_F(ReportPages, WithoutSchoolYearsTheChosenReportsAreEmpty) {
    HttpReply page = m_server.get("/reports/?schuljahr=1");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("Noch kein Schuljahr angelegt."), std::string::npos);
    EXPECT_EQ(page.body.find("name=\"schuljahr\""), std::string::npos) << "nothing to choose";
    HttpReply csv = m_server.get("/reports/auswahl/zeugnisnoten.csv?schuljahr=1");
    EXPECT_EQ(csv.status, 200);
    EXPECT_EQ(csv.body,
              "\xEF\xBB\xBFSchuljahr;Klasse;Fach;Nachname;Vorname;Schulnachricht;Jahresnote\r\n");
    EXPECT_EQ(m_server.get("/reports/auswahl/schuelerbericht.pdf").status, 200);
    EXPECT_EQ(m_server.get("/reports/auswahl/noten.xlsx").status, 200);
}

TEST_F(ReportPages, UnknownReportAndClassAnswer404) {
    HttpReply unknown = m_server.get("/reports/unbekannt.pdf");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(unknown.body, "Unbekannter PDF-Report.");
    EXPECT_EQ(m_server.get("/klassen/999/konferenz.pdf").status, 404);
}

TEST_F(ReportPages, ConferenceSheetIsNamedAfterTheClassAndShowsThePagesTerm) {
    {
        auto db = db::open_connection(db::database_target(m_server.settings()));
        records::SchoolYear year{0, "2025/26", {2025, 9, 1}, {2026, 6, 30}, true};
        records::SchoolYearRepository(*db).save(year);
        records::SchoolClass school_class{0, year.id, "2A_1", ""};
        records::SchoolClassRepository(*db).save(school_class);
        records::ClassGroup maths{
            0, school_class.id, year.id, "2A_1", "Mathematik", records::Term::SECOND, ""};
        records::ClassGroupRepository(*db).save(maths);
    }
    // Without "halbjahr" the page preselects the term every subject is in; the sheet follows it.
    const std::pair<std::string, std::string> cases[] = {
        {"", "2. Halbjahr"},
        {"?halbjahr=1", "1. Halbjahr"},
        {"?halbjahr=unsinn", "Gesamt"},
    };
    for (const auto& [query, term_label] : cases) {
        HttpReply reply = m_server.get("/klassen/1/konferenz.pdf" + query);
        EXPECT_EQ(reply.status, 200) << query;
        EXPECT_EQ(reply.header("Content-Type"), "application/pdf");
        EXPECT_EQ(reply.header("Content-Disposition"),
                  "attachment; filename=\"notenkonferenz-2A_1.pdf\"");
        EXPECT_NE(pennrix::testing::poppler("pdftotext -layout", reply.body).find(term_label),
                  std::string::npos)
            << query;
        EXPECT_NE(m_server.get("/klassen/1/konferenz/" + query).body.find(term_label),
                  std::string::npos)
            << query << " on the page";
    }
}

TEST_F(ReportPages, ReportsPageLinksEveryDownload) {
    HttpReply reply = m_server.get("/reports/");
    EXPECT_EQ(reply.status, 200);
    for (const char* link :
         {"/reports/fachliste.pdf", "/reports/fachliste.csv", "/reports/schuelerbericht.pdf",
          "/reports/durchschnittsliste.csv", "/reports/noten-audit.csv", "/export/noten.csv",
          "/reports/export.zip", "Schülerbericht"}) {
        // The last entry is a visible label, not a link; a plain substring search serves for both.
        EXPECT_NE(reply.body.find(link), std::string::npos) << link;
    }
}

}  // namespace
}  // namespace pennrix::test
