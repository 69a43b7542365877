// Internal: a record's stored fields as members beside their columns, and what comes from that
// pairing once per record type: the column list of its SELECT, its row reader, the statements
// and bindings of its INSERT and UPDATE, and its labels.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "db/record_tables.h"
#include "records/detail/lookup.h"
#include "records/detail/stored_values.h"
#include "records/record_info.h"

namespace pennrix::records::detail {

// One stored field: the column it is kept in and the member holding it.
template <class Record, class Value>
struct FieldMember {
    std::string_view column;
    Value Record::*member;
};

template <class Record, class Value>
constexpr FieldMember<Record, Value> member(std::string_view column, Value Record::*pointer) {
    return {column, pointer};
}

// Specialised for every stored record (record_members.h): its table's name and its fields other
// than the id, in the record's own order (the order of its labels and change history entries).
template <class Record>
struct RecordMembers;

// What comes from a record's members and its table's description, worked out once.
template <class Record>
class RecordLayout {
    static constexpr auto FIELDS = RecordMembers<Record>::FIELDS;
    static constexpr std::size_t COUNT = std::tuple_size_v<decltype(FIELDS)>;

  public:
    static const RecordLayout& get() {
        static const RecordLayout layout;
        return layout;
    }

    const db::TableDescription& table() const { return m_table; }
    const RecordInfo& info() const { return m_info; }
    // The column of the field at `index` in the members' order.
    const db::ColumnDescription& column(std::size_t index) const { return *m_columns[index]; }

    // "a.id, a.title, ..." in the order `read` takes them; `alias` empty for bare names.
    std::string column_list(std::string_view alias) const {
        const std::string prefix = alias.empty() ? std::string() : std::string(alias) + ".";
        std::string list = prefix + "id";
        for (const auto* column : m_columns)
            list += ", " + prefix + std::string(column->name);
        return list;
    }

    // The record from the reader's next columns, as many as `column_list` names.
    Record read(RowReader& row) const {
        Record record;
        record.id = row.int64();
        read_fields(row, record, std::make_index_sequence<COUNT>{});
        return record;
    }

    // Stores a new record (or an imported one with its id) and gives it the id it was stored
    // under.
    void insert(db::Connection& db, Record& record) const {
        PreparedStatement statement(db, record.id != 0 ? m_insert_with_id : m_insert);
        int index = 0;
        if (record.id != 0)
            bind_value(statement, ++index, record.id);
        bind_fields(statement, index, record, false, std::make_index_sequence<COUNT>{});
        if (!statement.step())
            throw db::DatabaseError("Kein Datensatz in " + std::string(m_table.name) +
                                    " gespeichert");
        const bool kept_its_id = record.id != 0;
        record.id = RowReader(statement).int64();
        // An id given by hand (an import) must not be handed out again by the database.
        if (kept_its_id)
            db::keep_new_ids_above_stored(db, m_table.name);
    }

    // Stores a changed record; core::NotFound naming it when it was deleted meanwhile.
    void update(db::Connection& db, const Record& record) const {
        PreparedStatement statement(db, m_update);
        int index = 0;
        bind_fields(statement, index, record, true, std::make_index_sequence<COUNT>{});
        bind_value(statement, ++index, record.id);
        require_changed(statement.exec(), m_info.label, record.id);
    }

  private:
    RecordLayout() : m_table(db::stored_table(RecordMembers<Record>::TABLE)) {
        std::apply(
            [&](const auto&... each) { (m_columns.push_back(&m_table.column(each.column)), ...); },
            FIELDS);
        // Every column but the id held by exactly one member: a column left out would be read
        // into the wrong member and never written.
        for (const db::ColumnDescription& column : m_table.columns) {
            const auto held = std::count(m_columns.begin(), m_columns.end(), &column);
            if (held != (column.name == "id" ? 0 : 1))
                throw std::logic_error("the members of " + std::string(m_table.name) +
                                       " do not hold " + std::string(column.name) + " once");
        }
        for (std::size_t i = 0; i < COUNT; ++i)
            m_places[i] = m_columns[i]->places;
        build_statements();
        build_info();
    }

    void build_statements() {
        std::string names;
        std::string marks;
        std::string assignments;
        for (const auto* column : m_columns) {
            names += ", " + std::string(column->name);
            marks += ", ?";
            if (!column->written_once)
                assignments +=
                    (assignments.empty() ? "" : ", ") + std::string(column->name) + " = ?";
        }
        const std::string into = "INSERT INTO " + std::string(m_table.name) + " (";
        m_insert_with_id = into + "id" + names + ") VALUES (?" + marks + ") RETURNING id";
        m_insert = into + names.substr(2) + ") VALUES (" + marks.substr(2) + ") RETURNING id";
        m_update = "UPDATE " + std::string(m_table.name) + " SET " + assignments + " WHERE id = ?";
    }

    void build_info() {
        for (const auto* column : m_columns) {
            m_fields.push_back({column->field_name(), column->label});
            if (column->tracked)
                m_tracked.push_back(column->field_name());
        }
        m_info = {m_table.label, m_table.label_plural, m_fields, m_tracked};
    }

    template <std::size_t... I>
    void read_fields(RowReader& row, Record& record, std::index_sequence<I...>) const {
        (read_field(row, record.*std::get<I>(FIELDS).member, m_places[I]), ...);
    }

    template <std::size_t... I>
    void bind_fields(PreparedStatement& statement, int& index, const Record& record,
                     bool for_update, std::index_sequence<I...>) const {
        ((for_update && m_columns[I]->written_once
              ? void()
              : bind_value(statement, ++index, record.*std::get<I>(FIELDS).member)),
         ...);
    }

    const db::TableDescription& m_table;
    std::vector<const db::ColumnDescription*> m_columns;
    std::array<int, COUNT> m_places{};
    std::string m_insert;
    std::string m_insert_with_id;
    std::string m_update;
    std::vector<FieldInfo> m_fields;
    std::vector<std::string_view> m_tracked;
    RecordInfo m_info;
};

// The row reader of a record type, for the query helpers of stored_values.h.
template <class Record>
Record read_record(RowReader& row) {
    return RecordLayout<Record>::get().read(row);
}

// "a.id, a.title, ..." for a record read with `read_record`.
template <class Record>
std::string column_list(std::string_view alias) {
    return RecordLayout<Record>::get().column_list(alias);
}

// "SELECT a.id, a.title, ... FROM <table> a " for a record read with `read_record`.
template <class Record>
std::string select_from(std::string_view alias) {
    const auto& layout = RecordLayout<Record>::get();
    std::string sql =
        "SELECT " + layout.column_list(alias) + " FROM " + std::string(layout.table().name) + " ";
    if (!alias.empty())
        sql += std::string(alias) + " ";
    return sql;
}

template <class Record>
void insert_record(db::Connection& db, Record& record) {
    RecordLayout<Record>::get().insert(db, record);
}

template <class Record>
void update_record(db::Connection& db, const Record& record) {
    RecordLayout<Record>::get().update(db, record);
}

}  // namespace pennrix::records::detail
