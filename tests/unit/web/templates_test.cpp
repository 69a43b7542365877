/*
 * Renders small templates from a temporary folder and checks how the engine treats values, search
 * folders, changed files and the form token. Each test first writes its files, then gives the
 * engine its root folders in search order and renders by a name relative to them.
 */
#include "web/templates.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/test_files.h"

namespace pennrix::web {
namespace {

class TemplatesTest : public ::testing::Test {
  protected:
    void write(const std::string& folder, const std::string& name, const std::string& text) {
        pennrix::testing::write_file(m_root / folder / name, text);
    }

    pennrix::testing::TempDir m_dir{"pennrix-templates"};
    // Initialized from m_dir, so it must stay declared after it.
    const std::filesystem::path m_root = m_dir.path();
};

TEST_F(TemplatesTest, RendersViewModelsEscapedUnlessAskedRaw) {
    // Two braces escape the value and three insert it raw. A "#" section repeats for each array
    // element or appears once for a true value. A "^" section appears when the value is null, an
    // empty array or an empty string.
    write("own", "grades/page.html",
          "{{name}}|{{{html}}}|{{#rows}}[{{label}}:{{value}}]{{/rows}}{{^rows}}leer{{/rows}}|"
          "{{#flag}}ja{{/flag}}{{^missing}}nein{{/missing}}|{{nested.inner}}|"
          "{{#blank}}da{{/blank}}{{^blank}}leer:{{blank}}{{/blank}}");
    TemplateEngine engine({m_root / "own"});
    nlohmann::ordered_json view = {
        {"name", "<Anna & \"Bert\" 'C'>"},
        {"html", "<b>fett</b>"},
        {"rows", {{{"label", "a"}, {"value", 1}}, {{"label", "b"}, {"value", nullptr}}}},
        {"flag", true},
        {"missing", nullptr},
        {"nested", {{"inner", "x"}}},
        {"blank", ""},
    };
    EXPECT_EQ(
        engine.render("grades/page.html", view),
        "&lt;Anna &amp; &quot;Bert&quot; &apos;C&apos;&gt;|<b>fett</b>|[a:1][b:]|janein|x|leer:");
    // With no rows the "#" section vanishes and the "^" section puts "leer" between the bars.
    view["rows"] = nlohmann::ordered_json::array();
    EXPECT_NE(engine.render("grades/page.html", view).find("|leer|"), std::string::npos);
}

TEST_F(TemplatesTest, LooksInTheProgramFolderFirst) {
    write("program", "grades/a.html", "Programm");
    write("own", "grades/a.html", "Eigen");
    write("own", "grades/b.html", "Nur eigen");
    TemplateEngine engine({m_root / "program", m_root / "own"});
    // Both folders hold a.html and the first one listed wins. b.html exists only in the second, so
    // the search goes on when the first has no such file.
    EXPECT_EQ(engine.render("grades/a.html", nlohmann::ordered_json::object()), "Programm");
    EXPECT_EQ(engine.render("grades/b.html", nlohmann::ordered_json::object()), "Nur eigen");
    EXPECT_THROW(engine.render("grades/c.html", {}), TemplateError);
    // From either root this path leads to a file that exists, so the error comes from the ".." and
    // not from a missing file.
    EXPECT_THROW(engine.render("../program/grades/a.html", {}), TemplateError);
}

TEST_F(TemplatesTest, BrokenTemplatesFailAndAChangedFileIsReadAnew) {
    write("own", "grades/broken.html", "{{#open}}never closed");
    write("own", "grades/page.html", "eins");
    TemplateEngine engine({m_root / "own"});
    // The faulty template fails when it is rendered, not when the engine is built, and other
    // templates still render afterwards.
    EXPECT_THROW(engine.render("grades/broken.html", {}), TemplateError);
    EXPECT_EQ(engine.render("grades/page.html", {}), "eins");
    write("own", "grades/page.html", "zwei, jetzt länger");
    // Two quick writes can carry the same time stamp on a file system with coarse times. Moving it
    // five seconds ahead makes the change visible by time, whatever the speed of the test.
    std::filesystem::last_write_time(
        m_root / "own/grades/page.html",
        std::filesystem::last_write_time(m_root / "own/grades/page.html") +
            std::chrono::seconds(5));
    EXPECT_EQ(engine.render("grades/page.html", {}), "zwei, jetzt länger");
}

TEST_F(TemplatesTest, HandsOutTheFormTokenOnlyWhenTheTemplateUsesIt) {
    write("own", "grades/form.html", "<input value=\"{{csrf_token}}\">");
    write("own", "grades/plain.html", "ohne Formular");
    TemplateEngine engine({m_root / "own"});
    int asked = 0;
    // Counts how often the engine asks for a token: still 0 after the plain page, then 1 after the
    // page that names csrf_token.
    auto token = [&asked] {
        ++asked;
        return std::string("abc123");
    };
    EXPECT_EQ(engine.render("grades/plain.html", {}, token), "ohne Formular");
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(engine.render("grades/form.html", {}, token), "<input value=\"abc123\">");
    EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace pennrix::web
