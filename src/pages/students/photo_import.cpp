#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "pages/students/import_forms.h"
#include "pages/students/student_pages.h"
#include "pages/students/student_photo.h"
#include "pages/students/student_views.h"
#include "records/school_class_repository.h"
#include "records/student_repository.h"
#include "services/photos/photo_matching.h"
#include "web/context.h"
#include "web/flash.h"
#include "web/form_view.h"

namespace pennrix::pages {

namespace {

// Warnings name at most this many files.
constexpr std::size_t LISTED_FILES = 10;

std::string first_names(const std::vector<std::string>& names) {
    std::string text;
    // Names after the tenth are left out without a hint; twelve unmatched files give a warning
    // with ten names.
    for (std::size_t i = 0; i < names.size() && i < LISTED_FILES; ++i)
        text += (i == 0 ? "" : ", ") + names[i];
    return text;
}

bool has_chosen_file(const web::Request& request, std::string_view field) {
    for (const auto& file : request.files) {
        if (file.field_name == field)
            return true;
    }
    return false;
}

std::vector<records::Student> active_students(db::Connection& db, std::int64_t class_id) {
    auto students = records::StudentRepository(db).list_by_class(class_id);
    std::erase_if(students, [](const records::Student& student) { return !student.is_active; });
    return students;
}

}  // namespace

web::Response student_photo_import(web::RequestContext& context) {
    const auto school_class =
        records::SchoolClassRepository(context.db()).get(context.int_param("school_class_id"));
    web::Form form = student_photo_import_form();
    if (context.request().method == "POST") {
        // Nothing chosen (the browser normally prevents it): back without a word.
        if (!has_chosen_file(context.request(), "photos"))
            return context.redirect("school_class_detail", {{"school_class_id", school_class.id}});
        form.bind(context.request());
        if (form.is_valid()) {
            // Loaded once for the whole upload; the loop changes copies, so each file is matched
            // against the same list.
            std::vector<records::Student> students = active_students(context.db(), school_class.id);
            records::StudentRepository repository(context.db());
            int imported = 0;
            std::vector<std::string> unmatched;
            std::vector<std::string> ambiguous;
            for (const web::UploadedFile* upload : form.uploads("photos")) {
                const auto match = services::match_photo_to_student(upload->file_name, students);
                // An ambiguous name is never settled by guessing: the file is skipped and the
                // teacher gets its name.
                if (match.kind == services::PhotoMatchKind::Ambiguous) {
                    ambiguous.push_back(upload->file_name);
                    continue;
                }
                // From here on match.student may be dereferenced, because any kind other than
                // Matched has left this round.
                if (match.kind != services::PhotoMatchKind::Matched) {
                    unmatched.push_back(upload->file_name);
                    continue;
                }
                records::Student student = *match.student;
                // The file is written before the record, so a saved record does not refer to a
                // photo that has yet to be stored.
                student.photo = store_student_photo(context.settings(), student, *upload);
                try {
                    repository.save(student);
                } catch (...) {
                    // Without this the new file would remain with no record pointing to it. The
                    // exception then ends the import; photos saved in earlier rounds are not
                    // undone here.
                    discard_student_photo(context.settings(), student.photo);
                    throw;
                }
                ++imported;
            }
            if (imported > 0)
                context.messages().success(fmt::format("{} Fotos wurden zugeordnet.", imported));
            if (!unmatched.empty())
                context.messages().warning("Nicht zugeordnet: " + first_names(unmatched));
            if (!ambiguous.empty())
                context.messages().warning("Mehrdeutig: " + first_names(ambiguous));
            // Also reached when some or all files were skipped; the form is shown again only if it
            // was invalid.
            return context.redirect("school_class_detail", {{"school_class_id", school_class.id}});
        }
    }
    return context.render("grades/student_photo_import.html",
                          {{"title", "Fotos importieren"},
                           {"form", web::form_view(form, context)},
                           {"school_class", school_class_view(context, school_class)}});
}

}  // namespace pennrix::pages
