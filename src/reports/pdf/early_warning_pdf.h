// Frühwarnung letters to parents as PDF: one A4 portrait page per letter.
#pragma once

#include <span>
#include <string>

#include "core/date_time.h"
#include "services/grading/standing_explanation.h"

namespace pennrix::reports {

// What one letter says about one student in one subject.
struct EarlyWarningLetter {
    std::string student_name;  // "Eva Kern"
    std::string first_name;
    std::string class_name;
    std::string subject;
    std::string term_label;  // the subject's current term
    std::string school_year;
    services::StandingExplanation explanation;  // the standing and the results behind it
};

// What all letters of one issue share.
struct EarlyWarningIssue {
    std::string school_name;
    std::string teacher_name;
    // The teacher's wording; "[Name]", "[Vorname]", "[Fach]", "[Klasse]" and "[Halbjahr]" are
    // replaced by the letter's values.
    std::string wording;
    std::string meeting;  // proposed date and time of the counselling talk, as shown
    std::string place;
    core::Date issued_on;
};

// The counselling sentence that every letter carries, with the proposed date and place.
std::string counselling_sentence(const EarlyWarningLetter& letter, const EarlyWarningIssue& issue);

// One page per letter, in the given order. Throws PdfUnavailable without PDF output.
std::string build_early_warning_pdf(std::span<const EarlyWarningLetter> letters,
                                    const EarlyWarningIssue& issue);

}  // namespace pennrix::reports
