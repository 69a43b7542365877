#include "pages/students/student_pages.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "pages/students/import_forms.h"
#include "pages/students/student_forms.h"
#include "pages/students/student_views.h"
#include "records/school_class_repository.h"
#include "records/student_repository.h"
#include "web/context.h"
#include "web/flash.h"
#include "web/form_view.h"

namespace pennrix::pages {

namespace {

struct ImportCounts {
    int created = 0;
    int updated = 0;
    int skipped = 0;
    std::vector<std::string> refused;  // "Zeile 3 – Vorname: …." for rows the form rules refuse
};

// Rows named in the warning at most; the count says how many there are.
constexpr std::size_t REFUSED_ROWS_SHOWN = 10;

// The German column when it has a value in the row, else the English one.
std::string column(const core::CsvRow& row, std::string_view german, std::string_view english) {
    for (const auto name : {german, english}) {
        auto it = row.find(name);
        // An empty German cell does not end the search; the English column still gets its chance.
        if (it != row.end() && !it->second.empty())
            return it->second;
    }
    return {};
}

// Takes a non-empty value that differs from the stored one; true when it did.
bool take(std::string& stored, const std::string& value) {
    // An empty cell never erases a stored value, so a list without e-mails leaves the known ones
    // alone.
    if (value.empty() || value == stored)
        return false;
    stored = value;
    return true;
}

void import_row(records::StudentRepository& students, std::vector<records::Student>& known,
                std::int64_t school_class_id, const core::CsvRow& row, std::size_t line,
                ImportCounts& counts) {
    const std::string first_name = column(row, "vorname", "first_name");
    const std::string last_name = column(row, "nachname", "last_name");
    if (first_name.empty() || last_name.empty()) {
        ++counts.skipped;
        return;
    }
    const std::string email = column(row, "e_mail", "email");
    const std::string external_id = column(row, "externe_id", "external_id");
    // A name the student form would refuse (a NUL byte, two million characters) is not stored.
    const auto problems = student_row_problems(first_name, last_name, external_id, email);
    if (!problems.empty()) {
        ++counts.skipped;
        counts.refused.push_back(fmt::format("Zeile {} – {}", line, fmt::join(problems, " ")));
        return;
    }
    for (auto& student : known) {
        if (student.first_name != first_name || student.last_name != last_name)
            continue;
        const bool email_taken = take(student.email, email);
        const bool id_taken = take(student.external_id, external_id);
        if (!email_taken && !id_taken) {
            ++counts.skipped;
            return;
        }
        students.save(student);
        ++counts.updated;
        return;
    }
    records::Student student;
    student.school_class_id = school_class_id;
    student.first_name = first_name;
    student.last_name = last_name;
    student.email = email;
    student.external_id = external_id;
    students.save(student);
    known.push_back(std::move(student));
    ++counts.created;
}

std::string refused_rows_text(const std::vector<std::string>& refused) {
    const std::size_t shown = std::min(refused.size(), REFUSED_ROWS_SHOWN);
    // Each reason ends with its own full stop.
    std::string text = fmt::format(
        "Wegen ungültiger Werte übersprungen: {}",
        fmt::join(refused.begin(), refused.begin() + static_cast<std::ptrdiff_t>(shown), " "));
    if (refused.size() > shown)
        text += fmt::format(" Dazu {} weitere Zeilen.", refused.size() - shown);
    return text;
}

}  // namespace

web::Response student_import(web::RequestContext& context) {
    const auto school_class =
        records::SchoolClassRepository(context.db()).get(context.int_param("school_class_id"));
    web::Form form = student_import_form();
    if (context.request().method == "POST") {
        form.bind(context.request());
        if (const auto rows = read_student_import(form)) {
            records::StudentRepository students(context.db());
            std::vector<records::Student> known = students.list_by_class(school_class.id);
            ImportCounts counts;
            // Each created or updated student is committed on its own, as it is saved.
            // Line 1 is the header.
            for (std::size_t i = 0; i < rows->size(); ++i)
                import_row(students, known, school_class.id, (*rows)[i], i + 2, counts);
            context.messages().success(
                fmt::format("Import abgeschlossen: {} neu, {} aktualisiert, {} übersprungen.",
                            counts.created, counts.updated, counts.skipped));
            if (!counts.refused.empty())
                context.messages().warning(refused_rows_text(counts.refused));
            return context.redirect("school_class_detail", {{"school_class_id", school_class.id}});
        }
    }
    return context.render("grades/student_import.html",
                          {{"title", "Schülerliste importieren"},
                           {"form", web::form_view(form, context)},
                           {"school_class", school_class_view(context, school_class)}});
}

}  // namespace pennrix::pages
