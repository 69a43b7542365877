#include "pages/conference/conference_page.h"

#include <nlohmann/json.hpp>

#include <set>

#include "core/number_format.h"
#include "pages/students/student_views.h"
#include "records/class_group_repository.h"
#include "records/school_class_repository.h"
#include "records/student_repository.h"
#include "services/grading/early_warning.h"

namespace pennrix::pages {

namespace {

using nlohmann::ordered_json;

constexpr std::string_view NO_VALUE = "–";

struct TermView {
    std::string_view value;
    std::string_view label;
};

// One table serves the check of the query parameter, the label lookup and the links for switching
// the term, so a new entry appears in all three. The order here is the order of the links.
constexpr TermView TERM_VIEWS[] = {
    {"1", "1. Halbjahr"},
    {"2", "2. Halbjahr"},
    {"gesamt", "Gesamt"},
};

// The explicit std::string gives both branches one type, since a string_view does not convert to a
// string by itself.
std::string shown(const std::optional<core::Decimal>& value) {
    return value ? core::format_decimal_de(*value) : std::string(NO_VALUE);
}

// A missing or empty parameter leaves the choice to the subjects, while an unknown one such as "3"
// falls back to the whole year. The result is therefore safe to compare with the table's values
// later on.
std::string chosen_term(const web::Request& request,
                        const std::vector<records::ClassGroup>& class_groups) {
    const std::string asked = request.query.get_or("halbjahr", "");
    if (asked.empty())
        return conference_default_term(class_groups);
    for (const auto& view : TERM_VIEWS) {
        if (asked == view.value)
            return asked;
    }
    return "gesamt";
}

std::string_view label_of(std::string_view term) {
    for (const auto& view : TERM_VIEWS) {
        if (term == view.value)
            return view.label;
    }
    return "Gesamt";
}

// Each student counts in at most one risk group, and negative outranks borderline. Three students
// with 1 negative and 2 borderline, 0 and 1, and 0 and 0 give negativ 1, grenzfall 1 and
// student_count 3.
ConferenceSummary summarize(const services::ConferenceMatrix& matrix) {
    ConferenceSummary summary;
    for (const auto& row : matrix.rows) {
        ++summary.student_count;
        if (row.negativ_count > 0) {
            ++summary.negativ;
        } else if (row.grenzfall_count > 0) {
            ++summary.grenzfall;
        }
    }
    return summary;
}

// Unlike the summary, both risks are listed when both apply: 1 negative and 2 borderline subjects
// give "Negativ (1)" and "Grenzfall (2)". A student without either gets an empty array.
ordered_json risks_view(const services::ConferenceRow& row) {
    ordered_json risks = ordered_json::array();
    if (row.negativ_count > 0)
        risks.push_back(
            {{"kind", "negativ"}, {"text", "Negativ (" + std::to_string(row.negativ_count) + ")"}});
    if (row.grenzfall_count > 0)
        risks.push_back({{"kind", "grenzfall"},
                         {"text", "Grenzfall (" + std::to_string(row.grenzfall_count) + ")"}});
    return risks;
}

// The Frühwarnung letters issued this term to the student: "Mathematik 02.01.2027".
ordered_json warnings_view(const services::IssuedWarnings& issued,
                           const ConferenceContext& conference, std::int64_t student_id) {
    ordered_json warnings = ordered_json::array();
    for (const auto& group : conference.class_groups) {
        auto found = issued.find({student_id, group.id});
        if (found != issued.end())
            warnings.push_back({{"text", group.subject + " " + found->second.back().german()}});
    }
    return warnings;
}

ordered_json page_view(web::RequestContext& context, const ConferenceContext& conference) {
    const auto issued = services::early_warnings_this_term(context.db(), conference.class_groups);
    ordered_json groups = ordered_json::array();
    for (const auto& group : conference.class_groups)
        groups.push_back({{"id", group.id}, {"subject", group.subject}});
    ordered_json rows = ordered_json::array();
    for (const auto& row : conference.matrix.rows) {
        ordered_json cells = ordered_json::array();
        for (const auto& cell : row.cells) {
            cells.push_back({{"standing", shown(cell.standing)},
                             {"band", std::string(cell.band)},
                             {"band_label", std::string(services::band_label(cell.band))}});
        }
        rows.push_back({{"student", student_view(context, row.student)},
                        {"risks", risks_view(row)},
                        {"warnings", warnings_view(issued, conference, row.student.id)},
                        {"cells", cells},
                        {"average", shown(row.average)}});
    }
    ordered_json column_averages = ordered_json::array();
    for (const auto& column : conference.matrix.column_averages)
        column_averages.push_back({{"average", shown(column.average)}});
    ordered_json terms = ordered_json::array();
    for (const auto& view : TERM_VIEWS) {
        terms.push_back({{"label", view.label},
                         {"current", view.value == conference.term},
                         {"url", context.url_for("class_conference",
                                                 {{"school_class_id", conference.school_class.id}},
                                                 {{"halbjahr", std::string(view.value)}})}});
    }
    return {{"title", "Notenkonferenz " + conference.school_class.name},
            {"school_class", school_class_view(context, conference.school_class)},
            {"term", conference.term},
            {"term_label", conference.term_label},
            {"terms", terms},
            {"class_groups", groups},
            {"rows", rows},
            {"has_students", !rows.empty()},
            {"column_averages", column_averages},
            {"summary",
             {{"negativ", conference.summary.negativ},
              {"grenzfall", conference.summary.grenzfall},
              {"student_count", conference.summary.student_count}}}};
}

}  // namespace

// The set collapses equal terms. Subjects that are all in the first term give one entry and its
// number as text; subjects in different terms, or no subjects at all, give "gesamt".
std::string conference_default_term(const std::vector<records::ClassGroup>& class_groups) {
    std::set<records::Term> terms;
    for (const auto& group : class_groups)
        terms.insert(group.active_term);
    if (terms.size() != 1)
        return "gesamt";
    return std::to_string(records::term_number(*terms.begin()));
}

ConferenceContext conference_context(web::RequestContext& context, std::int64_t school_class_id) {
    ConferenceContext conference;
    conference.school_class = records::SchoolClassRepository(context.db()).get(school_class_id);
    conference.class_groups =
        records::ClassGroupRepository(context.db()).list_by_class(school_class_id);
    // The subjects must be loaded before this, because the default term is derived from them.
    conference.term = chosen_term(context.request(), conference.class_groups);
    conference.term_label = std::string(label_of(conference.term));
    auto students = records::StudentRepository(context.db()).list_by_class(school_class_id);
    // Must precede the matrix and the summary, so that inactive students enter neither the
    // averages nor the student count.
    std::erase_if(students, [](const records::Student& student) { return !student.is_active; });
    conference.matrix = services::build_conference_matrix(context.db(), students,
                                                          conference.class_groups, conference.term);
    conference.summary = summarize(conference.matrix);
    return conference;
}

web::Response class_conference(web::RequestContext& context) {
    const ConferenceContext conference =
        conference_context(context, context.int_param("school_class_id"));
    ordered_json view = page_view(context, conference);
    view["early_warning_url"] =
        context.url_for("class_early_warning", {{"school_class_id", conference.school_class.id}});
    return context.render("grades/class_conference.html", view);
}

web::Response class_risk_counts(web::RequestContext& context) {
    const ConferenceContext conference =
        conference_context(context, context.int_param("school_class_id"));
    const ordered_json counts = {{"negativ", conference.summary.negativ},
                                 {"grenzfall", conference.summary.grenzfall}};
    return web::Response::json(counts.dump());
}

void add_conference_routes(web::Router& router) {
    router.add("class_conference", "/klassen/<int:school_class_id>/konferenz/",
               web::MethodRule::Any, class_conference);
    router.add("class_risk_counts", "/klassen/<int:school_class_id>/gefaehrdet.json",
               web::MethodRule::Any, class_risk_counts);
}

}  // namespace pennrix::pages
