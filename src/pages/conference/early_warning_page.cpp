#include "pages/conference/early_warning_page.h"

#include <nlohmann/json.hpp>

#include <set>

#include "core/number_format.h"
#include "db/connection.h"
#include "pages/conference/early_warning_wording.h"
#include "pages/reports/downloads.h"
#include "pages/students/student_views.h"
#include "records/class_group_repository.h"
#include "records/observation_repository.h"
#include "records/school_class_repository.h"
#include "records/school_profile_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"
#include "reports/pdf/early_warning_pdf.h"
#include "reports/pdf/pdf_document.h"
#include "services/grading/conference.h"
#include "services/grading/early_warning.h"
#include "services/grading/standing_explanation.h"
#include "web/flash.h"
#include "web/form.h"

namespace pennrix::pages {

namespace {

using nlohmann::ordered_json;

constexpr std::size_t WORDING_LENGTH = 5000;

// The class, its subjects and the letters that may be written.
struct WarningSelection {
    records::SchoolClass school_class;
    std::vector<records::ClassGroup> groups;  // by subject name
    std::optional<std::int64_t> student_id;   // the one student asked for, when valid
    bool include_borderline = false;
    std::vector<services::WarningCandidate> candidates;
};

std::string letter_key(const services::WarningCandidate& candidate) {
    return std::to_string(candidate.student.id) + "-" + std::to_string(candidate.class_group.id);
}

// Query values on GET, posted ones on POST; an id that names no active student of the class
// selects nobody in particular.
WarningSelection select_letters(web::RequestContext& context) {
    const web::Request& request = context.request();
    const web::FormData& values = request.method == "POST" ? request.form : request.query;
    WarningSelection selection;
    selection.school_class =
        records::SchoolClassRepository(context.db()).get(context.int_param("school_class_id"));
    selection.groups =
        records::ClassGroupRepository(context.db()).list_by_class(selection.school_class.id);
    selection.include_borderline = values.get_or("grenzfall", "") == "1";
    auto students =
        records::StudentRepository(context.db()).list_by_class(selection.school_class.id);
    std::erase_if(students, [](const records::Student& student) { return !student.is_active; });
    const std::string asked = values.get_or("schueler", "");
    for (const auto& student : students) {
        if (std::to_string(student.id) == asked)
            selection.student_id = student.id;
    }
    if (selection.student_id) {
        std::erase_if(students, [&](const records::Student& student) {
            return student.id != *selection.student_id;
        });
    }
    selection.candidates = services::early_warning_candidates(
        context.db(), students, selection.groups, selection.include_borderline);
    return selection;
}

web::Form wording_form(const config::Settings& settings) {
    web::Form form;
    form.add_long_text("wording", "Text des Briefs")
        .max_length(WORDING_LENGTH)
        .keep_whitespace()
        .rows(8)
        .initial(load_early_warning_wording(settings))
        .help(
            "Platzhalter: [Name], [Vorname], [Fach], [Klasse], [Halbjahr]. Der Satz zum "
            "beratenden Gespräch, die Leistungen und die Unterschriftszeilen folgen von selbst.");
    form.add_text("meeting", "Vorgeschlagener Termin", 80)
        .placeholder("z. B. Dienstag, 19.01.2027, 13:00 Uhr");
    form.add_text("place", "Ort", 120).initial("Sprechzimmer der Schule");
    return form;
}

reports::EarlyWarningLetter letter_for(db::Connection& db,
                                       const services::WarningCandidate& candidate,
                                       const records::SchoolClass& school_class,
                                       const std::string& school_year) {
    return {candidate.student.first_name + " " + candidate.student.last_name,
            candidate.student.first_name,
            school_class.name,
            candidate.class_group.subject,
            std::string(records::term_label(candidate.class_group.active_term)),
            school_year,
            services::explain_standing(db, candidate.student, candidate.class_group,
                                       candidate.class_group.active_term)};
}

std::string file_name(const std::vector<const services::WarningCandidate*>& chosen,
                      const records::SchoolClass& school_class) {
    if (chosen.size() == 1)
        return "fruehwarnung-" + chosen[0]->student.last_name + "-" +
               chosen[0]->class_group.subject + ".pdf";
    return "fruehwarnungen-" + school_class.name + ".pdf";
}

// The letters as PDF; each one recorded as an observation of its student in one transaction,
// after the PDF was made, so that nothing is recorded for a letter that could not be printed.
std::optional<web::Response> issue_letters(web::RequestContext& context,
                                           const WarningSelection& selection, web::Form& form) {
    const std::vector<std::string> asked = context.request().form.get_all("brief");
    const std::set<std::string> wanted(asked.begin(), asked.end());
    std::vector<const services::WarningCandidate*> chosen;
    for (const auto& candidate : selection.candidates) {
        if (wanted.contains(letter_key(candidate)))
            chosen.push_back(&candidate);
    }
    if (chosen.empty()) {
        form.add_error("", "Bitte mindestens einen Brief auswählen.");
        return std::nullopt;
    }
    db::Connection& db = context.db();
    const auto profile = records::SchoolProfileRepository(db).load();
    const auto year = records::SchoolYearRepository(db).find(selection.school_class.school_year_id);
    const core::Date today = core::Date::today();
    std::vector<reports::EarlyWarningLetter> letters;
    letters.reserve(chosen.size());
    for (const auto* candidate : chosen)
        letters.push_back(
            letter_for(db, *candidate, selection.school_class, year ? year->name : std::string()));

    const reports::EarlyWarningIssue issue{profile.school_name,  teacher_name(profile),
                                           form.text("wording"), form.text("meeting"),
                                           form.text("place"),   today};
    std::string pdf;
    try {
        pdf = reports::build_early_warning_pdf(letters, issue);
    } catch (const reports::PdfUnavailable& unavailable) {
        form.add_error("", unavailable.what());
        return std::nullopt;
    }
    keep_early_warning_wording(context.settings(), form.text("wording"));
    records::ObservationRepository observations(db);
    db::Transaction transaction(db);
    for (const auto* candidate : chosen) {
        records::StudentObservation observation;
        observation.student_id = candidate->student.id;
        observation.class_group_id = candidate->class_group.id;
        observation.date = today;
        observation.text = services::early_warning_observation(candidate->class_group, today);
        observations.save(observation);
    }
    transaction.commit();
    return download(std::move(pdf), "application/pdf", file_name(chosen, selection.school_class));
}

ordered_json letters_view(web::RequestContext& context, const WarningSelection& selection,
                          const services::IssuedWarnings& issued, bool keep_choice) {
    std::set<std::string> chosen;
    for (const auto& value : context.request().form.get_all("brief"))
        chosen.insert(value);
    ordered_json letters = ordered_json::array();
    for (const auto& candidate : selection.candidates) {
        std::string warned;
        if (auto found = issued.find({candidate.student.id, candidate.class_group.id});
            found != issued.end()) {
            for (const auto& date : found->second)
                warned += (warned.empty() ? "" : ", ") + date.german();
        }
        const std::string key = letter_key(candidate);
        letters.push_back(
            {{"key", key},
             {"student", student_view(context, candidate.student)},
             {"subject", candidate.class_group.subject},
             {"term", std::string(records::term_label(candidate.class_group.active_term))},
             {"standing", core::format_decimal_de(candidate.standing)},
             {"band", candidate.band},
             {"band_label", candidate.band == services::BAND_NEGATIVE ? "negativ" : "Grenzfall"},
             {"warned", warned},
             // Letters already issued this term start unticked, so none goes out twice by
             // mistake.
             {"checked", keep_choice ? chosen.contains(key) : warned.empty()},
             {"explanation_url",
              context.url_for("standing_explanation",
                              {{"student_id", candidate.student.id},
                               {"class_group_id", candidate.class_group.id}},
                              {{"halbjahr", std::to_string(records::term_number(
                                                candidate.class_group.active_term))}})}});
    }
    return letters;
}

}  // namespace

web::Response class_early_warning(web::RequestContext& context) {
    const WarningSelection selection = select_letters(context);
    web::Form form = wording_form(context.settings());
    const bool posted = context.request().method == "POST";
    if (posted) {
        form.bind(context.request());
        if (form.is_valid()) {
            if (auto pdf = issue_letters(context, selection, form))
                return std::move(*pdf);
        }
    }
    const auto issued = services::early_warnings_this_term(context.db(), selection.groups);
    const ordered_json letters = letters_view(context, selection, issued, posted);
    const web::UrlArgs class_args = {{"school_class_id", selection.school_class.id}};
    web::UrlArgs narrowed;
    if (selection.student_id)
        narrowed.push_back({"schueler", *selection.student_id});
    web::UrlArgs toggled = narrowed;
    if (!selection.include_borderline)
        toggled.push_back({"grenzfall", "1"});
    return context.render(
        "grades/early_warning.html",
        {{"title", "Frühwarnung " + selection.school_class.name},
         {"school_class", school_class_view(context, selection.school_class)},
         {"conference_url", context.url_for("class_conference", class_args)},
         {"letters", letters},
         {"has_letters", !letters.empty()},
         {"include_borderline", selection.include_borderline},
         {"student_id", selection.student_id ? std::to_string(*selection.student_id) : ""},
         {"toggle_url", context.url_for("class_early_warning", class_args, toggled)},
         {"whole_class_url",
          selection.student_id ? context.url_for("class_early_warning", class_args) : ""},
         {"form", form.render(context.csrf_token())}});
}

void add_early_warning_routes(web::Router& router) {
    router.add("class_early_warning", "/klassen/<int:school_class_id>/fruehwarnung/",
               web::MethodRule::GetShowsPostActs, class_early_warning);
}

}  // namespace pennrix::pages
