// What every category page shares: the category with its subject and place, and the edit page
// values common to the full, weight and scale-template edits.
#pragma once

#include <string>

#include "pages/manage/edit_flow.h"
#include "records/grading.h"
#include "records/school_structure.h"

namespace pennrix::pages::manage {

// A category with its subject, as every category page needs both.
struct CategoryInSubject {
    records::GradeCategory category;
    records::ClassGroup group;
    std::string context;  // "<year> · <class> · <subject>"; empty for a subject
                          // without class
};

// The category named in the path (core::NotFound when there is none) with its subject.
CategoryInSubject load_category(web::RequestContext& context);

// Object type, tracked fields, context, the categories section as way back and target, and the
// delete link.
EditPage<records::GradeCategory> category_page(web::RequestContext& context,
                                               const CategoryInSubject& loaded, web::Form form,
                                               std::string title);

void save_category(db::Connection& db, records::GradeCategory& category);

}  // namespace pennrix::pages::manage
