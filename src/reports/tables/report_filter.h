// Which part of the grade book a report covers: one school year, class, subject and term, or any
// of them left open. An empty filter covers the whole grade book.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/choices.h"
#include "records/school_structure.h"

namespace pennrix::reports {

struct ReportFilter {
    std::optional<std::int64_t> school_year_id;
    std::optional<std::int64_t> school_class_id;
    std::optional<std::string> subject;  // the subject's name ("Mathematik")
    std::optional<records::Term> term;   // none: both terms

    // The subject lies in the chosen year and class and carries the chosen subject name.
    bool includes(const records::ClassGroup& group) const;
    // An assessment of this term counts.
    bool includes(records::Term assessment_term) const;
    bool covers_everything() const;
};

}  // namespace pennrix::reports
