// Turning the rows of an imported table into records of its database table.
#pragma once

#include <nlohmann/json.hpp>

#include <vector>

#include "records/table_rows.h"

namespace pennrix::reports {

struct ExportTable;

// One record from one row: every field whose key the row has is converted to the field's type
// (ids and references included); fields it lacks take their defaults; other keys (such as
// "photo_export_path" or the server edition's "organization_id") are ignored, and so is "photo",
// which the photo import sets. Time stamps come from `restore_timestamps`. Throws
// ConversionError for a value that cannot be converted or a row that is not an object.
records::TableRow build_instance(const ExportTable& table, const nlohmann::json& row,
                                 const core::Timestamp& now);

// The time-stamp fields ("created_at", "updated_at", "changed_at") that the table's first row
// carries keep each row's own value; the others, and a row without the key, get `now`.
void restore_timestamps(const ExportTable& table, const nlohmann::json& rows,
                        std::vector<records::TableRow>& records, const core::Timestamp& now);

// All records of one table of the data document (a missing or null list gives none).
std::vector<records::TableRow> build_table_rows(const ExportTable& table,
                                                const nlohmann::json& rows);

}  // namespace pennrix::reports
