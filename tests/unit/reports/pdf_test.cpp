#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "records/class_group_repository.h"
#include "records/school_class_repository.h"
#include "reports/pdf/pdf_document.h"
#include "reports/pdf/report_pdf.h"
#include "reports/pdf/winansi.h"
#include "support/pdf_tools.h"
#include "unit/reports/sample_grade_book.h"

namespace pennrix::reports {
namespace {

using pennrix::testing::poppler;
using ::testing::HasSubstr;
using testing::SampleGradeBookTest;

// pdftotext ends a page with a form feed, so the pages are the pieces before each one: "a\fb\f"
// gives two. Text after the last form feed is dropped, and text without one gives no pages.
std::vector<std::string> pages(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0, end = 0;
    while ((end = text.find('\f', start)) != std::string::npos) {
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// "á" has a place in the character set and stays (E1), while "ř" and "Ł" lose their marks. A tab
// becomes a space. An invalid byte gives "?", and so does "日", once and not for each of its three
// bytes.
TEST(WinAnsi, KeepsTheStandardFontsCharactersAndTransliteratesTheRest) {
    EXPECT_EQ(to_winansi("Müller – Ø · €"), "M\xFCller \x96 \xD8 \xB7 \x80");
    EXPECT_EQ(to_winansi("Dvořák Łukasz Şahin"), "Dvor\xE1k Lukasz Sahin");
    EXPECT_EQ(to_winansi("a\tb\xFF"), "a b?");
    EXPECT_EQ(to_winansi("日"), "?");
}

class PdfTest : public SampleGradeBookTest {};

TEST_F(PdfTest, ReportRepeatsItsHeaderRowOnEveryPageAndSetsDataLiterally) {
    build_sample();
    for (int i = 0; i < 80; ++i) {
        add_student(mia.school_class_id, "Name<" + std::to_string(i) + ">&", "Řehoř");
    }
    std::string pdf = build_report_pdf(db(), "schuelerbericht");
    ASSERT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_THAT(poppler("pdfinfo", pdf), ::testing::ContainsRegex("Title: +Schuelerbericht\n"));

    std::string text = poppler("pdftotext -layout", pdf);
    auto all = pages(text);
    ASSERT_GE(all.size(), 2u);
    for (const auto& page : all) {
        EXPECT_THAT(page, HasSubstr("Allgemeine Notiz")) << "header row on every page";
    }
    EXPECT_THAT(all[0], HasSubstr("Schuelerbericht"));
    EXPECT_THAT(all[0], HasSubstr("Eva Berger | Erstellt: "));
    EXPECT_THAT(all[0], HasSubstr("| Zeilen: 84"));
    EXPECT_THAT(text, HasSubstr("Name<7>&"));

    EXPECT_THAT(text, HasSubstr("Rehor"));
    EXPECT_THAT(text, HasSubstr("Öztürk"));
    // Twelve narrow columns: the long headers shrink rather than break inside a word.
    for (const auto& page : all) {
        EXPECT_THAT(page, HasSubstr("Kategorie-Schnitte"));
        EXPECT_THAT(page, HasSubstr("Fachnotiz"));
    }
}

// A stored name of any length still gives a document: libharu refuses strings of 64 KiB.
TEST_F(PdfTest, TextsOfAnyLengthAreCutWithAnEllipsis) {
    if (on_postgres())
        GTEST_SKIP() << "texts longer than their column can only stand in the file";
    build_sample();
    add_student(mia.school_class_id, std::string(70000, 'L'), std::string(200000, 'W') + " Ende");
    for (const char* report : {"schuelerbericht", "durchschnittsliste"}) {
        std::string pdf = build_report_pdf(db(), report);
        ASSERT_EQ(pdf.rfind("%PDF", 0), 0u) << report;
        std::string text = poppler("pdftotext", pdf);
        EXPECT_THAT(text, HasSubstr("LLLL")) << report;
        EXPECT_THAT(text, HasSubstr("…")) << report;
    }
}

TEST_F(PdfTest, EmptyReportHasTitleMetaAndHeaderOnly) {
    std::string text = poppler("pdftotext -layout", build_report_pdf(db(), "fachliste"));
    EXPECT_EQ(pages(text).size(), 1u);
    EXPECT_THAT(text, HasSubstr("Zeilen: 0"));
    EXPECT_THAT(text, HasSubstr("Aktive Schueler"));
}

TEST_F(PdfTest, ConferenceSheetShowsBandsStatusAndFooter) {
    build_sample();
    records::SchoolClass school_class =
        records::SchoolClassRepository(db()).get(*mia.school_class_id);
    auto groups = records::ClassGroupRepository(db()).list_by_class(school_class.id);
    auto students = records::StudentRepository(db()).list_by_class(school_class.id);
    // The matrix is built from the students it is given, so inactive ones have to be taken out
    // first. Ali, with zero points in the exam, is then the one negative case.
    std::erase_if(students, [](const records::Student& s) { return !s.is_active; });
    auto matrix = services::build_conference_matrix(db(), students, groups, "gesamt");

    std::string pdf = build_conference_pdf(db(), school_class, groups, matrix, "Gesamt");
    EXPECT_THAT(poppler("pdfinfo", pdf), ::testing::ContainsRegex("Title: +Notenkonferenz 2A\n"));
    std::string text = poppler("pdftotext -layout", pdf);
    EXPECT_THAT(text, HasSubstr("Notenkonferenz – 2A"));
    EXPECT_THAT(text, HasSubstr("2025/26 · Gesamt · Erstellt: "));
    EXPECT_THAT(text, HasSubstr("Rot ab 4,50 (Negativ), Gelb ab 3,50 (Grenzfall)"));
    EXPECT_THAT(text, HasSubstr("Negativ (1)"));
    EXPECT_THAT(text, HasSubstr("5,00"));
    EXPECT_THAT(text, HasSubstr("Klassenschnitt"));
    EXPECT_THAT(text, HasSubstr("Ø"));
}

}  // namespace
}  // namespace pennrix::reports
