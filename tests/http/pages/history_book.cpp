#include "history_book.h"
#include "db/connection.h"

#include <stdexcept>

namespace pennrix::test {

using records::EntryType;
using records::Term;

HistoryBook::HistoryBook()
    : year(session.add_year("2025/26", "2025-09-01", true)),
      class_2a(session.add_class(year, "2A")),
      class_2b(session.add_class(year, "2B")),
      maths(session.add_subject(class_2a, "Mathematik")),
      german(session.add_subject(class_2b, "Deutsch")),
      mia(session.add_student(class_2a, "Muster", "Mia")),
      ben(session.add_student(class_2a, "Berg", "Ben")),
      lea(session.add_student(class_2b, "Lang", "Lea")),
      test(session.add_assessment(session.add_category(maths, "Test", EntryType::POINTS), "Test 1",
                                  Term::FIRST, "40")),
      dictation(session.add_assessment(session.add_category(german, "Diktat", EntryType::NOTE),
                                       "Diktat 1", Term::FIRST)) {}

std::string path_of(const records::Assessment& assessment) {
    return "/leistungen/" + std::to_string(assessment.id) + "/noten/";
}

std::string undo_path(std::int64_t audit_id, bool whole_save) {
    return "/verlauf/noten/" + std::to_string(audit_id) +
           (whole_save ? "/speicherung-rueckgaengig/" : "/rueckgaengig/");
}

void HistoryBook::save_column(const records::Assessment& assessment,
                              const std::vector<ColumnEntry>& rows) {
    bool points = assessment.id == test.id;
    HeaderList fields;
    for (const auto& row : rows) {
        std::string prefix = std::to_string(row.student.id) + "-";
        fields.emplace_back(prefix + (points ? "points" : "value"), row.points);
        fields.emplace_back(prefix + "comment", row.comment);
        if (row.excused)
            fields.emplace_back(prefix + "is_excused", "on");
    }
    auto reply = session.post(path_of(assessment), fields);
    if (reply.status != 302)
        throw std::runtime_error("column not saved: " + reply.body);
}

std::int64_t HistoryBook::newest_audit_id(const records::Assessment& assessment,
                                          const records::Student& student) {
    auto query = session.db().prepare(
        "SELECT l.id FROM grades_gradeauditlog l JOIN grades_grade g ON g.id "
        "= l.grade_id WHERE g.assessment_id = ? AND g.student_id = ? ORDER BY "
        "l.id DESC LIMIT 1");
    query->bind(1, assessment.id);
    query->bind(2, student.id);
    if (!query->step())
        throw std::runtime_error("no audit entry");
    return query->int64(0);
}

std::string HistoryBook::stored(const records::Assessment& assessment,
                                const records::Student& student) {
    auto query = session.db().prepare(
        "SELECT COALESCE(CAST(points AS TEXT), CAST(value AS TEXT), '') FROM "
        "grades_grade WHERE assessment_id = ? AND student_id = ?");
    query->bind(1, assessment.id);
    query->bind(2, student.id);
    std::string text = query->step() ? std::string(query->text(0)) : "";
    // The server keeps the field's places ("25.00"); the file keeps the number ("25").
    if (session.db().engine() == db::Engine::postgres && text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

std::string HistoryBook::integrity() {
    // The server checks its own pages; the question is only for the file.
    if (session.db().engine() == db::Engine::postgres)
        return "ok";
    auto query = session.db().prepare("PRAGMA integrity_check");
    query->step();
    return std::string(query->text(0));
}

}  // namespace pennrix::test
