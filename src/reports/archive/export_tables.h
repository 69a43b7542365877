// The tables of the export archive's data document: their keys, fields, defaults and import labels.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/decimal.h"
#include "records/table_rows.h"

namespace pennrix::reports {

// How a field is filled when an imported row lacks its key.
enum class Fallback {
    VALUE,  // the field's default value
    TODAY,  // today's date (observations)
    NOW,    // the current time (time stamps)
};

// What an imported value must keep to: the rules of the field's forms, so that no page meets a
// value the program itself never stores. Nothing (null) always passes; a text never holds a NUL
// character, which no form takes.
struct FieldRule {
    std::vector<std::string_view> choices;  // a text or number: one of these (decimal text)
    std::optional<core::Decimal> min;       // a number: at least this
    std::optional<core::Decimal> max;       // a number: at most this
    std::size_t max_characters = 0;         // a text: at most this many characters (0: any)

    bool admits(const records::CellValue& value) const;
};

struct ExportField {
    records::ColumnLayout column;  // the JSON key is the column name
    records::CellValue default_value = std::monostate{};
    Fallback fallback = Fallback::VALUE;
    FieldRule rule = {};
};

struct ExportTable {
    std::string_view key;             // "school_years"
    std::string_view sql_table;       // "grades_schoolyear"
    std::vector<ExportField> fields;  // in the document's order; "id" first
    std::string_view count_label;     // label of the import's counts; empty when not counted

    records::TableLayout layout() const;
};

// Every record table in the order of the data document (the profile is not among them).
const std::vector<ExportTable>& export_tables();
// The same tables, parents before children, in the order the import inserts them.
const std::vector<const ExportTable*>& import_order();

}  // namespace pennrix::reports
