#include "records/history_repository.h"

#include "records/detail/history_columns.h"
#include "records/detail/lookup.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_columns.h"
#include "records/detail/stored_values.h"
#include "records/detail/utf8.h"
#include "records/detail/write_scope.h"
#include "records/grade_repository.h"
#include "records/grading.h"

namespace pennrix::records {

using detail::RowReader;

namespace detail {

// Old and new values alternate in SELECT and here. Each pair shares a type, so a swapped pair
// would compile and show the change backwards.
GradeAuditLog read_audit(RowReader& row) {
    GradeAuditLog entry;
    entry.id = row.int64();
    entry.grade_id = row.int64();
    entry.changed_at = row.timestamp();
    entry.old_value = row.optional_decimal(GRADE_VALUE_PLACES);
    entry.new_value = row.optional_decimal(GRADE_VALUE_PLACES);
    entry.old_points = row.optional_decimal(POINTS_PLACES);
    entry.new_points = row.optional_decimal(POINTS_PLACES);
    entry.old_participation_symbol = row.text();
    entry.new_participation_symbol = row.text();
    entry.old_is_excused = row.boolean();
    entry.new_is_excused = row.boolean();
    entry.old_comment = row.text();
    entry.new_comment = row.text();
    return entry;
}

// The values are plain text because one column holds changes of fields of different kinds.
ChangeLog read_change(RowReader& row) {
    ChangeLog entry;
    entry.id = row.int64();
    entry.changed_at = row.timestamp();
    entry.object_type = row.text();
    entry.object_id = row.int64();
    entry.object_label = row.text();
    entry.context = row.text();
    entry.field_label = row.text();
    entry.old_value = row.text();
    entry.new_value = row.text();
    return entry;
}

// The audit columns first (read by read_audit), then what the history shows of the result.
const std::string AUDIT_ENTRY_SELECT =
    "SELECT l.id, l.grade_id, l.changed_at, l.old_value, l.new_value, l.old_points, "
    "l.new_points, l.old_participation_symbol, l.new_participation_symbol, l.old_is_excused, "
    "l.new_is_excused, l.old_comment, l.new_comment, "
    "s.last_name, s.first_name, a.id, a.title, cg.subject, cg.name, COALESCE(y.name, ''), "
    "s.id, cg.id, cg.school_class_id "
    "FROM grades_gradeauditlog l JOIN grades_grade g ON g.id = l.grade_id "
    "JOIN grades_student s ON s.id = g.student_id "
    "JOIN grades_assessment a ON a.id = g.assessment_id "
    "JOIN grades_classgroup cg ON cg.id = a.class_group_id "
    "LEFT JOIN grades_schoolyear y ON y.id = cg.school_year_id ";

GradeAuditEntry read_audit_entry(RowReader& row) {
    GradeAuditEntry entry;
    entry.log = read_audit(row);
    entry.student_last_name = row.text();
    entry.student_first_name = row.text();
    entry.assessment_id = row.int64();
    entry.assessment_title = row.text();
    entry.subject = row.text();
    entry.class_name = row.text();
    entry.school_year_name = row.text();
    entry.student_id = row.int64();
    entry.class_group_id = row.int64();
    entry.school_class_id = row.optional_int64();
    return entry;
}

}  // namespace detail

namespace {

using detail::AUDIT_ENTRY_SELECT;
using detail::read_audit;
using detail::read_audit_entry;
using detail::read_change;

const std::string AUDIT_SELECT =
    "SELECT id, grade_id, changed_at, old_value, new_value, old_points, new_points, "
    "old_participation_symbol, new_participation_symbol, old_is_excused, new_is_excused, "
    "old_comment, new_comment FROM grades_gradeauditlog ";
const std::string CHANGE_SELECT =
    "SELECT id, changed_at, object_type, object_id, object_label, context, field_label, "
    "old_value, new_value FROM grades_changelog ";
// Both logs: newest first, and entries of one instant in reverse order of writing.
const std::string NEWEST_FIRST = " ORDER BY changed_at DESC, id DESC";
// NEWEST_FIRST cannot be used with the joins: several of the tables have an id, so the bare name
// would be ambiguous.
const std::string AUDIT_ENTRY_ORDER = " ORDER BY l.changed_at DESC, l.id DESC";

detail::RecordQueries<GradeAuditLog> audit_queries(db::Connection& db) {
    return {db, AUDIT_SELECT, NEWEST_FIRST, "id", read_audit};
}

detail::RecordQueries<ChangeLog> change_queries(db::Connection& db) {
    return {db, CHANGE_SELECT, NEWEST_FIRST, "id", read_change};
}

}  // namespace

void GradeAuditLogRepository::insert(GradeAuditLog& entry) {
    insert_at(entry, core::Timestamp::now());
}

bool GradeAuditLogRepository::has_later_entry(const GradeAuditLog& entry) {
    return detail::query_int64(m_db,
                               "SELECT EXISTS (SELECT 1 FROM grades_gradeauditlog WHERE grade_id = "
                               "? AND (changed_at > ? OR (changed_at = ? AND id > ?)))",
                               entry.grade_id, entry.changed_at, entry.changed_at, entry.id) != 0;
}

void GradeAuditLogRepository::insert_at(GradeAuditLog& entry, const core::Timestamp& changed_at) {
    entry.changed_at = changed_at;
    using detail::column;
    detail::insert_record(
        m_db, "grades_gradeauditlog", entry,
        std::tuple{column("changed_at", entry.changed_at), column("old_value", entry.old_value),
                   column("new_value", entry.new_value), column("old_points", entry.old_points),
                   column("new_points", entry.new_points),
                   column("old_participation_symbol", entry.old_participation_symbol),
                   column("new_participation_symbol", entry.new_participation_symbol),
                   column("old_is_excused", entry.old_is_excused),
                   column("new_is_excused", entry.new_is_excused),
                   column("old_comment", entry.old_comment),
                   column("new_comment", entry.new_comment), column("grade_id", entry.grade_id)});
}

std::optional<GradeAuditLog> GradeAuditLogRepository::find(std::int64_t id) {
    return audit_queries(m_db).find(id);
}

std::vector<GradeAuditLog> GradeAuditLogRepository::list() {
    return audit_queries(m_db).list();
}

std::vector<GradeAuditLog> GradeAuditLogRepository::list_by_grade(std::int64_t grade_id) {
    return audit_queries(m_db).list_where("grade_id = ?", grade_id);
}

void GradeAuditLogRepository::for_each_with_links(
    const std::function<bool(const GradeAuditLog& entry, const GradeLinks& result)>& visit) {
    static const std::string sql =
        "SELECT l.id, l.grade_id, l.changed_at, l.old_value, l.new_value, l.old_points, "
        "l.new_points, l.old_participation_symbol, l.new_participation_symbol, l.old_is_excused, "
        "l.new_is_excused, l.old_comment, l.new_comment, COALESCE(g.student_id, 0), "
        "COALESCE(g.assessment_id, 0) FROM grades_gradeauditlog l "
        "LEFT JOIN grades_grade g ON g.id = l.grade_id" +
        AUDIT_ENTRY_ORDER;
    detail::for_each_row(
        m_db, sql,
        [](RowReader& row) {
            GradeAuditLog entry = read_audit(row);
            const std::int64_t student_id = row.int64();
            return std::pair(std::move(entry), GradeLinks{student_id, row.int64()});
        },
        [&](const std::pair<GradeAuditLog, GradeLinks>& read) {
            return visit(read.first, read.second);
        });
}

// The inner joins leave out entries whose grade, student, assessment or subject is not found, so
// this can return fewer entries than list() holds.
std::vector<GradeAuditEntry> GradeAuditLogRepository::list_newest_entries(std::size_t limit) {
    // LIMIT applies after the sorting, which makes these the newest entries; a limit of 0 returns
    // none. The cast is needed because SQLite integers are signed 64-bit values.
    return detail::query_rows(m_db, AUDIT_ENTRY_SELECT + AUDIT_ENTRY_ORDER + " LIMIT ?",
                              read_audit_entry, static_cast<std::int64_t>(limit));
}

std::vector<GradeAuditEntry> GradeAuditLogRepository::list_entries_by_assessment(
    std::int64_t assessment_id) {
    // The condition has to stand between the joins and the sort order. The constants bring the
    // spaces on either side of it.
    return detail::query_rows(m_db, AUDIT_ENTRY_SELECT + "WHERE a.id = ?" + AUDIT_ENTRY_ORDER,
                              read_audit_entry, assessment_id);
}

void ChangeLogRepository::insert(ChangeLog& entry) {
    insert_at(entry, core::Timestamp::now());
}

// Writes the entries as one unit with one shared time. Because the times are equal, the id alone
// orders them: entries written as A, B, C are listed as C, B, A.
void ChangeLogRepository::insert_all(std::vector<ChangeLog>& entries) {
    detail::WriteScope scope(m_db);
    core::Timestamp now = core::Timestamp::now();
    for (ChangeLog& entry : entries)
        insert_at(entry, now);
    // Reached only when each insert succeeded; an exception in the loop leaves the scope
    // uncommitted. Entries handled before it keep their new time and shortened texts in memory.
    scope.commit();
}

// The common path of both inserts. It changes the entry itself, so a label of 230 characters is
// down to its first 200 in the caller's record as well as in the row.
void ChangeLogRepository::insert_at(ChangeLog& entry, const core::Timestamp& changed_at) {
    entry.changed_at = changed_at;
    entry.object_label = detail::utf8_prefix(entry.object_label, CHANGE_LOG_LABEL_LENGTH);
    entry.context = detail::utf8_prefix(entry.context, CHANGE_LOG_LABEL_LENGTH);
    using detail::column;
    detail::insert_record(
        m_db, "grades_changelog", entry,
        std::tuple{column("changed_at", entry.changed_at), column("object_type", entry.object_type),
                   column("object_id", entry.object_id), column("object_label", entry.object_label),
                   column("context", entry.context), column("field_label", entry.field_label),
                   column("old_value", entry.old_value), column("new_value", entry.new_value)});
}

std::vector<ChangeLog> ChangeLogRepository::list() {
    return change_queries(m_db).list();
}

std::vector<ChangeLog> ChangeLogRepository::list_newest(std::size_t limit) {
    // Built by hand because the LIMIT must follow the sort order.
    return detail::query_rows(m_db, CHANGE_SELECT + NEWEST_FIRST + " LIMIT ?", read_change,
                              static_cast<std::int64_t>(limit));
}

std::vector<ChangeLog> ChangeLogRepository::list_for_object(std::string_view object_type,
                                                            std::int64_t object_id) {
    // Both parts are needed, since a student and an assessment can have the same id. The view is
    // turned into a std::string so that the bound value owns its text.
    return change_queries(m_db).list_where("object_type = ? AND object_id = ?",
                                           std::string(object_type), object_id);
}

void ChangeLogRepository::remove_all() {
    // Without a condition this empties the change log entirely; the audit entries of the grades
    // are in another table and stay.
    detail::execute(m_db, "DELETE FROM grades_changelog");
}

}  // namespace pennrix::records
