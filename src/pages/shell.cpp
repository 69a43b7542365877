#include "pages/shell.h"

#include <filesystem>
#include <memory>

#include "demo/demo_guard.h"
#include "pages/assessments/assessment_pages.h"
#include "pages/conference/conference_page.h"
#include "pages/conference/early_warning_page.h"
#include "pages/history/change_history.h"
#include "pages/maintenance/maintenance_routes.h"
#include "pages/manage/manage_pages.h"
#include "pages/manifest.h"
#include "pages/navigation.h"
#include "pages/privacy_screen.h"
#include "pages/reports/report_pages.h"
#include "pages/rollover/school_year_rollover.h"
#include "pages/scale_templates/grade_scale_template_pages.h"
#include "pages/setup/setup_pages.h"
#include "pages/students/student_pages.h"
#include "pages/workspace/workspace_page.h"
#include "web/application.h"
#include "web/context.h"
#include "web/files/media_files.h"
#include "web/stages.h"

namespace pennrix::pages {

namespace {

using web::MethodRule;

// Uploaded photos; only the local program (or a debug run) serves them itself.
void add_media_route(web::Router& router, const config::Settings& settings) {
    // With both modes off no media route exists, so something in front of the program has to
    // deliver the photos.
    if (!settings.debug && !settings.local_mode)
        return;
    std::string prefix = web::media_prefix(settings);
    // An empty prefix would turn the pattern into a catch-all directly below the root.
    if (prefix.empty())
        return;
    // No slash is inserted between prefix and parameter, so the prefix has to bring its own:
    // "media/" gives "/media/<path:file_path>".
    router.add("media", "/" + prefix + "<path:file_path>", MethodRule::Any,
               [](web::RequestContext& context) {
                   return web::serve_media_file(context.request(), context.settings().media_root,
                                                context.text_param("file_path"));
               });
}

}  // namespace

web::Router build_routes(const config::Settings& settings) {
    web::Router router(settings.script_name);
    setup::add_setup_routes(router);
    workspace::add_workspace_routes(router);
    assessments::add_assessment_routes(router);
    history::add_history_routes(router);
    router.add("pwa_manifest", "/manifest.webmanifest", MethodRule::Any, pwa_manifest);
    manage::add_manage_routes(router);
    scale_templates::add_grade_scale_template_routes(router);
    add_rollover_routes(router);
    add_student_routes(router);
    add_conference_routes(router);
    add_early_warning_routes(router);
    add_maintenance_routes(router);
    add_report_routes(router);
    add_privacy_screen_route(router);
    add_media_route(router, settings);
    return router;
}

web::ServerLimits server_limits(const config::Settings& settings) {
    web::ServerLimits limits;
    limits.parse.spool_dir = settings.upload_spool_dir_path();
    // An existing folder is fine here; create_directories reports an error only when the folder
    // cannot be made.
    std::filesystem::create_directories(limits.parse.spool_dir);
    return limits;
}

web::HttpServer::Service build_application(const config::Settings& settings) {
    // Both callbacks capture this shared pointer, so they use one application, and it lives as
    // long as either of them does. It is const because several workers call it at once.
    auto application = std::make_shared<const web::Application>(
        settings, build_routes(settings), add_navigation_values, demo::demo_mode_guard());
    return {[application](web::Request& request) { return application->handle(request); },
            [application](web::Request& request, int status) {
                return application->refuse(request, status);
            }};
}

}  // namespace pennrix::pages
