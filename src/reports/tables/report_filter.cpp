#include "reports/tables/report_filter.h"

namespace pennrix::reports {

bool ReportFilter::includes(const records::ClassGroup& group) const {
    if (school_year_id && group.school_year_id != *school_year_id)
        return false;
    if (school_class_id && group.school_class_id != school_class_id)
        return false;
    return !subject || group.subject == *subject;
}

bool ReportFilter::includes(records::Term assessment_term) const {
    return !term || assessment_term == *term;
}

}  // namespace pennrix::reports
