#include "pages/workspace/workspace_view.h"

#include <algorithm>

#include "pages/workspace/assessment_quick_form.h"
#include "records/assessment_repository.h"
#include "records/final_grade_repository.h"
#include "records/grade_scale_template_repository.h"
#include "services/default_template.h"

namespace pennrix::pages::workspace {

// The pointer leads into the view's own category list and is valid only while that list is
// unchanged. Null means the category is not in the selection.
const records::GradeCategory* WorkspaceView::category_of(
    const records::Assessment& assessment) const {
    for (const auto& category : selection.categories) {
        if (category.id == assessment.category_id)
            return &category;
    }
    return nullptr;
}

namespace {

// Newest date first, then category name, then title. The names are collected beforehand because an
// assessment carries only its category's id.
void sort_assessments(WorkspaceView& view) {
    std::map<std::int64_t, std::string> names;
    for (const auto& category : view.selection.categories)
        names[category.id] = category.name;
    std::stable_sort(view.assessments.begin(), view.assessments.end(),
                     [&](const auto& a, const auto& b) {
                         if (a.date != b.date)
                             return a.date > b.date;
                         if (names[a.category_id] != names[b.category_id])
                             return names[a.category_id] < names[b.category_id];
                         return a.title < b.title;
                     });
}

void build_sections(WorkspaceView& view, db::Connection& db, WorkspaceOverrides& overrides) {
    auto default_scale = services::default_template(db);
    auto filter = view.selection.term_filter();
    for (const auto& category : view.selection.categories) {
        bool bound = overrides.quick_form && overrides.quick_form_category_id == category.id;
        CategorySection section{category,
                                {},
                                bound
                                    ? std::move(*overrides.quick_form)
                                    : assessment_quick_form(category, view.scales, default_scale)};
        for (const auto& assessment : view.assessments) {
            if (assessment.category_id == category.id && (!filter || assessment.term == *filter))
                section.assessments.push_back(assessment);
        }
        view.category_sections.push_back(std::move(section));
    }
}

// Tries the requested category, then the first section with assessments, then the first of all.
// With no request and section sizes 0, 3 and 1 the result is index 1; an id that matches no
// section is treated like no request.
std::optional<std::size_t> pick_section(const WorkspaceView& view,
                                        std::optional<std::int64_t> requested) {
    const auto& sections = view.category_sections;
    if (sections.empty())
        return std::nullopt;
    for (std::size_t index = 0; requested && index < sections.size(); ++index) {
        if (sections[index].category.id == *requested)
            return index;
    }
    for (std::size_t index = 0; index < sections.size(); ++index) {
        if (!sections[index].assessments.empty())
            return index;
    }
    return 0;
}

}  // namespace

bool shows_standings(std::string_view section) {
    return section == SECTION_MATRIX || section == SECTION_FINAL_GRADES;
}

WorkspaceView build_workspace_view(db::Connection& db, WorkspaceSelection selection,
                                   WorkspaceOverrides overrides) {
    WorkspaceView view;
    view.selection = std::move(selection);
    if (!view.selection.class_group)
        return view;
    const auto& group = *view.selection.class_group;
    view.scales = records::GradeScaleTemplateRepository(db).list();
    view.assessments = records::AssessmentRepository(db).list_by_class_group(group.id);
    sort_assessments(view);
    build_sections(view, db, overrides);

    if (overrides.failed_assessment) {
        view.selected_assessment = overrides.failed_assessment;
    } else if (auto id = view.selection.requested_assessment_id) {
        for (const auto& assessment : view.assessments) {
            if (assessment.id == *id)
                view.selected_assessment = assessment;
        }
    }
    auto requested_category = view.selection.requested_category_id;
    if (view.selected_assessment) {
        requested_category = view.selected_assessment->category_id;
        if (const auto* category = view.category_of(*view.selected_assessment))
            view.selected_entry_type = category->entry_type;
    }
    view.selected_section = pick_section(view, requested_category);

    for (auto& final_grade : records::FinalGradeRepository(db).list_by_class_group(group.id))
        view.final_grades[final_grade.student_id] = final_grade;
    // Only the subject matrix and the final grades show standings; the other sections spare the
    // class's whole grade query.
    if (shows_standings(view.selection.section)) {
        auto filter = view.selection.section == SECTION_FINAL_GRADES ? std::nullopt
                                                                     : view.selection.term_filter();
        view.standings = services::build_student_standing_rows(db, view.selection.students, group,
                                                               view.selection.categories, filter);
    }

    if (overrides.failed_column)
        view.grade_rows = std::move(overrides.failed_column);
    else if (view.selected_assessment)
        view.grade_rows =
            grade_entry::grade_rows(db, *view.selected_assessment, view.selection.students);
    return view;
}

}  // namespace pennrix::pages::workspace
