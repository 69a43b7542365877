// Deleting an assessment (its edit page belongs to the assessment pages).
#include "pages/manage/delete_flow.h"
#include "pages/manage/manage_links.h"
#include "pages/manage/manage_pages.h"
#include "pages/manage/record_deletion.h"
#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "services/deletion/consequences.h"
#include "services/history/field_display.h"
#include "web/context.h"

namespace pennrix::pages::manage {

// Fills a DeletePage for the assessment in the path and leaves confirming, snapshot and deletion
// to delete_view. GET and POST both run all of it, so the consequences are counted anew for the
// POST and logged as they stand then.
web::Response assessment_delete(web::RequestContext& context) {
    auto& db = context.db();
    auto assessment = records::AssessmentRepository(db).get(context.int_param("assessment_id"));
    auto group = records::ClassGroupRepository(db).get(assessment.class_group_id);
    std::string place = group.school_class_id ? services::change_context(db, assessment) : "";
    // Leads back to the list the assessment was in: for subject 4 and category 7 the query is
    // fach=4, halbjahr, bereich=leistungen, kategorie=7. A subject without class gets the
    // dashboard, and these arguments are dropped.
    auto target = subject_url(context, group,
                              {{"halbjahr", records::term_number(assessment.term)},
                               {"bereich", "leistungen"},
                               {"kategorie", assessment.category_id}});
    DeletePage page;
    page.object_type = services::OBJECT_ASSESSMENT;
    page.title = "Leistung " + assessment.title + " löschen";
    // The assessment's edit page, or its place in the workspace while there is no edit page.
    page.back_url = context.router().contains("assessment_update")
                        ? context.url_for("assessment_update", {{"assessment_id", assessment.id}})
                        : target;
    page.target_url = target;
    page.consequences = services::assessment_consequences(db, assessment.id);
    page.context = place;
    page.text_form = records::text_form(assessment);
    // Only prepared here; delete_view calls it inside its transaction once a POST is let through.
    page.log_and_remove = log_and_remove<records::AssessmentRepository>(
        assessment, services::OBJECT_ASSESSMENT, place);
    return delete_view(context, page);
}

}  // namespace pennrix::pages::manage
