// The conference page of a class: the conference matrix for one term view with a summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records/school_structure.h"
#include "services/grading/conference.h"
#include "web/context.h"
#include "web/response.h"
#include "web/router.h"

namespace pennrix::pages {

struct ConferenceSummary {
    int negativ = 0;        // students with at least one negative subject
    int grenzfall = 0;      // students without a negative but with a borderline subject
    int student_count = 0;  // students in the matrix
};

// What the page and the PDF of the conference show, computed once for both.
struct ConferenceContext {
    records::SchoolClass school_class;
    std::vector<records::ClassGroup> class_groups;  // by subject name: the columns
    std::string term;                               // "1", "2" or "gesamt"
    std::string term_label;                         // "1. Halbjahr", "2. Halbjahr", "Gesamt"
    services::ConferenceMatrix matrix;
    ConferenceSummary summary;
};

// "1" or "2" when every subject of the class is in that term; "gesamt" when they differ or the
// class has none.
std::string conference_default_term(const std::vector<records::ClassGroup>& class_groups);

// The context for the class (core::NotFound when it does not exist) and the query's
// "halbjahr": missing or empty gives the default term, anything but "1", "2", "gesamt" the
// whole year.
ConferenceContext conference_context(web::RequestContext& context, std::int64_t school_class_id);

// "class_risk_counts": {"negativ": n, "grenzfall": m} of the class's summary in the term view
// the conference page opens on; the start page fetches it per class, so that a large grade book
// never holds the start page up.
web::Response class_risk_counts(web::RequestContext& context);

// "class_conference": the page "grades/class_conference.html".
web::Response class_conference(web::RequestContext& context);

void add_conference_routes(web::Router& router);

}  // namespace pennrix::pages
