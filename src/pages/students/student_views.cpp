#include "pages/students/student_views.h"

#include <nlohmann/json.hpp>

#include "web/url.h"

namespace pennrix::pages {

nlohmann::ordered_json school_class_view(web::RequestContext& context,
                                         const records::SchoolClass& school_class) {
    return {{"id", school_class.id},
            {"name", school_class.name},
            {"workspace_url",
             context.url_for("school_class_detail", {{"school_class_id", school_class.id}})}};
}

nlohmann::ordered_json student_view(web::RequestContext& context, const records::Student& student) {
    std::string photo_url;
    // Without a photo the address stays empty instead of pointing at the bare media folder. The
    // two parts are joined with no slash added: "/media/" and "b.jpg" give "/media/b.jpg".
    if (!student.photo.empty())
        photo_url = context.settings().media_url + web::percent_encode(student.photo, true);
    return {{"id", student.id},
            {"first_name", student.first_name},
            {"last_name", student.last_name},
            {"full_name", records::text_form(student)},
            {"external_id", student.external_id},
            {"email", student.email},
            {"notes", student.notes},
            {"is_active", student.is_active},
            {"photo_url", photo_url},
            {"url", context.url_for("student_detail", {{"student_id", student.id}})}};
}

std::string teacher_name(const records::SchoolProfile& profile) {
    std::string name = profile.teacher_first_name;
    if (!name.empty() && !profile.teacher_last_name.empty())
        name += " ";
    return name + profile.teacher_last_name;
}

}  // namespace pennrix::pages
