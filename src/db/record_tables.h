// The stored tables of the grade book, described once: every column with its kind, width or
// places, null rule and reference target. The schema of both engines is written from these.
#pragma once

#include <string_view>
#include <vector>

namespace pennrix::db {

enum class ColumnKind {
    id,           // the table's own key; ascending, never reused
    text,         // at most `length` characters
    long_text,    // no limit
    date,         // a calendar day
    timestamp,    // a point in time, stored in UTC
    boolean,      // yes or no
    decimal,      // exact, `digits` digits of which `places` after the point
    small_count,  // a small whole number, never below 0
    big_count,    // a record's id in another table, without a reference rule
    reference,    // the id of a row of `references`, checked at commit
};

struct ColumnDescription {
    std::string_view name;
    ColumnKind kind;
    bool nullable = false;
    int length = 0;
    int digits = 0;
    int places = 0;
    std::string_view references = {};
    bool unique = false;       // a uniqueness rule of the column alone
    bool primary_key = false;  // the key of a table without an id
};

struct UniqueConstraint {
    std::string_view name;
    std::vector<std::string_view> columns;
};

struct TableDescription {
    std::string_view name;
    std::vector<ColumnDescription> columns;
    std::vector<UniqueConstraint> unique = {};

    // The named column; throws std::out_of_range for a name the table lacks (a programming
    // mistake, never a user's).
    const ColumnDescription& column(std::string_view column_name) const;
};

// The thirteen record tables of the first schema version, in an order where every reference
// target comes before its dependants.
const std::vector<TableDescription>& initial_record_tables();
// The change log of the second schema version.
const TableDescription& change_log_table();
// The session store of the web toolkit.
const TableDescription& session_table();
// The migration ledger.
const TableDescription& migration_ledger_table();
// Any of the tables above by name; throws std::out_of_range for an unknown name.
const TableDescription& stored_table(std::string_view name);

}  // namespace pennrix::db
