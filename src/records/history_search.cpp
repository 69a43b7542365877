#include "records/history_search.h"

#include <variant>

#include "core/decimal.h"
#include "core/text.h"
#include "db/schema_text_index.h"
#include "records/detail/history_columns.h"
#include "records/detail/prepared_statement.h"
#include "records/detail/stored_values.h"
#include "records/detail/utf8.h"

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

    // Values for a statement written elsewhere (a query of candidates), bound in order.
    template <class... Values>
    void add_values(const Values&... values) {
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

// Beyond this many candidates the matches are dense enough that walking the time index to the
// newest `limit` of them costs less than reading and sorting every candidate.
constexpr std::int64_t CANDIDATES_AT_MOST = 4000;
// A trigram index knows only runs of three characters.
constexpr std::size_t SHORTEST_INDEXED_TEXT = 3;

// Whether the trigram index can name the entries that may hold the text. It folds case by
// Unicode (Ü to ü) where LIKE folds only A-Z, so it names a superset of LIKE's matches: the
// exact conditions still decide, and the rows stay those of the plain search. LIKE reads its
// pattern only up to a NUL character and the index would not, so such a text stays plain.
bool index_can_help(const db::Connection& db, const std::string& text, TextLookup lookup) {
    return lookup == TextLookup::INDEXED && db.engine() == db::Engine::sqlite &&
           detail::utf8_length(text) >= SHORTEST_INDEXED_TEXT &&
           text.find('\0') == std::string::npos;
}

// The text as one FTS5 phrase: inside the quotes every character stands for itself.
std::string index_phrase(const std::string& text) {
    return core::double_quoted(text);
}

// The entries that may meet a text search, as JSON arrays for json_each. `all` holds every one;
// `decided` those that the query naming them already found to meet it, by the search's own
// conditions rather than by the index's folding.
struct Candidates {
    std::string all;
    std::string decided;
};

// Runs a query of candidate rows (id, 1 when decided) whose values `bound` holds, capped at
// CANDIDATES_AT_MOST + 1 rows. Nothing when they are too many to pay off.
std::optional<Candidates> read_candidates(db::Connection& db, const std::string& sql,
                                          const Conditions& bound) {
    detail::PreparedStatement statement(db, sql + " LIMIT ?");
    statement.bind(bound.bind(statement), CANDIDATES_AT_MOST + 1);
    std::vector<std::int64_t> all;
    std::vector<std::int64_t> decided;
    while (statement.step()) {
        if (static_cast<std::int64_t>(all.size()) == CANDIDATES_AT_MOST)
            return std::nullopt;
        all.push_back(statement.statement().int64(0));
        if (statement.statement().int64(1) != 0)
            decided.push_back(all.back());
    }
    return Candidates{db::id_list_text(all, '[', ']'), db::id_list_text(decided, '[', ']')};
}

// Only the candidates are read, each by its id.
void add_candidates(Conditions& conditions, const Candidates& candidates) {
    conditions.add("l.id IN (SELECT value FROM json_each(?))", candidates.all);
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

// Behind the position in the merged order: older, or as old and further down the list. The
// plain bound in front lets the walk start at the position instead of skipping up to it.
void add_before(Conditions& conditions, const HistoryPosition& position, bool change_log) {
    if (change_log) {
        conditions.add(
            "l.changed_at <= ? AND (l.changed_at < ? OR (l.changed_at = ? AND ? = 1 AND l.id < ?))",
            position.changed_at, position.changed_at, position.changed_at, position.in_change_log,
            position.id);
    } else {
        conditions.add(
            "l.changed_at <= ? AND (l.changed_at < ? OR (l.changed_at = ? AND (? = 1 OR l.id < "
            "?)))",
            position.changed_at, position.changed_at, position.changed_at, position.in_change_log,
            position.id);
    }
}

// A change log entry holds the text in its label, context, field or either value.
void add_change_log_text(db::Connection& db, Conditions& conditions, const std::string& text,
                         TextLookup lookup) {
    const std::string pattern = like_pattern(text);
    conditions.add("(" + db::text_contains(db, "l.object_label") + " OR " +
                       db::text_contains(db, "l.context") + " OR " +
                       db::text_contains(db, "l.field_label") + " OR " +
                       db::text_contains(db, "l.old_value") + " OR " +
                       db::text_contains(db, "l.new_value") + ")",
                   pattern, pattern, pattern, pattern, pattern);
    if (!index_can_help(db, text, lookup))
        return;
    const std::string table(db::CHANGE_LOG_TEXT_TABLE);
    Conditions phrase;
    phrase.add_values(index_phrase(text));
    if (auto candidates = read_candidates(
            db, "SELECT rowid, 0 FROM " + table + " WHERE " + table + " MATCH ?", phrase))
        add_candidates(conditions, *candidates);
}

// The students, and the assessments by their titles or subjects, whose names hold the text.
// Both are looked up in their own (small) tables.
std::string named_students(const db::Connection& db) {
    return "SELECT id FROM grades_student WHERE " +
           db::text_contains(db, "last_name || ' ' || first_name") + " OR " +
           db::text_contains(db, "first_name || ' ' || last_name");
}

std::string named_assessments(const db::Connection& db) {
    return "SELECT a2.id FROM grades_assessment a2 JOIN grades_classgroup cg2 ON cg2.id = "
           "a2.class_group_id WHERE " +
           db::text_contains(db, "a2.title") + " OR " + db::text_contains(db, "cg2.subject");
}

const std::string NUMBER_MATCH =
    "l.old_value = ? OR l.new_value = ? OR l.old_points = ? OR l.new_points = ?";

// Every audit entry that may hold the text, or nothing when they are too many to pay off: from
// the trigram index those whose comments or symbols hold the text (a symbol equal to it holds it
// too), to be checked again; and, decided already, those with the number as a value or points
// (a scan of the log) and those of the named results. The cheap, dense parts come first, so that
// a common text reaches the cap early.
std::optional<Candidates> audit_candidates(db::Connection& db, const std::string& text,
                                           const std::string& pattern,
                                           const std::optional<core::Decimal>& number) {
    const std::string table(db::AUDIT_LOG_TEXT_TABLE);
    std::string sql = "SELECT rowid, 0 FROM " + table + " WHERE " + table + " MATCH ?";
    Conditions values;
    values.add_values(index_phrase(text));
    if (number) {
        sql += " UNION ALL SELECT l.id, 1 FROM grades_gradeauditlog l WHERE " + NUMBER_MATCH;
        values.add_values(*number, *number, *number, *number);
    }
    // One part each, so that the results' index alone leads from a name to the entries.
    const std::string of_results =
        " UNION ALL SELECT l.id, 1 FROM grades_grade g JOIN grades_gradeauditlog l ON "
        "l.grade_id = g.id WHERE ";
    sql += of_results + "g.student_id IN (" + named_students(db) + ")" + of_results +
           "g.assessment_id IN (" + named_assessments(db) + ")";
    values.add_values(pattern, pattern, pattern, pattern);
    return read_candidates(db, sql, values);
}

// An audit entry holds the text in its student's or assessment's names, its comments or
// symbols, or (for a number) its values or points.
void add_audit_text(db::Connection& db, Conditions& conditions, const std::string& text,
                    TextLookup lookup) {
    const std::string pattern = like_pattern(text);
    const std::string in_texts = db::text_contains(db, "l.old_comment") + " OR " +
                                 db::text_contains(db, "l.new_comment") +
                                 " OR l.old_participation_symbol = ? OR "
                                 "l.new_participation_symbol = ?";
    const auto number = searched_number(text);
    if (index_can_help(db, text, lookup)) {
        if (auto candidates = audit_candidates(db, text, pattern, number)) {
            add_candidates(conditions, *candidates);
            conditions.add("(l.id IN (SELECT value FROM json_each(?)) OR " + in_texts + ")",
                           candidates->decided, pattern, pattern, text, text);
            return;
        }
    }
    // Walking the time index, the result's id is checked against the named results before
    // anything is joined.
    const std::string exact =
        "l.grade_id IN (SELECT g2.id FROM grades_grade g2 WHERE "
        "g2.student_id IN (" +
        named_students(db) + ") OR g2.assessment_id IN (" + named_assessments(db) + ")) OR " +
        in_texts;
    if (number) {
        conditions.add("(" + exact + " OR " + NUMBER_MATCH + ")", pattern, pattern, pattern,
                       pattern, pattern, pattern, text, text, *number, *number, *number, *number);
    } else {
        conditions.add("(" + exact + ")", pattern, pattern, pattern, pattern, pattern, pattern,
                       text, text);
    }
}

}  // namespace

std::vector<ChangeLogEntry> search_change_log(db::Connection& db, const HistorySearch& search,
                                              std::size_t limit, TextLookup lookup) {
    if (search.kind == HistoryKind::RESULTS || search.grade_id)
        return {};
    Conditions conditions;
    // Walking the time index and stopping at `limit` matches beats narrowing by kind first. Only
    // these kinds of record lead to a student: checked on the entry itself (as an expression, so
    // along the walk and not through the kind index), an entry of another kind is passed over
    // before its records are looked up.
    if (search.student_id) {
        conditions.add(
            "l.object_type || '' IN ('student', 'observation', 'final_grade') AND st.id = ?",
            *search.student_id);
    }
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
    if (!search.text.empty())
        add_change_log_text(db, conditions, search.text, lookup);
    if (search.before)
        add_before(conditions, *search.before, true);
    return run_query(db, CHANGE_ENTRY_SELECT, conditions, limit, read_change_entry);
}

std::vector<GradeAuditEntry> search_grade_audit(db::Connection& db, const HistorySearch& search,
                                                std::size_t limit, TextLookup lookup) {
    if (search.kind != HistoryKind::ANY && search.kind != HistoryKind::RESULTS &&
        search.kind != HistoryKind::GRADES)
        return {};
    Conditions conditions;
    if (search.student_id)
        conditions.add("g.student_id = ?", *search.student_id);
    if (search.class_group_id)
        conditions.add("a.class_group_id = ?", *search.class_group_id);
    // A class is checked by the entry's result id alone, against the class's results found once
    // through the assessments' index: the walk along the time index ("+" keeps it there) then
    // joins nothing for the entries of other classes. (A subject is better served by its
    // assessments' index, which the planner picks by itself.)
    if (search.school_class_id) {
        conditions.add(
            "+l.grade_id IN (SELECT g2.id FROM grades_grade g2 WHERE g2.assessment_id "
            "IN (SELECT a2.id FROM grades_assessment a2 JOIN grades_classgroup cg2 ON "
            "cg2.id = a2.class_group_id WHERE cg2.school_class_id = ?))",
            *search.school_class_id);
    }
    if (search.assessment_id)
        conditions.add("g.assessment_id = ?", *search.assessment_id);
    if (search.grade_id)
        conditions.add("l.grade_id = ?", *search.grade_id);
    add_time_conditions(conditions, search);
    if (!search.text.empty())
        add_audit_text(db, conditions, search.text, lookup);
    if (search.before)
        add_before(conditions, *search.before, false);
    return run_query(db, detail::AUDIT_ENTRY_SELECT, conditions, limit, detail::read_audit_entry);
}

}  // namespace pennrix::records
