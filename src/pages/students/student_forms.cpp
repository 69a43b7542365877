#include "pages/students/student_forms.h"

#include "core/date_time.h"

namespace pennrix::pages {

namespace {

constexpr std::size_t NAME_LENGTH = 80;
// The e-mail field's own limit, as the web toolkit's e-mail fields have it.
constexpr std::size_t EMAIL_LENGTH = 254;

}  // namespace

web::Form student_form(const config::Settings& settings, const records::Student& shown) {
    web::Form form;
    form.add_text("first_name", "Vorname", NAME_LENGTH).initial(shown.first_name);
    form.add_text("last_name", "Nachname", NAME_LENGTH).initial(shown.last_name);
    form.add_text("external_id", "Externe ID", NAME_LENGTH).optional().initial(shown.external_id);
    form.add_email("email", "E-Mail").optional().initial(shown.email);
    // In demo mode the form has no photo field at all, so nothing may rely on its being there.
    if (!settings.demo_mode)
        form.add_image("photo", "Foto").optional();
    form.add_long_text("notes", "Notizen").optional().initial(shown.notes);
    form.add_boolean("is_active", "Aktiv").initial(shown.is_active ? "1" : "");
    return form;
}

// Overwrites all six fields, so an optional field left empty clears the stored value. Id, class
// and photo keep what they had.
void apply_student_form(const web::Form& form, records::Student& student) {
    student.first_name = form.text("first_name");
    student.last_name = form.text("last_name");
    student.external_id = form.text("external_id");
    student.email = form.text("email");
    student.notes = form.text("notes");
    student.is_active = form.boolean("is_active");
}

std::vector<std::string> student_row_problems(const std::string& first_name,
                                              const std::string& last_name,
                                              const std::string& external_id,
                                              const std::string& email) {
    web::Form form;
    form.add_text("first_name", "Vorname", NAME_LENGTH);
    form.add_text("last_name", "Nachname", NAME_LENGTH);
    form.add_text("external_id", "Externe ID", NAME_LENGTH).optional();
    form.add_text("email", "E-Mail", EMAIL_LENGTH).optional();
    web::FormData data;
    data.add("first_name", first_name);
    data.add("last_name", last_name);
    data.add("external_id", external_id);
    data.add("email", email);
    form.bind(data);
    std::vector<std::string> problems;
    if (form.is_valid())
        return problems;
    for (const auto& [name, label] : {std::pair{"first_name", "Vorname"},
                                      {"last_name", "Nachname"},
                                      {"external_id", "Externe ID"},
                                      {"email", "E-Mail"}}) {
        for (const auto& error : form.errors(name))
            problems.push_back(std::string(label) + ": " + error);
    }
    return problems;
}

web::Form observation_form(const std::vector<records::ClassGroup>& subjects) {
    // The empty value stands for no subject; chosen_subject turns it back into nullopt, while "12"
    // becomes 12.
    std::vector<web::Choice> choices = {{"", "Allgemein"}};
    for (const auto& subject : subjects)
        choices.push_back({std::to_string(subject.id), subject.subject});
    web::Form form;
    form.add_date("date", "Datum").initial(core::Date::today().iso());
    form.add_choice("class_group", "Fach", std::move(choices)).optional();
    form.add_long_text("text", "Beobachtung")
        .rows(3)
        .placeholder("Beobachtung, z. B. Hausübung vergessen");
    return form;
}

std::optional<std::int64_t> chosen_subject(const web::Form& form) {
    const std::string value = form.text("class_group");
    if (value.empty())
        return std::nullopt;
    return std::stoll(value);  // one of the offered ids, so always a number
}

web::Form subject_note_form(std::int64_t class_group_id, const std::string& stored) {
    web::Form form("subject_note_" + std::to_string(class_group_id));
    form.add_long_text("notes", "Fachnotizen").optional().rows(3).initial(stored);
    return form;
}

}  // namespace pennrix::pages
