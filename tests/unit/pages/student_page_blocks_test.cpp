#include "pages/students/student_page_blocks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "records/grade_computation.h"
#include "services/grading/grade_display.h"
#include "support/test_files.h"
#include "web/templates.h"

namespace pennrix::pages {
namespace {

using nlohmann::ordered_json;

// The blocks as the page's template wrote them when it repeated them itself, and the same place
// in the template as it is now.
constexpr const char* TEMPLATE_ROWS =
    "      <tbody>\n"
    "        {{#rows}}\n"
    "        <tr><td>{{date}}</td><td>{{term}}</td><td>{{assessment}}</td><td>{{category}}</td>"
    "<td class=\"number\">{{display}}{{#is_excused}} <span class=\"badge\">entschuldigt</span>"
    "{{/is_excused}}</td><td>{{comment}}</td></tr>\n"
    "        {{/rows}}\n"
    "      </tbody>\n";
constexpr const char* TEMPLATE_POINTS =
    "    {{#points}}\n"
    "    <circle class=\"trend-point\" cx=\"{{x}}\" cy=\"{{y}}\" r=\"5\"><title>{{title}}</title>"
    "</circle>\n"
    "    {{/points}}\n";
constexpr const char* WRITTEN_ROWS = "      <tbody>\n        {{{rows}}}\n      </tbody>\n";
constexpr const char* WRITTEN_POINTS = "    {{{points}}}\n";

core::Decimal number(const char* text) {
    return *core::Decimal::parse(text);
}

// A subject whose texts need every escape, and a second one whose results belong elsewhere.
struct Fixture {
    Fixture() {
        odd.group = {1, 1, 1, "1A", "Geo & <Wirt> \"sch'aft\"", records::Term::FIRST, ""};
        other.group = {2, 1, 1, "1A", "Deutsch", records::Term::FIRST, ""};
        records::GradeCategory exams;
        exams.id = 10;
        exams.name = "Mündlich & <Schriftlich> \"x\"";
        exams.entry_type = records::EntryType::POINTS;
        records::GradeCategory homework;
        homework.id = 11;
        homework.name = "Hausübung";
        homework.entry_type = records::EntryType::NOTE;
        odd.categories = {exams, homework};
        other.categories = {homework};
        add(odd, 100, 10, "Test \"A\" <1> & 'B' Größe", "2025-10-14", records::Term::FIRST);
        add(odd, 101, 11, "Referat", "2026-03-02", records::Term::SECOND);
        add(odd, 102, 10, "", "2026-03-03", records::Term::SECOND);
        add(other, 200, 11, "Aufsatz", "2025-11-05", records::Term::FIRST);
    }

    static void add(Subject& subject, std::int64_t id, std::int64_t category, const char* title,
                    const char* date, records::Term term) {
        records::Assessment assessment;
        assessment.id = id;
        assessment.class_group_id = subject.group.id;
        assessment.category_id = category;
        assessment.title = title;
        assessment.date = *core::Date::parse_iso(date);
        assessment.term = term;
        if (category == 10)
            assessment.max_points = number("24.00");
        subject.assessments.emplace(id, assessment);
    }

    void listed(const Subject& subject, std::int64_t assessment_id,
                std::optional<const char*> value, const char* comment, bool is_excused = false) {
        const records::Assessment& assessment = subject.assessments.at(assessment_id);
        const records::GradeCategory* category = &subject.categories.front();
        for (const auto& candidate : subject.categories) {
            if (candidate.id == assessment.category_id)
                category = &candidate;
        }
        ResultEntry entry{&subject, &assessment, category, {}, {}};
        entry.grade.assessment_id = assessment_id;
        entry.grade.comment = comment;
        entry.grade.is_excused = is_excused;
        if (value && category->entry_type == records::EntryType::POINTS)
            entry.grade.points = number(*value);
        else if (value)
            entry.grade.value = number(*value);
        entry.value = records::effective_value(entry.grade, assessment, category->entry_type);
        results.push_back(entry);
    }

    Subject odd;
    Subject other;
    std::vector<ResultEntry> results;
};

// The template escapes ' as &apos;, the page's own writers (and its form widgets) as &#39;: the
// same character to every browser. Everything else must be the same, byte for byte.
std::string with_numeric_apostrophes(std::string html) {
    for (auto at = html.find("&apos;"); at != std::string::npos; at = html.find("&apos;", at))
        html.replace(at, 6, "&#39;");
    return html;
}

class StudentPageBlocks : public ::testing::Test {
  protected:
    std::string render(const char* text, const ordered_json& view) {
        pennrix::testing::write_file(m_dir.path() / "block.html", text);
        return web::TemplateEngine({m_dir.path()}).render("block.html", view);
    }

    pennrix::testing::TempDir m_dir{"pennrix-student-blocks"};
};

TEST_F(StudentPageBlocks, GradeRowsReadAsTheTemplateWroteThem) {
    Fixture book;
    book.listed(book.odd, 100, "18.50", "sagt \"gut\" & <b>fett</b> — O'Brien, Übung ä ö ß");
    book.listed(book.other, 200, "2", "nicht in diesem Fach");
    book.listed(book.odd, 101, std::nullopt, "", true);                  // excused, no value
    book.listed(book.odd, 102, std::nullopt, "Punkte fehlen & <nach>");  // missing points
    book.listed(book.odd, 101, "1", "'einfach'", true);

    ordered_json rows = ordered_json::array();
    for (const auto& entry : book.results) {
        if (entry.subject != &book.odd)
            continue;
        rows.push_back({{"date", entry.assessment->date.german()},
                        {"term", records::term_label(entry.assessment->term)},
                        {"assessment", entry.assessment->title},
                        {"category", entry.category->name},
                        {"display", services::grade_display(&entry.grade, *entry.assessment,
                                                            entry.category->entry_type)},
                        {"comment", entry.grade.comment},
                        {"is_excused", entry.grade.is_excused}});
    }
    ASSERT_EQ(rows.size(), 4u);
    const std::string written =
        render(WRITTEN_ROWS, {{"rows", student_grade_rows(book.odd, book.results)}});
    EXPECT_EQ(written, with_numeric_apostrophes(render(TEMPLATE_ROWS, {{"rows", rows}})));
    EXPECT_NE(written.find("<td>sagt &quot;gut&quot; &amp; &lt;b&gt;fett&lt;/b&gt; — O&#39;Brien"),
              std::string::npos);
    EXPECT_EQ(written.find("nicht in diesem Fach"), std::string::npos);
}

TEST_F(StudentPageBlocks, TrendPointsReadAsTheTemplateWroteThem) {
    const std::vector<TrendEntry> entries = {
        {"14.10.2025", "Geo & <Wirt> \"sch'aft\"", "Test \"A\" <1> & 'B' Größe", number("2.0")},
        {"15.10.2025", "Deutsch", "Referat", std::nullopt},
        {"16.10.2025", "Deutsch", "", number("4.5")},
        {"17.10.2025", "Mathematik", "Schularbeit 1", number("1")},
    };
    const GradeTrend trend = build_grade_trend(entries);
    ordered_json points = ordered_json::array();
    for (const auto& point : trend.points)
        points.push_back({{"x", point.x}, {"y", point.y}, {"title", point.title}});
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(render(WRITTEN_POINTS, {{"points", trend_points_svg(trend)}}),
              with_numeric_apostrophes(render(TEMPLATE_POINTS, {{"points", points}})));
}

}  // namespace
}  // namespace pennrix::pages
