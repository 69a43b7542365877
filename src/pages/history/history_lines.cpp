#include "pages/history/history_lines.h"

#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "pages/history/history_filters.h"
#include "pages/links.h"
#include "pages/table_rows.h"
#include "web/context.h"
#include "web/html.h"
#include "web/templates.h"

namespace pennrix::pages::history {

namespace {

using nlohmann::ordered_json;
using services::HistoryLine;

// Links of one route with one id, built once per page and then only filled in: a page of 500
// lines needs thousands of them.
class Links {
  public:
    explicit Links(web::RequestContext& context) : m_context(context) {}

    // The route's address for the id; empty while the route does not exist.
    std::string to(const char* name, const char* parameter, std::int64_t id) {
        auto found = m_patterns.find(name);
        if (found == m_patterns.end()) {
            std::string url = url_if_routed(m_context, name, {{parameter, SENTINEL}});
            auto at = url.find(std::to_string(SENTINEL));
            Pattern pattern;
            if (at != std::string::npos)
                pattern = {url.substr(0, at), url.substr(at + std::to_string(SENTINEL).size())};
            found = m_patterns.emplace(name, std::move(pattern)).first;
        }
        if (found->second.before.empty())
            return {};
        return found->second.before + std::to_string(id) + found->second.after;
    }

  private:
    static constexpr std::int64_t SENTINEL = 918273645546372819;
    struct Pattern {
        std::string before;
        std::string after;
    };
    web::RequestContext& m_context;
    std::map<std::string, Pattern, std::less<>> m_patterns;
};

std::string workspace_url(Links& links, const HistoryLine& line) {
    if (!line.school_class_id)
        return {};
    std::string url = links.to("school_class_detail", "school_class_id", *line.school_class_id);
    if (line.class_group_id && !url.empty())
        url += "?fach=" + std::to_string(*line.class_group_id);
    return url;
}

std::string student_url(Links& links, const HistoryLine& line) {
    if (!line.student_id)
        return {};
    return links.to("student_detail", "student_id", *line.student_id);
}

// The page of the record a line describes, while it exists.
std::string object_url(Links& links, const HistoryLine& line) {
    if (!line.record_exists)
        return {};
    if (line.audit_id)
        return links.to("grade_matrix", "assessment_id", *line.assessment_id);
    const std::string& type = line.object_type;
    std::int64_t id = line.object_id;
    if (type == services::OBJECT_SCHOOL_YEAR)
        return links.to("school_year_update", "year_id", id);
    if (type == services::OBJECT_SCHOOL_CLASS || type == services::OBJECT_SUBJECT)
        return workspace_url(links, line);
    if (type == services::OBJECT_CATEGORY)
        return links.to("category_update", "category_id", id);
    if (type == services::OBJECT_ASSESSMENT)
        return links.to("assessment_update", "assessment_id", id);
    if (type == services::OBJECT_STUDENT || type == services::OBJECT_OBSERVATION ||
        type == services::OBJECT_FINAL_GRADE)
        return student_url(links, line);
    if (type == services::OBJECT_GRADE_SCALE_TEMPLATE)
        return links.to("grade_scale_template_update", "template_id", id);
    return {};
}

// How many result changes of one save (same assessment, same time) the list holds.
using SaveKey = std::tuple<std::int64_t, std::int64_t>;

std::map<SaveKey, int> save_sizes(const std::vector<HistoryLine>& lines) {
    std::map<SaveKey, int> sizes;
    for (const auto& line : lines) {
        if (line.audit_id && line.first_of_entry)
            ++sizes[{*line.assessment_id, line.position.changed_at.microseconds_since_epoch}];
    }
    return sizes;
}

// The text as a link to the address, or the plain text when there is none; both escaped.
std::string cell(const std::string& text, const std::string& url) {
    if (url.empty())
        return web::html_escape(text);
    return "<a href=\"" + web::html_escape(url) + "\">" + web::html_escape(text) + "</a>";
}

// A small form with one button; the hidden fields say where the undo leads back to.
std::string undo_form(const std::string& url, const std::string& hidden, const std::string& label,
                      const std::string& title) {
    return "<form method=\"post\" action=\"" + web::html_escape(url) + "\" class=\"undo-form\">" +
           hidden + "<button type=\"submit\" class=\"button button-small\" title=\"" +
           web::html_escape(title) + "\">" + web::html_escape(label) + "</button></form>";
}

std::string hidden_fields(web::RequestContext& context, const web::UrlArgs& fields) {
    std::string html = "<input type=\"hidden\" name=\"csrf_token\" value=\"" +
                       web::html_escape(context.csrf_token()) + "\">";
    for (const auto& [name, value] : fields) {
        html += "<input type=\"hidden\" name=\"" + web::html_escape(name) + "\" value=\"" +
                web::html_escape(value.text) + "\">";
    }
    return html;
}

// The cells of one line, ready for the page: texts as they are, the link cells and the undo
// forms as escaped HTML.
struct LineCells {
    std::string changed_at;
    std::string_view kind;
    std::string student_cell;
    std::string object_cell;
    std::string context_cell;
    std::string_view label;
    std::string_view old_value;
    std::string_view new_value;
    std::string_view effect;
    std::string undo;
};

// Turns the lines of one list into cells; a column save's undo is offered once, on its first
// line in the list.
class LineCellWriter {
  public:
    LineCellWriter(web::RequestContext& context, const std::vector<HistoryLine>& lines,
                   const web::UrlArgs& return_fields)
        : m_context(context),
          m_links(context),
          m_return_fields(return_fields),
          m_sizes(save_sizes(lines)) {}

