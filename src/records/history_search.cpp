#include "records/history_search.h"

#include <variant>

#include "core/decimal.h"
#include "records/detail/history_columns.h"
#include "records/detail/prepared_statement.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

namespace {

using detail::RowReader;

// Conditions joined by AND, each a fixed text of this file with a "?" per value; the values are
// bound in the order given, never written into the SQL.
class Conditions {
  public:
    template <class... Values>
    void add(std::string sql, const Values&... values) {
        m_sql.push_back(std::move(sql));
        (m_values.push_back(bound(values)), ...);
    }

    std::string where() const {
        std::string text;
        for (const auto& condition : m_sql)
            text += (text.empty() ? "WHERE " : " AND ") + condition;
        return text;
    }

    // Binds every value; gives the index of the next parameter.
    int bind(detail::PreparedStatement& statement) const {
        int index = 0;
        for (const auto& value : m_values) {
            ++index;
            if (const auto* number = std::get_if<std::int64_t>(&value))
                statement.bind(index, *number);
            else
                statement.bind(index, std::string_view(std::get<std::string>(value)));
        }
        return index + 1;
    }

  private:
    using Value = std::variant<std::int64_t, std::string>;
    static Value bound(std::int64_t value) { return value; }
    static Value bound(bool value) { return std::int64_t{value ? 1 : 0}; }
    static Value bound(const std::string& value) { return value; }
    static Value bound(const core::Timestamp& value) { return value.stored(); }
    static Value bound(const core::Decimal& value) { return value.str(); }

    std::vector<std::string> m_sql;
    std::vector<Value> m_values;
};

// "%text%" for db::text_contains, the text's own wildcards escaped.
std::string like_pattern(const std::string& text) {
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern + "%";
}

// The search text as a number ("30,5" or "30.5"), to find stored values and points.
std::optional<core::Decimal> searched_number(const std::string& text) {
    std::string plain = text;
    for (char& c : plain) {
        if (c == ',')
            c = '.';
    }
    return core::Decimal::parse(plain);
}

void add_time_conditions(Conditions& conditions, const HistorySearch& search) {
    if (search.from)
        conditions.add("l.changed_at >= ?", *search.from);
    if (search.until)
        conditions.add("l.changed_at < ?", *search.until);
    if (search.changed_at)
        conditions.add("l.changed_at = ?", *search.changed_at);
}

template <class Read>
auto run_query(db::Connection& db, const std::string& select, const Conditions& conditions,
               std::size_t limit, Read read) {
    detail::PreparedStatement statement(
        db, select + conditions.where() + " ORDER BY l.changed_at DESC, l.id DESC LIMIT ?");
    int next = conditions.bind(statement);
    statement.bind(next, static_cast<std::int64_t>(limit));
    std::vector<decltype(read(std::declval<RowReader&>()))> rows;
    while (statement.step()) {
        RowReader reader(statement);
        try {
            rows.push_back(read(reader));
        } catch (const detail::UnreadableValue&) {
            // One odd row never takes the history down; the unfiltered lists log such rows.
        }
    }
    return rows;
}

// Each change log entry with the records it is about, found by its kind and id. A deleted
// record finds nothing, so the entry then belongs to no student, subject or class.
const std::string CHANGE_ENTRY_SELECT =
    "SELECT " + detail::column_list<ChangeLog>("l") +
    ", COALESCE(ry.id, rc.id, rg.id, rk.id, ra.id, rs.id, ro.id, rf.id, rt.id) IS NOT NULL, "
    "st.id, cg.id, COALESCE(rc.id, cg.school_class_id, st.school_class_id), ra.id "
    "FROM grades_changelog l "
    "LEFT JOIN grades_schoolyear ry ON l.object_type = 'school_year' AND ry.id = l.object_id "
    "LEFT JOIN grades_schoolclass rc ON l.object_type = 'school_class' AND rc.id = l.object_id "
    "LEFT JOIN grades_classgroup rg ON l.object_type = 'subject' AND rg.id = l.object_id "
    "LEFT JOIN grades_gradecategory rk ON l.object_type = 'category' AND rk.id = l.object_id "
    "LEFT JOIN grades_assessment ra ON l.object_type = 'assessment' AND ra.id = l.object_id "
    "LEFT JOIN grades_student rs ON l.object_type = 'student' AND rs.id = l.object_id "
    "LEFT JOIN grades_studentobservation ro "
    "ON l.object_type = 'observation' AND ro.id = l.object_id "
    "LEFT JOIN grades_finalgrade rf ON l.object_type = 'final_grade' AND rf.id = l.object_id "
    "LEFT JOIN grades_gradescaletemplate rt "
    "ON l.object_type = 'grade_scale_template' AND rt.id = l.object_id "
    "LEFT JOIN grades_student st ON st.id = COALESCE(rs.id, ro.student_id, rf.student_id) "
    "LEFT JOIN grades_classgroup cg ON cg.id = "
    "COALESCE(rg.id, rk.class_group_id, ra.class_group_id, ro.class_group_id, "
    "rf.class_group_id) ";

ChangeLogEntry read_change_entry(RowReader& row) {
    ChangeLogEntry entry;
    entry.log = detail::read_record<ChangeLog>(row);
    entry.record_exists = row.boolean();
    entry.student_id = row.optional_int64();
    entry.class_group_id = row.optional_int64();
    entry.school_class_id = row.optional_int64();
    entry.assessment_id = row.optional_int64();
    return entry;
}

// Behind the position in the merged order: older, or as old and further down the list.
void add_before(Conditions& conditions, const HistoryPosition& position, bool change_log) {
    if (change_log) {
        conditions.add("(l.changed_at < ? OR (l.changed_at = ? AND ? = 1 AND l.id < ?))",
                       position.changed_at, position.changed_at, position.in_change_log,
                       position.id);
    } else {
        conditions.add("(l.changed_at < ? OR (l.changed_at = ? AND (? = 1 OR l.id < ?)))",
                       position.changed_at, position.changed_at, position.in_change_log,
                       position.id);
    }
}

}  // namespace

