// German labels of every record and field, as forms show them and the change history records them.
#pragma once

#include <span>
#include <string_view>

namespace pennrix::records {

struct FieldInfo {
    std::string_view name;   // the field's name in code, e.g. "starts_on"
    std::string_view label;  // its German label, e.g. "Beginn"
};

// Built from the descriptions of the stored tables (db/record_tables.h).
struct RecordInfo {
    std::string_view label;         // "Schuljahr"
    std::string_view label_plural;  // "Schuljahre"
    std::span<const FieldInfo> fields;
    // The fields the change history tracks, in the order their entries are written.
    std::span<const std::string_view> tracked_fields = {};

    // The label of the named field; throws std::out_of_range for a name the record lacks, which
    // is a programming mistake, never a user's.
    std::string_view field_label(std::string_view name) const;
};

}  // namespace pennrix::records
