// The full edit page of a category: name, weight, entry type (locked once it
// has assessments), scale template and active flag.
#include <algorithm>

#include "core/text.h"
#include "pages/assessments/category_form.h"
#include "pages/manage/category_page.h"
#include "pages/manage/manage_pages.h"
#include "records/assessment_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_scale_template_repository.h"

namespace pennrix::pages::manage {

namespace {

const std::string ENTRY_TYPE_LOCKED =
    "Die Eingabeart lässt sich nur ändern, solange die Kategorie noch keine "
    "Leistungen hat.";
const std::string DUPLICATE_CATEGORY = "Diese Kategorie gibt es im Fach schon.";

// Entry-type lock and case-insensitive duplicate name; both may be reported
// together.
void check_category_edit(db::Connection& db, web::Form& form,
                         const records::GradeCategory& stored) {
    records::GradeCategory result = stored;
    assessments::apply_grade_category_form(form, result);
    if (result.entry_type != stored.entry_type &&
        !records::AssessmentRepository(db).list_by_category(stored.id).empty()) {
        form.add_error("entry_type", ENTRY_TYPE_LOCKED);
    }
    auto siblings = records::GradeCategoryRepository(db).list_by_class_group(stored.class_group_id);
    std::string wanted = core::ascii_lower(core::trim(result.name));
    bool taken =
        std::any_of(siblings.begin(), siblings.end(), [&](const records::GradeCategory& other) {
            return other.id != stored.id && core::ascii_lower(core::trim(other.name)) == wanted;
        });
    if (taken)
        form.add_error("name", DUPLICATE_CATEGORY);
}

}  // namespace

web::Response category_update(web::RequestContext& context) {
    auto loaded = load_category(context);
    auto& db = context.db();
    auto page =
        category_page(context, loaded,
                      assessments::grade_category_form(
                          records::GradeScaleTemplateRepository(db).list(), &loaded.category),
                      "Kategorie bearbeiten: " + loaded.category.name);
    page.extra_checks = [&db](web::Form& form, const records::GradeCategory& stored) {
        check_category_edit(db, form, stored);
    };
    page.save = [](db::Connection& db, const web::Form& form, records::GradeCategory& record) {
        assessments::apply_grade_category_form(form, record);
        save_category(db, record);
    };
    return edit_view(context, page);
}

}  // namespace pennrix::pages::manage
