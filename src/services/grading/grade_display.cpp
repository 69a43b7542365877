/*
 * Picks the text by testing cases in a fixed order: no counting result, participation symbol,
 * points together with their value, and last the effective value alone.
 */
#include "services/grading/grade_display.h"

#include "records/grade_computation.h"

namespace pennrix::services {

std::string grade_display(const records::Grade* grade, const records::Assessment& assessment,
                          records::EntryType entry_type) {
    const std::string none = "-";
    if (!grade || grade->is_excused)
        return none;
    if (entry_type == records::EntryType::PARTICIPATION) {
        auto symbol = records::participation_symbol_from_text(grade->participation_symbol);
        return symbol ? std::string(records::participation_symbol_text(*symbol)) : none;
    }
    auto value = records::effective_value(*grade, assessment, entry_type);
    // Points entered without an effective value still show alone as "18.00"; with the value 1 the
    // text becomes "18.00 / 1".
    if (entry_type == records::EntryType::POINTS && grade->points) {
        if (!value)
            return grade->points->str();
        return grade->points->str() + " / " + value->str();
    }
    return value ? value->str() : none;
}

}  // namespace pennrix::services
