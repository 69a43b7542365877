// The tables that list stored records one by one: report-card grades, results, audit entries.
#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_map>

#include "db/same_moment_readers.h"
#include "records/final_grade_repository.h"
#include "records/grade_computation.h"
#include "records/grade_repository.h"
#include "records/history_repository.h"
#include "reports/tables/builders.h"
#include "reports/tables/grade_book_index.h"
#include "reports/tables/subject_standings.h"
#include "reports/time_forms.h"

namespace pennrix::reports {

namespace {

// Where a record sits: its subject's school year, class and subject.
struct Place {
    // Both members refer into the index or to its shared empty records, so a Place must not
    // outlive the index it was made from.
    const records::SchoolYear& year;
    const records::ClassGroup& group;
};

// The group comes first because the year is reached through it. An unknown id gives the empty
// group, whose own year id is then looked up like any other, so both references are bound in every
// case.
Place place_of(const GradeBookIndex& index, std::int64_t class_group_id) {
    const records::ClassGroup& group = index.class_group(class_group_id);
    return {index.year_of(group), group};
}

// Computes an assessment's thresholds at its first result and returns the stored ones for later
// results. The reference stays valid while the cache grows, since an unordered_map does not move
// its elements when it rehashes. Results whose assessment is gone share one entry, under the empty
// record's id.
const std::array<records::GradeThreshold, 4>& threshold_map_of(
    std::unordered_map<std::int64_t, std::array<records::GradeThreshold, 4>>& cache,
    const records::Assessment& assessment) {
    auto found = cache.find(assessment.id);
    if (found == cache.end())
        found = cache.emplace(assessment.id, records::threshold_map(assessment)).first;
    return found->second;
}

// Sets a text cell, reusing the text it holds.
void assign_text(Cell& cell, std::string_view text) {
    if (auto* held = std::get_if<std::string>(&cell))
        held->assign(text);
    else
        cell = std::string(text);
}

void write_final_grades_with(db::Connection& db, const GradeBookIndex& index,
                             const ReportFilter& filter, TableSink& sink) {
    std::vector<records::FinalGrade> grades = records::FinalGradeRepository(db).list();
    std::erase_if(grades, [&](const records::FinalGrade& grade) {
        return !filter.includes(index.class_group(grade.class_group_id));
    });
    std::stable_sort(grades.begin(), grades.end(), [&](const auto& a, const auto& b) {
        Place pa = place_of(index, a.class_group_id);
        Place pb = place_of(index, b.class_group_id);
        if (pa.year.starts_on != pb.year.starts_on)
            return pa.year.starts_on > pb.year.starts_on;
        const records::Student& sa = index.student(a.student_id);
        const records::Student& sb = index.student(b.student_id);
        return std::tie(pa.group.name, pa.group.subject, sa.last_name, sa.first_name) <
               std::tie(pb.group.name, pb.group.subject, sb.last_name, sb.first_name);
    });

    sink.begin(
        {"Schuljahr", "Klasse", "Fach", "Nachname", "Vorname", "Schulnachricht", "Jahresnote"});
    for (const auto& grade : grades) {
        Place place = place_of(index, grade.class_group_id);
        const records::Student& student = index.student(grade.student_id);
        if (!sink.row({place.year.name, place.group.name, place.group.subject, student.last_name,
                       student.first_name, optional_cell(grade.midyear_grade),
                       optional_cell(grade.final_grade)}))
            return;
    }
    sink.end();
}

// `readers` as GradeRepository::for_each_in_book_order takes them, for the whole book.
void write_grades_with(db::Connection& db, const GradeBookIndex& index, const ReportFilter& filter,
                       TableSink& sink,
                       std::span<const std::unique_ptr<db::Connection>> readers = {}) {
    sink.begin({"Schuljahr", "Klasse", "Fach", "Halbjahr", "Nachname", "Vorname", "Leistung",
                "Kategorie", "Eingabeart", "Datum", "Gewichtung", "Note", "Punkte", "Entschuldigt",
                "Kommentar"});
    // Each assessment's point thresholds once, not once per result.
    std::unordered_map<std::int64_t, std::array<records::GradeThreshold, 4>> thresholds;
    bool receiving = true;
    TableRow row(15, std::string());
    // The records whose texts the row holds: a row takes over its predecessor's cells and sets
    // again only those whose record changed. In book order a student's results come one after
    // the other, and a class's subjects share their year.
    const records::ClassGroup* row_group = nullptr;
    const records::Student* row_student = nullptr;
    const records::GradeCategory* row_category = nullptr;
    auto write = [&](const records::Grade& grade) {
        const records::Assessment& assessment = index.assessment(grade.assessment_id);
        const records::GradeCategory& category = index.category(assessment.category_id);
        const records::ClassGroup& group = index.class_group(assessment.class_group_id);
        const records::Student& student = index.student(grade.student_id);
        // A text cell takes the next text into the room it already has, so 200,000 rows cost no
        // allocations for their names.
        if (&group != row_group) {
            assign_text(row[0], index.year_of(group).name);
            assign_text(row[1], group.name);
            assign_text(row[2], group.subject);
            row_group = &group;
        }
        assign_text(row[3], records::term_label(assessment.term));
        if (&student != row_student) {
            assign_text(row[4], student.last_name);
            assign_text(row[5], student.first_name);
            row_student = &student;
        }
        assign_text(row[6], assessment.title);
        if (&category != row_category) {
            assign_text(row[7], category.name);
            assign_text(row[8], records::entry_type_label(category.entry_type));
            row_category = &category;
        }
        row[9] = assessment.date;
        row[10] = assessment.weight;
        row[11] = optional_cell(records::effective_value(grade, assessment, category.entry_type,
                                                         threshold_map_of(thresholds, assessment)));
        row[12] = optional_cell(grade.points);
        row[13] = yes_no(grade.is_excused);
        assign_text(row[14], grade.comment);
        receiving = sink.row(row);
        return receiving;
    };
    records::GradeRepository grades(db);
    if (filter.covers_whole_book())
        grades.for_each_in_book_order(write, readers);
    else
        grades.for_each_in_book_order(filter, write);
    if (receiving)
        sink.end();
}

}  // namespace

void write_final_grades(db::Connection& db, TableSink& sink) {
    write_final_grades_for(db, ReportFilter{}, sink);
}

void write_grades(db::Connection& db, TableSink& sink) {
    write_grades_for(db, ReportFilter{}, sink);
}

void write_final_grades_for(db::Connection& db, const ReportFilter& filter, TableSink& sink) {
    write_final_grades_with(db, GradeBookIndex::load(db, filter), filter, sink);
}

void write_grades_for(db::Connection& db, const ReportFilter& filter, TableSink& sink) {
    // The whole book's results are read on connections of their own while the rows are written,
    // which must take their state before this connection reads anything.
    const std::vector<std::unique_ptr<db::Connection>> readers =
        filter.covers_whole_book() ? db::open_readers_of_same_moment(db, book_reader_count())
                                   : std::vector<std::unique_ptr<db::Connection>>{};
    write_grades_with(db, GradeBookIndex::load(db, filter), filter, sink, readers);
}

void write_final_grades_of(db::Connection& db, const GradeBookIndex& index, TableSink& sink) {
    write_final_grades_with(db, index, ReportFilter{}, sink);
}

void write_grades_of(db::Connection& db, const GradeBookIndex& index, TableSink& sink,
                     std::span<const std::unique_ptr<db::Connection>> readers) {
    write_grades_with(db, index, ReportFilter{}, sink, readers);
}

void write_grade_audit(db::Connection& db, TableSink& sink) {
    write_grade_audit_of(db, GradeBookIndex::load(db), sink);
}

void write_grade_audit_of(db::Connection& db, const GradeBookIndex& index, TableSink& sink) {
    sink.begin({"Zeitpunkt", "Schuljahr", "Klasse", "Fach", "Nachname", "Vorname", "Leistung",
                "Alte Note", "Neue Note", "Alte Punkte", "Neue Punkte", "Alte Mitarbeit",
                "Neue Mitarbeit", "Alt entschuldigt", "Neu entschuldigt", "Alter Kommentar",
                "Neuer Kommentar"});
    // Each entry joined with its result as it is read: holding every result's links for the
    // lookup took more memory than the rest of the archive.
    bool receiving = true;
    records::GradeAuditLogRepository(db).for_each_with_links(
        [&](const records::GradeAuditLog& entry, const records::GradeLinks& grade) {
            const records::Assessment& assessment = index.assessment(grade.assessment_id);
            Place place = place_of(index, assessment.class_group_id);
            const records::Student& student = index.student(grade.student_id);
            receiving =
                sink.row({iso_utc_microseconds(entry.changed_at), place.year.name, place.group.name,
                          place.group.subject, student.last_name, student.first_name,
                          assessment.title, optional_cell(entry.old_value),
                          optional_cell(entry.new_value), optional_cell(entry.old_points),
                          optional_cell(entry.new_points), entry.old_participation_symbol,
                          entry.new_participation_symbol, yes_no(entry.old_is_excused),
                          yes_no(entry.new_is_excused), entry.old_comment, entry.new_comment});
            return receiving;
        });
    if (receiving)
        sink.end();
}

}  // namespace pennrix::reports
