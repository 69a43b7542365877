// The PDF documents: the four named reports and the class conference sheet.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "records/school_structure.h"
#include "services/grading/conference.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::reports {

// One named report as an A4 landscape table with title and meta line; `key` must be one of the
// four report keys (std::invalid_argument otherwise). Throws PdfUnavailable without PDF output.
std::string build_report_pdf(db::Connection& db, std::string_view key);

// The conference matrix of one class with the risk bands in colour; `class_groups` in column
// order, `term_label` "1. Halbjahr", "2. Halbjahr" or "Gesamt". Throws PdfUnavailable without
// PDF output.
std::string build_conference_pdf(db::Connection& db, const records::SchoolClass& school_class,
                                 std::span<const records::ClassGroup> class_groups,
                                 const services::ConferenceMatrix& matrix,
                                 std::string_view term_label);

}  // namespace pennrix::reports