    LineCells cells(const HistoryLine& line) {
        std::string student = line.audit_id ? student_url(m_links, line) : "";
        return {line.row.changed_at.local_display(),
                line.row.kind,
                cell(line.student_name, student),
                cell(line.row.object, object_url(m_links, line)),
                cell(line.row.context, workspace_url(m_links, line)),
                line.row.label,
                line.row.old_value,
                line.row.new_value,
                line.effect,
                undo_forms(line)};
    }

  private:
    std::string undo_forms(const HistoryLine& line) {
        std::string undo_url = line.audit_id && line.first_of_entry
                                   ? m_links.to("grade_change_undo", "audit_id", *line.audit_id)
                                   : "";
        if (undo_url.empty())
            return {};
        if (m_hidden.empty())
            m_hidden = hidden_fields(m_context, m_return_fields);
        std::string forms =
            undo_form(undo_url, m_hidden, "Rückgängig", "Diese Änderung zurücknehmen");
        SaveKey key{*line.assessment_id, line.position.changed_at.microseconds_since_epoch};
        if (m_sizes[key] > 1 && !m_offered[key]) {
            m_offered[key] = true;
            forms +=
                undo_form(m_links.to("grade_save_undo", "audit_id", *line.audit_id), m_hidden,
                          "Ganze Speicherung rückgängig",
                          "Alle Noten zurücknehmen, die mit dieser Speicherung geändert wurden");
        }
        return forms;
    }

    web::RequestContext& m_context;
    Links m_links;
    const web::UrlArgs& m_return_fields;
    std::string m_hidden;
    std::map<SaveKey, int> m_sizes;
    std::map<SaveKey, bool> m_offered;
};

}  // namespace

ordered_json history_lines_json(web::RequestContext& context, const std::vector<HistoryLine>& lines,
                                const web::UrlArgs& return_fields) {
    LineCellWriter writer(context, lines, return_fields);
    auto list = ordered_json::array();
    for (const auto& line : lines) {
        LineCells cells = writer.cells(line);
        list.push_back({{"changed_at", std::move(cells.changed_at)},
                        {"kind", cells.kind},
                        {"student_cell", std::move(cells.student_cell)},
                        {"object_cell", std::move(cells.object_cell)},
                        {"context_cell", std::move(cells.context_cell)},
                        {"label", cells.label},
                        {"old", cells.old_value},
                        {"new", cells.new_value},
                        {"effect", cells.effect},
                        {"undo", std::move(cells.undo)}});
    }
    return list;
}

std::string history_table_rows(web::RequestContext& context, const std::vector<HistoryLine>& lines,
                               const web::UrlArgs& return_fields) {
    LineCellWriter writer(context, lines, return_fields);
    std::string html;
    html.reserve(lines.size() * 900);
    for (const auto& line : lines) {
        LineCells cells = writer.cells(line);
        const TableCell row[] = {{"<td class=\"nowrap\">", cells.changed_at},
                                 {"<td>", cells.kind},
                                 {"<td>", cells.student_cell, true},
                                 {"<td>", cells.object_cell, true},
                                 {"<td class=\"muted\">", cells.context_cell, true},
                                 {"<td>", cells.label},
                                 {"<td>", cells.old_value},
                                 {"<td>", cells.new_value},
                                 {"<td class=\"history-effect\">", cells.effect},
                                 {"<td class=\"row-actions\">", cells.undo, true}};
        if (!html.empty())
            html += '\n';
        append_table_row(html, row);
    }
    return html;
}

namespace {

struct BlockLayout {
    const char* section_class;
    const char* heading_id;
    bool show_student;  // else the record the change is about
    const char* all_text;
};

std::string history_block(web::RequestContext& context, const records::HistorySearch& search,
                          const web::UrlArgs& filter_query, const web::UrlArgs& return_fields,
                          const BlockLayout& layout) {
    services::HistoryPage page = services::history_page(context.db(), search, HISTORY_BLOCK_LIMIT);
    ordered_json view = {{"rows", history_lines_json(context, page.lines, return_fields)},
                         {"has_rows", !page.lines.empty()},
                         {"section_class", layout.section_class},
                         {"heading_id", layout.heading_id},
                         {"show_student", layout.show_student},
                         {"about", layout.show_student ? "Schüler" : "Objekt"},
                         {"all_url", context.url_for("change_history", {}, filter_query)},
                         {"all_text", layout.all_text}};
    return context.environment().templates.render("grades/history_block.html", view,
                                                  [&] { return context.csrf_token(); });
}

}  // namespace

std::string assessment_results_block(web::RequestContext& context, std::int64_t assessment_id) {
    records::HistorySearch search;
    search.assessment_id = assessment_id;
    search.kind = records::HistoryKind::RESULTS;
    return history_block(context, search,
                         {{FILTER_ASSESSMENT, assessment_id}, {FILTER_KIND, "noten"}},
                         {{"zurueck", "notenseite"}},
                         {"grade-history", "grade-history-heading", true,
                          "Alle Notenänderungen dieser Leistung im Änderungsverlauf"});
}

std::string student_grades_block(web::RequestContext& context, std::int64_t student_id) {
    records::HistorySearch search;
    search.student_id = student_id;
    search.kind = records::HistoryKind::GRADES;
    return history_block(context, search, {{FILTER_STUDENT, student_id}}, {{"zurueck", "schueler"}},
                         {"student-section", "student-history-heading", false,
                          "Alle Änderungen dieses Schülers im Änderungsverlauf"});
}

}  // namespace pennrix::pages::history