std::vector<ChangeLogEntry> search_change_log(db::Connection& db, const HistorySearch& search,
                                              std::size_t limit) {
    if (search.kind == HistoryKind::RESULTS || search.grade_id)
        return {};
    Conditions conditions;
    // Walking the time index and stopping at `limit` matches beats narrowing by kind first.
    if (search.student_id)
        conditions.add("st.id = ?", *search.student_id);
    if (search.class_group_id)
        conditions.add("cg.id = ?", *search.class_group_id);
    if (search.school_class_id) {
        conditions.add("COALESCE(rc.id, cg.school_class_id, st.school_class_id) = ?",
                       *search.school_class_id);
    }
    if (search.assessment_id)
        conditions.add("l.object_type = 'assessment' AND l.object_id = ?", *search.assessment_id);
    switch (search.kind) {
        case HistoryKind::FINAL_GRADES:
        case HistoryKind::GRADES:
            conditions.add("l.object_type = 'final_grade' AND l.field_label <> 'Gelöscht'");
            break;
        case HistoryKind::EDITS:
            conditions.add("l.object_type <> 'final_grade' AND l.field_label <> 'Gelöscht'");
            break;
        case HistoryKind::DELETIONS:
            conditions.add("l.field_label = 'Gelöscht'");
            break;
        default:
            break;
    }
    add_time_conditions(conditions, search);
    if (!search.text.empty()) {
        std::string pattern = like_pattern(search.text);
        conditions.add("(" + db::text_contains(db, "l.object_label") + " OR " +
                           db::text_contains(db, "l.context") + " OR " +
                           db::text_contains(db, "l.field_label") + " OR " +
                           db::text_contains(db, "l.old_value") + " OR " +
                           db::text_contains(db, "l.new_value") + ")",
                       pattern, pattern, pattern, pattern, pattern);
    }
    if (search.before)
        add_before(conditions, *search.before, true);
    return run_query(db, CHANGE_ENTRY_SELECT, conditions, limit, read_change_entry);
}

std::vector<GradeAuditEntry> search_grade_audit(db::Connection& db, const HistorySearch& search,
                                                std::size_t limit) {
    if (search.kind != HistoryKind::ANY && search.kind != HistoryKind::RESULTS &&
        search.kind != HistoryKind::GRADES)
        return {};
    Conditions conditions;
    if (search.student_id)
        conditions.add("g.student_id = ?", *search.student_id);
    if (search.class_group_id)
        conditions.add("a.class_group_id = ?", *search.class_group_id);
    if (search.school_class_id)
        conditions.add("cg.school_class_id = ?", *search.school_class_id);
    if (search.assessment_id)
        conditions.add("g.assessment_id = ?", *search.assessment_id);
    if (search.grade_id)
        conditions.add("l.grade_id = ?", *search.grade_id);
    add_time_conditions(conditions, search);
    if (!search.text.empty()) {
        std::string pattern = like_pattern(search.text);
        // The names, titles and subjects that match are looked up once in their own (small)
        // tables, so that each audit entry is checked without its joins.
        std::string sql =
            "(l.grade_id IN (SELECT g2.id FROM grades_grade g2 WHERE g2.student_id IN "
            "(SELECT id FROM grades_student WHERE " +
            db::text_contains(db, "last_name || ' ' || first_name") + " OR " +
            db::text_contains(db, "first_name || ' ' || last_name") +
            ") UNION SELECT g3.id "
            "FROM grades_grade g3 WHERE g3.assessment_id IN (SELECT a2.id FROM grades_assessment "
            "a2 JOIN grades_classgroup cg2 ON cg2.id = a2.class_group_id WHERE " +
            db::text_contains(db, "a2.title") + " OR " + db::text_contains(db, "cg2.subject") +
            ")) OR " + db::text_contains(db, "l.old_comment") + " OR " +
            db::text_contains(db, "l.new_comment") +
            " OR l.old_participation_symbol = ? OR l.new_participation_symbol = ?";
        if (auto number = searched_number(search.text)) {
            conditions.add(sql +
                               " OR l.old_value = ? OR l.new_value = ? OR l.old_points = ? OR "
                               "l.new_points = ?)",
                           pattern, pattern, pattern, pattern, pattern, pattern, search.text,
                           search.text, *number, *number, *number, *number);
        } else {
            conditions.add(sql + ")", pattern, pattern, pattern, pattern, pattern, pattern,
                           search.text, search.text);
        }
    }
    if (search.before)
        add_before(conditions, *search.before, false);
    return run_query(db, detail::AUDIT_ENTRY_SELECT, conditions, limit, detail::read_audit_entry);
}

}  // namespace pennrix::records
