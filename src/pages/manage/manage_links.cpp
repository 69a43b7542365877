/*
 * Builds the links in layers: categories_url goes through subject_url to class_url, and
 * student_url ends there too when the student route is not registered. The fallback to the
 * dashboard for a missing class is therefore decided in one place.
 */
#include "pages/manage/manage_links.h"

#include "web/context.h"

namespace pennrix::pages::manage {

std::string class_url(const web::RequestContext& context,
                      std::optional<std::int64_t> school_class_id,
                      std::optional<std::int64_t> subject_id, const web::UrlArgs& query) {
    // Subject and query are dropped here, as they only mean something inside a class workspace.
    if (!school_class_id)
        return context.url_for("dashboard");
    // Subject 4 with bereich=kategorien gives fach=4, then bereich=kategorien; without a subject
    // the query stands alone.
    web::UrlArgs full;
    if (subject_id)
        full.emplace_back("fach", *subject_id);
    full.insert(full.end(), query.begin(), query.end());
    return context.url_for("school_class_detail", {{"school_class_id", *school_class_id}}, full);
}

std::string subject_url(const web::RequestContext& context, const records::ClassGroup& group,
                        const web::UrlArgs& query) {
    return class_url(context, group.school_class_id, group.id, query);
}

std::string student_url(const web::RequestContext& context, const records::Student& student) {
    if (!context.router().contains("student_detail"))
        return class_url(context, student.school_class_id);
    return context.url_for("student_detail", {{"student_id", student.id}});
}

std::string categories_url(const web::RequestContext& context, const records::ClassGroup& group) {
    return subject_url(context, group, {{"bereich", "kategorien"}});
}

}  // namespace pennrix::pages::manage
