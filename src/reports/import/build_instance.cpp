#include "reports/import/build_instance.h"

#include "core/text.h"
#include "reports/archive/export_tables.h"
#include "reports/archive/json_values.h"
#include "reports/import/import_failed.h"

namespace pennrix::reports {

namespace {

bool is_photo(const ExportTable& table, const ExportField& field) {
    return table.key == "students" && field.column.name == "photo";
}

// `now` comes from the caller, so all rows of a table filled this way get the same time.
records::CellValue fallback_value(const ExportField& field, const core::Timestamp& now) {
    switch (field.fallback) {
        case Fallback::TODAY:
            return core::Date::today();
        case Fallback::NOW:
            return now;
        case Fallback::VALUE:
            break;
    }
    return field.default_value;
}

// A value that the field's forms would never store: refused, so that no page meets it later.
records::CellValue checked(records::CellValue value, const ExportField& field,
                           const nlohmann::json& json, std::string_view table_key) {
    if (field.rule.admits(value))
        return value;
    // The value as the file has it, within reason: the message travels in the session.
    constexpr std::size_t SHOWN_CHARACTERS = 60;
    const std::string dumped = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string shown = core::first_characters(dumped, SHOWN_CHARACTERS);
    if (shown.size() < dumped.size())
        shown += "…";
    throw ImportFailed("Die Datei ist beschädigt: „" + std::string(field.column.name) + "“ in " +
                       std::string(table_key) + " hat den unzulässigen Wert " + shown + ".");
}

}  // namespace

records::TableRow build_instance(const ExportTable& table, const nlohmann::json& row,
                                 const core::Timestamp& now) {
    if (!row.is_object())
        throw ConversionError("ein Eintrag in " + std::string(table.key) + " ist kein Objekt");
    records::TableRow record;
    record.reserve(table.fields.size());
    for (const auto& field : table.fields) {
        const std::string key(field.column.name);
        auto found = row.find(key);
        bool restored_later = field.column.kind == records::ColumnKind::TIMESTAMP;
        if (found == row.end() || restored_later || is_photo(table, field))
            record.push_back(fallback_value(field, now));
        else
            record.push_back(
                checked(cell_value(*found, field.column, table.key), field, *found, table.key));
    }
    return record;
}

void restore_timestamps(const ExportTable& table, const nlohmann::json& rows,
                        std::vector<records::TableRow>& records, const core::Timestamp& now) {
    if (rows.empty())
        return;
    // The first row speaks for the table: a column it lacks keeps the fallback from the first
    // pass, even where a later row has a value.
    const nlohmann::json& first = rows.front();
    for (std::size_t i = 0; i < table.fields.size(); ++i) {
        const auto& column = table.fields[i].column;
        if (column.kind != records::ColumnKind::TIMESTAMP || !first.contains(column.name))
            continue;
        for (std::size_t r = 0; r < records.size(); ++r) {
            // Row r belongs to record r. `build_instance` has already rejected rows that are no
            // objects.
            auto found = rows[r].find(std::string(column.name));
            records[r][i] = found == rows[r].end() ? records::CellValue(now)
                                                   : cell_value(*found, column, table.key);
        }
    }
}

std::vector<records::TableRow> build_table_rows(const ExportTable& table,
                                                const nlohmann::json& rows) {
    if (rows.is_null())
        return {};
    if (!rows.is_array())
        throw ConversionError(std::string(table.key) + " ist keine Liste");
    const core::Timestamp now = core::Timestamp::now();
    std::vector<records::TableRow> records;
    records.reserve(rows.size());
    for (const auto& row : rows) {
        records.push_back(build_instance(table, row, now));
    }
    restore_timestamps(table, rows, records, now);
    return records;
}

}  // namespace pennrix::reports
