#include "pages/workspace/workspace_selection.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/school_class_repository.h"
#include "records/student_repository.h"

namespace pennrix::pages::workspace {

std::optional<records::Term> WorkspaceSelection::term_filter() const {
    if (term_view == "1")
        return records::Term::FIRST;
    if (term_view == "2")
        return records::Term::SECOND;
    return std::nullopt;
}

// Both the digit test and the full parse must succeed. "007" gives 7, while "0", "12a" and a
// number too large for 64 bits give none.
std::optional<std::int64_t> parse_id(const std::optional<std::string>& text) {
    if (!text || text->empty() || !std::all_of(text->begin(), text->end(), ::isdigit))
        return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value <= 0)
        return std::nullopt;
    return value;
}

// Reads section and subject, so both must be set before the call. A valid halbjahr wins; otherwise
// the assessments section opens on the subject's active term and the other sections on the whole
// year.
void apply_term_view(WorkspaceSelection& selection, const std::optional<std::string>& halbjahr) {
    if (halbjahr && (*halbjahr == "1" || *halbjahr == "2" || *halbjahr == "gesamt")) {
        selection.term_view = *halbjahr;
    } else if (selection.class_group && selection.section == SECTION_ASSESSMENTS) {
        selection.term_view =
            std::to_string(records::term_number(selection.class_group->active_term));
    } else {
        selection.term_view = "gesamt";
    }
    // New assessments need one definite term. Under "gesamt" with the second term active, the
    // filter is none and the second term is taken.
    if (auto filter = selection.term_filter())
        selection.new_assessment_term = *filter;
    else if (selection.class_group)
        selection.new_assessment_term = selection.class_group->active_term;
    else
        selection.new_assessment_term = records::Term::FIRST;
}

WorkspaceSelection select_workspace(db::Connection& db, std::int64_t school_class_id,
                                    const web::FormData& query) {
    WorkspaceSelection selection;
    selection.school_class = records::SchoolClassRepository(db).get(school_class_id);
    selection.subjects = records::ClassGroupRepository(db).list_by_class(school_class_id);
    std::stable_sort(selection.subjects.begin(), selection.subjects.end(),
                     [](const auto& a, const auto& b) { return a.subject < b.subject; });

    std::string bereich = query.get_or("bereich", "");
    bool known = bereich == SECTION_ASSESSMENTS || bereich == SECTION_MATRIX ||
                 bereich == SECTION_CATEGORIES || bereich == SECTION_FINAL_GRADES;
    selection.section = known ? bereich : SECTION_ASSESSMENTS;

    auto fach = query.get("fach");
    if (!fach || fach->empty()) {
        if (!selection.subjects.empty())
            selection.class_group = selection.subjects.front();
    } else if (auto id = parse_id(fach)) {
        for (const auto& subject : selection.subjects) {
            if (subject.id == *id)
                selection.class_group = subject;
        }
    }
    selection.requested_assessment_id = parse_id(query.get("leistung"));
    selection.requested_category_id = parse_id(query.get("kategorie"));
    apply_term_view(selection, query.get("halbjahr"));

    for (auto& student : records::StudentRepository(db).list_by_class(school_class_id)) {
        if (student.is_active)
            selection.students.push_back(std::move(student));
    }
    if (selection.class_group) {
        selection.categories =
            records::GradeCategoryRepository(db).list_by_class_group(selection.class_group->id);
    }
    return selection;
}

web::UrlArgs workspace_query(const WorkspaceSelection& selection, web::UrlArgs more) {
    web::UrlArgs query;
    if (selection.class_group)
        query.emplace_back("fach", selection.class_group->id);
    for (auto& pair : more)
        query.push_back(std::move(pair));
    return query;
}

}  // namespace pennrix::pages::workspace
