// Which part of the grade book a report covers: one school year, class, subject and term, or any
// of them left open. An empty filter covers the whole grade book.
#pragma once

#include "records/grade_repository.h"
#include "records/school_structure.h"

namespace pennrix::reports {

struct ReportFilter : records::BookSlice {
    // The subject lies in the chosen year and class and carries the chosen subject name.
    bool includes(const records::ClassGroup& group) const;
    // An assessment of this term counts.
    bool includes(records::Term assessment_term) const;
    // Nothing is chosen.
    bool covers_whole_book() const {
        return !school_year_id && !school_class_id && !subject && !term;
    }
};

}  // namespace pennrix::reports
