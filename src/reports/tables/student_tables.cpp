#include <map>

#include "records/final_grade_repository.h"
#include "records/subject_note_repository.h"
#include "reports/tables/builders.h"
#include "reports/tables/subject_standings.h"

namespace pennrix::reports {

namespace {

const services::StudentStandingRow& row_of(const SubjectStandings& subject,
                                           const records::Student& student) {
    // The fallback is static because the function returns a reference, which must outlive the
    // call.
    static const services::StudentStandingRow none{};
    auto found = subject.rows.find(student.id);
    return found == subject.rows.end() ? none : found->second;
}

std::string category_averages_text(const services::StudentStandingRow& row) {
    std::string text;
    for (const auto& entry : row.category_averages) {
        // The separator is left out only while the text is still empty, that is before the first
        // entry. An average of 2.50 and a missing one give "Test: 2.50, Mitarbeit: -".
        text += (text.empty() ? "" : ", ") + entry.category.name + ": " +
                (entry.average ? entry.average->str() : std::string("-"));
    }
    return text;
}

}  // namespace

void write_student_report(db::Connection& db, TableSink& sink) {
    write_student_report_for(db, ReportFilter{}, sink);
}

void write_averages(db::Connection& db, TableSink& sink) {
    write_averages_for(db, ReportFilter{}, sink);
}

void write_student_report_for(db::Connection& db, const ReportFilter& filter, TableSink& sink) {
    write_student_report_of(db, all_subject_standings(db, filter), sink);
}

void write_averages_for(db::Connection& db, const ReportFilter& filter, TableSink& sink) {
    write_averages_of(all_subject_standings(db, filter), sink);
}

void write_student_report_of(db::Connection& db, std::span<const SubjectStandings> standings,
                             TableSink& sink) {
    sink.begin({"Schuljahr", "Klasse", "Nachname", "Vorname", "Fach", "Stand 1. Halbjahr",
                "Stand Gesamt", "Schulnachricht", "Jahresnote", "Kategorie-Schnitte",
                "Allgemeine Notiz", "Fachnotiz"});
    // The whole book's report-card grades and subject notes in one read each, by subject and
    // student (the first one where a student had two).
    std::map<std::int64_t, std::map<std::int64_t, records::FinalGrade>> grades_by_group;
    for (auto& grade : records::FinalGradeRepository(db).list()) {
        grades_by_group[grade.class_group_id].emplace(grade.student_id, std::move(grade));
    }
    std::map<std::int64_t, std::map<std::int64_t, std::string>> notes_by_group;
    for (auto& note : records::SubjectNoteRepository(db).list()) {
        notes_by_group[note.class_group_id].emplace(note.student_id, std::move(note.notes));
    }
    for (const SubjectStandings& subject : standings) {
        std::map<std::int64_t, records::FinalGrade>& grades =
            grades_by_group[subject.class_group.id];
        std::map<std::int64_t, std::string>& subject_notes = notes_by_group[subject.class_group.id];
        for (const auto& student : subject.students) {
            const auto& row = row_of(subject, student);
            auto grade = grades.find(student.id);
            bool has_grade = grade != grades.end();
            if (!sink.row({subject.year_name, subject.class_group.name, student.last_name,
                           student.first_name, subject.class_group.subject,
                           optional_cell(row.midyear.standing), optional_cell(row.overall.standing),
                           has_grade ? optional_cell(grade->second.midyear_grade) : Cell{},
                           has_grade ? optional_cell(grade->second.final_grade) : Cell{},
                           category_averages_text(row), student.notes, subject_notes[student.id]}))
                return;
        }
    }
    sink.end();
}

void write_averages_of(std::span<const SubjectStandings> standings, TableSink& sink) {
    sink.begin({"Schuljahr", "Klasse", "Fach", "Nachname", "Vorname", "Kategorie", "Schnitt",
                "Stand Gesamt"});
    for (const SubjectStandings& subject : standings) {
        for (const auto& student : subject.students) {
            const auto& row = row_of(subject, student);
            for (const auto& entry : row.category_averages) {
                if (!sink.row({subject.year_name, subject.class_group.name,
                               subject.class_group.subject, student.last_name, student.first_name,
                               entry.category.name, optional_cell(entry.average),
                               optional_cell(row.overall.standing)}))
                    return;
            }
        }
    }
    sink.end();
}

}  // namespace pennrix::reports
