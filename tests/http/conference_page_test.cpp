// The conference page of a class over a real server.
#include <gtest/gtest.h>

#include <regex>

#include "grade_book_session.h"
#include "records/student_repository.h"

namespace pennrix::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// `query` is appended as it stands and brings its own "?": for class 7, "?halbjahr=2" gives
// "/klassen/7/konferenz/?halbjahr=2".
std::string conference_path(const records::SchoolClass& school_class,
                            const std::string& query = "") {
    return "/klassen/" + std::to_string(school_class.id) + "/konferenz/" + query;
}

// The students' names in table order.
std::vector<std::string> listed_students(const std::string& page) {
    // Tied to the exact markup of the row header: a further attribute on the cell or the link
    // would make the list come out empty. Static, so that the pattern is compiled once.
    static const std::regex row(R"re(<th scope="row"><a href="[^"]*">([^<]*)</a></th>)re");
    std::vector<std::string> names;
    // The default-constructed `end` marks the end of the matches. Group 1 is the link's text as it
    // stands in the HTML, with any escapes left in.
    for (std::sregex_iterator it(page.begin(), page.end(), row), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

// Two active pupils and one inactive one make the order, the counts and the averages tell apart
// right and wrong handling. By name alone Auer would precede Berg, so Tom in front shows that risk
// decides.
TEST(ConferencePage, ListsTheStudentsAtRiskFirstWithSummaryAndClassAverage) {
    GradeBookSession session;
    const auto school_class = session.add_class();
    const auto maths = session.add_subject(school_class, "Mathematik");
    const auto german = session.add_subject(school_class, "Deutsch");
    const auto anna = session.add_student(school_class, "Anna", "Auer");
    const auto tom = session.add_student(school_class, "Tom", "Berg");
    auto gone = session.add_student(school_class, "Ida", "Alt");
    // Changes just the local copy; the save() that follows brings it into the database the server
    // reads.
    gone.is_active = false;
    records::StudentRepository(session.db()).save(gone);
    const auto maths_work = session.add_assessment(
        session.add_category(maths, "Mitarbeit", records::EntryType::PARTICIPATION), "Stunde",
        "2025-10-01");
    const auto german_work = session.add_assessment(
        session.add_category(german, "Mitarbeit", records::EntryType::PARTICIPATION), "Stunde",
        "2025-10-01");
    session.add_grade(tom, maths_work, "-");    // 5.00: negative
    session.add_grade(tom, german_work, "~-");  // 4.00: borderline
    session.add_grade(anna, maths_work, "+");
    session.add_grade(anna, german_work, "+");
    // A grade that must not count: with a third 5,00 the Mathematik average would be (5 + 1 + 5) /
    // 3 = 3,67 instead of 3,00.
    session.add_grade(gone, maths_work, "-");

    const auto page = session.get(conference_path(school_class));
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(contains(page.body, "<h1>Notenkonferenz</h1>"));
    EXPECT_EQ(listed_students(page.body), (std::vector<std::string>{"Berg, Tom", "Auer, Anna"}));
    // The summary counts pupils, each under the worst risk: Tom has a 4,00 as well, yet he appears
    // as negative and leaves Grenzfall at 0.
    EXPECT_TRUE(contains(page.body, "<strong>1</strong> negativ"));
    EXPECT_TRUE(contains(page.body, "<strong>0</strong> Grenzfall"));
    EXPECT_TRUE(contains(page.body, "<strong>2</strong> Schülerinnen und Schüler"));
    // These labels count single subjects instead, so Tom's 5,00 and 4,00 show up as one of each.
    EXPECT_TRUE(contains(page.body, "<span class=\"risk risk-negativ\">Negativ (1)</span>"));
    EXPECT_TRUE(contains(page.body, "<span class=\"risk risk-grenzfall\">Grenzfall (1)</span>"));
    EXPECT_TRUE(contains(page.body, "band-negativ\">5,00<span class=\"band-label\">negativ"));
    // Columns by subject name: Deutsch (4,00 and 1,00), then Mathematik (5,00 and 1,00).
    EXPECT_TRUE(contains(page.body,
                         "<th scope=\"row\">Klassenschnitt</th>\n      <td></td>\n      "
                         "<td class=\"number\">2,50</td><td class=\"number\">3,00</td>"));
    // The session has added a single class, so this id belongs to none.
    EXPECT_EQ(session.get("/klassen/999/konferenz/").status, 404);
}

TEST(ConferencePage, OpensOnTheTermAllSubjectsShareOrOnTheWholeYear) {
    GradeBookSession session;
    const auto second_term_class = session.add_class("3A");
    session.add_subject(second_term_class, "Mathematik", records::Term::SECOND);
    session.add_subject(second_term_class, "Deutsch", records::Term::SECOND);
    const auto mixed_class = session.add_class("3B");
    session.add_subject(mixed_class, "Mathematik", records::Term::FIRST);
    session.add_subject(mixed_class, "Deutsch", records::Term::SECOND);
    const auto empty_class = session.add_class("3C");

    const struct {
        records::SchoolClass school_class;
        std::string query, label, pdf_term;
    } cases[] = {
        {second_term_class, "", "2. Halbjahr", "2"},
        {second_term_class, "?halbjahr=", "2. Halbjahr", "2"},
        {second_term_class, "?halbjahr=1", "1. Halbjahr", "1"},
        {mixed_class, "", "Gesamt", "gesamt"},
        {empty_class, "", "Gesamt", "gesamt"},
        {mixed_class, "?halbjahr=3", "Gesamt", "gesamt"},
        {mixed_class, "?halbjahr=%FF%00", "Gesamt", "gesamt"},
        {mixed_class, "?halbjahr=2", "2. Halbjahr", "2"},
    };
    for (const auto& test : cases) {
        const auto page = session.get(conference_path(test.school_class, test.query));
        EXPECT_EQ(page.status, 200) << test.school_class.name << test.query;
        EXPECT_TRUE(contains(page.body, "<p class=\"lead\">Klasse " + test.school_class.name +
                                            " · " + test.label + "</p>"))
            << test.school_class.name << test.query;
        EXPECT_TRUE(contains(page.body, "aria-current=\"page\">" + test.label + "</a>"))
            << test.school_class.name << test.query;
        // The sheet of the term shown, not of the term asked for.
        EXPECT_TRUE(contains(page.body, "<a class=\"button\" href=\"/klassen/" +
                                            std::to_string(test.school_class.id) +
                                            "/konferenz.pdf?halbjahr=" + test.pdf_term +
                                            "\">Als PDF</a>"))
            << test.school_class.name << test.query;
    }
}

}  // namespace
}  // namespace pennrix::test
