#include "records/history_repository.h"

#include "records/detail/history_columns.h"
#include "records/detail/lookup.h"
#include "records/detail/record_members.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_values.h"
#include "records/detail/utf8.h"
#include "records/detail/write_scope.h"
#include "records/grade_repository.h"
#include "records/grading.h"

namespace pennrix::records {

using detail::RowReader;

namespace detail {

// The audit columns first (read by read_record), then what the history shows of the result.
const std::string AUDIT_ENTRY_SELECT =
    "SELECT " + column_list<GradeAuditLog>("l") +
    ", s.last_name, s.first_name, a.id, a.title, cg.subject, cg.name, COALESCE(y.name, ''), "
    "s.id, cg.id, cg.school_class_id "
    "FROM grades_gradeauditlog l JOIN grades_grade g ON g.id = l.grade_id "
    "JOIN grades_student s ON s.id = g.student_id "
    "JOIN grades_assessment a ON a.id = g.assessment_id "
    "JOIN grades_classgroup cg ON cg.id = a.class_group_id "
    "LEFT JOIN grades_schoolyear y ON y.id = cg.school_year_id ";

GradeAuditEntry read_audit_entry(RowReader& row) {
    GradeAuditEntry entry;
    entry.log = read_record<GradeAuditLog>(row);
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
using detail::read_audit_entry;

const std::string AUDIT_SELECT = detail::select_from<GradeAuditLog>("");
const std::string CHANGE_SELECT = detail::select_from<ChangeLog>("");
// Both logs: newest first, and entries of one instant in reverse order of writing.
const std::string NEWEST_FIRST = " ORDER BY changed_at DESC, id DESC";
const std::string AUDIT_ENTRY_ORDER = " ORDER BY l.changed_at DESC, l.id DESC";

detail::RecordQueries<GradeAuditLog> audit_queries(db::Connection& db) {
    return {db, AUDIT_SELECT, NEWEST_FIRST, "id", detail::read_record<GradeAuditLog>};
}

detail::RecordQueries<ChangeLog> change_queries(db::Connection& db) {
    return {db, CHANGE_SELECT, NEWEST_FIRST, "id", detail::read_record<ChangeLog>};
}

}  // namespace

void GradeAuditLogRepository::insert(GradeAuditLog& entry) {
    insert_at(entry, core::Timestamp::now());
}

bool GradeAuditLogRepository::has_later_entry(const GradeAuditLog& entry) {
    return detail::query_int64(m_db,
                               "SELECT CASE WHEN EXISTS (SELECT 1 FROM grades_gradeauditlog "
                               "WHERE grade_id = ? AND (changed_at > ? OR (changed_at = ? AND "
                               "id > ?))) THEN 1 ELSE 0 END",
                               entry.grade_id, entry.changed_at, entry.changed_at, entry.id) != 0;
}

void GradeAuditLogRepository::insert_at(GradeAuditLog& entry, const core::Timestamp& changed_at) {
    entry.changed_at = changed_at;
    detail::insert_record(m_db, entry);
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
    static const std::string sql = "SELECT " + detail::column_list<GradeAuditLog>("l") +
                                   ", COALESCE(g.student_id, 0), "
                                   "COALESCE(g.assessment_id, 0) FROM grades_gradeauditlog l "
                                   "LEFT JOIN grades_grade g ON g.id = l.grade_id" +
                                   AUDIT_ENTRY_ORDER;
    detail::for_each_row(
        m_db, sql,
        [](RowReader& row) {
            GradeAuditLog entry = detail::read_record<GradeAuditLog>(row);
            const std::int64_t student_id = row.int64();
            return std::pair(std::move(entry), GradeLinks{student_id, row.int64()});
        },
        [&](const std::pair<GradeAuditLog, GradeLinks>& read) {
            return visit(read.first, read.second);
        });
}

std::vector<GradeAuditEntry> GradeAuditLogRepository::list_newest_entries(std::size_t limit) {
    return detail::query_rows(m_db, AUDIT_ENTRY_SELECT + AUDIT_ENTRY_ORDER + " LIMIT ?",
                              read_audit_entry, static_cast<std::int64_t>(limit));
}

std::vector<GradeAuditEntry> GradeAuditLogRepository::list_entries_by_assessment(
    std::int64_t assessment_id) {
    return detail::query_rows(m_db, AUDIT_ENTRY_SELECT + "WHERE a.id = ?" + AUDIT_ENTRY_ORDER,
                              read_audit_entry, assessment_id);
}

void ChangeLogRepository::insert(ChangeLog& entry) {
    insert_at(entry, core::Timestamp::now());
}

void ChangeLogRepository::insert_all(std::vector<ChangeLog>& entries) {
    detail::WriteScope scope(m_db);
    core::Timestamp now = core::Timestamp::now();
    for (ChangeLog& entry : entries)
        insert_at(entry, now);
    scope.commit();
}

void ChangeLogRepository::insert_at(ChangeLog& entry, const core::Timestamp& changed_at) {
    entry.changed_at = changed_at;
    entry.object_label = detail::utf8_prefix(entry.object_label, CHANGE_LOG_LABEL_LENGTH);
    entry.context = detail::utf8_prefix(entry.context, CHANGE_LOG_LABEL_LENGTH);
    detail::insert_record(m_db, entry);
}

std::vector<ChangeLog> ChangeLogRepository::list() {
    return change_queries(m_db).list();
}

std::vector<ChangeLog> ChangeLogRepository::list_newest(std::size_t limit) {
    return detail::query_rows(m_db, CHANGE_SELECT + NEWEST_FIRST + " LIMIT ?",
                              detail::read_record<ChangeLog>, static_cast<std::int64_t>(limit));
}

std::vector<ChangeLog> ChangeLogRepository::list_for_object(std::string_view object_type,
                                                            std::int64_t object_id) {
    return change_queries(m_db).list_where("object_type = ? AND object_id = ?",
                                           std::string(object_type), object_id);
}

void ChangeLogRepository::remove_all() {
    detail::execute(m_db, "DELETE FROM grades_changelog");
}

}  // namespace pennrix::records
