#include "save_streams.h"

#include "db/connection.h"
#include "db/sqlite_engine.h"

#include <optional>
#include <stdexcept>

#include "core/date_time.h"
#include "core/decimal.h"
#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"

namespace pennrix::test {

namespace {

std::string number_text(std::int64_t number) {
    return std::to_string(number);
}

// The query string is already open here, so `more` has to start with "&", as in
// "&bereich=abschlussnoten".
std::string workspace_path(const GradeBook& book, const GradeBook::Lane& lane,
                           const std::string& more = "") {
    return "/klassen/" + number_text(book.school_class_id) +
           "/?fach=" + number_text(lane.class_group_id) + more;
}

// What save `number` of a stream writes: a grade and comment per student, a midyear grade per
// student, or an assessment's title. Neighbouring saves always differ.
std::string grade_of(int number) {
    // Runs through 1 to 5 and starts over: save 4 writes "5", save 5 writes "1". Saves five apart
    // therefore write the same grade, and it is the position in the trail that tells them apart.
    return number_text(1 + number % 5);
}
// The lane is part of the text, so a value that lands in another lane's record is noticed. Save 7
// on lane 1 writes "Stand 1-7".
std::string comment_of(int lane, int number) {
    return "Stand " + number_text(lane) + "-" + number_text(number);
}
std::string title_of(int lane, int number) {
    return "Test " + number_text(lane) + "-" + number_text(number);
}

// The audit trail of one record a stream writes: the values its entries set, oldest first, and
// the value the record holds now.
struct Trail {
    std::string record;
    std::vector<std::string> entries;
    // Empty when the record does not exist and also when its column is NULL.
    std::optional<std::string> current;
};

// Where a kind of save leaves its trail: the audit entries' new values, oldest first, and the
// record's value now, both selected by one or two ids.
struct TrailQueries {
    const char* entries;
    const char* current;
};

// Both queries of a kind must follow the same field, and logged_value() must compute that field's
// value. Grade columns are followed by comment, which is different for each save, while grades
// repeat. Entries of grades and final grades are found by joining the record they belong to, so
// they count only while that row exists. Sorting by id gives the order in which the entries were
// inserted.
TrailQueries trail_queries(SaveKind kind) {
    switch (kind) {
        case SaveKind::GradeColumn:
            return {
                "SELECT a.new_comment FROM grades_gradeauditlog a JOIN grades_grade g ON g.id "
                "= a.grade_id WHERE g.assessment_id = ?1 AND g.student_id = ?2 ORDER BY a.id",
                "SELECT comment FROM grades_grade WHERE assessment_id = ?1 AND student_id = ?2"};
        case SaveKind::FinalGrades:
            return {
                "SELECT c.new_value FROM grades_changelog c JOIN grades_finalgrade f ON f.id = "
                "c.object_id WHERE c.object_type = 'final_grade' AND c.field_label = "
                "'Schulnachricht' AND f.class_group_id = ?1 AND f.student_id = ?2 ORDER BY "
                "c.id",
                "SELECT midyear_grade FROM grades_finalgrade WHERE class_group_id = ?1 AND "
                "student_id = ?2"};
        case SaveKind::Assessment:
            return {
                "SELECT new_value FROM grades_changelog WHERE object_type = 'assessment' AND "
                "object_id = ?1 AND field_label = 'Titel' ORDER BY id",
                "SELECT title FROM grades_assessment WHERE id = ?1"};
    }
    // Reached when the value is none of the enumerators. Without queries there is nothing to
    // check, so this throws instead of returning empty ones.
    throw std::logic_error("unknown kind of save");
}

Trail read_trail(db::Connection& db, SaveKind kind, std::string record, std::int64_t first,
                 std::int64_t second) {
    const auto sql = trail_queries(kind);
    auto entries = db.prepare(sql.entries);
    auto current = db.prepare(sql.current);
    Trail trail{std::move(record), {}, std::nullopt};
    for (auto* query : {&entries, &current}) {
        (*query)->bind(1, first);
    }
    if (std::string_view(sql.entries).find('?') != std::string_view(sql.entries).rfind('?'))
        entries->bind(2, second);
    if (std::string_view(sql.current).find('?') != std::string_view(sql.current).rfind('?'))
        current->bind(2, second);
    while (entries->step())
        trail.entries.push_back(std::string(entries->text(0)));
    if (current->step() && !current->is_null(0))
        trail.current = std::string(current->text(0));
    return trail;
}

// The records a stream writes: per student for results and final grades, else the assessment.
std::vector<Trail> trails(db::Connection& db, const GradeBook& book, SaveKind kind, int lane) {
    const auto& ids = book.lanes.at(lane);
    if (kind == SaveKind::Assessment) {
        return {read_trail(db, kind, "Leistung " + number_text(ids.edited_assessment_id),
                           ids.edited_assessment_id, 0)};
    }
    const auto owner =
        kind == SaveKind::GradeColumn ? ids.column_assessment_id : ids.class_group_id;
    std::vector<Trail> found;
    for (const auto student : book.student_ids)
        found.push_back(read_trail(db, kind, "Schüler " + number_text(student), owner, student));
    return found;
}

// The value an audit entry of save `number` sets (the one the trail follows).
std::string logged_value(SaveKind kind, int lane, int number) {
    // Has to mirror what save_request() sends in the field that trail_queries() reads. For save 7
    // on lane 1 that is "Stand 1-7" for a grade column, "3" for final grades (1 + 7 % 5) and "Test
    // 1-7" for an assessment.
    switch (kind) {
        case SaveKind::GradeColumn:
            return comment_of(lane, number);
        case SaveKind::FinalGrades:
            return grade_of(number);
        case SaveKind::Assessment:
            return title_of(lane, number);
    }
    return {};
}

}  // namespace

// Records are saved from the outside in, year, class, students, then subject, category and
// assessments, because each needs the id that save() put into the one above it. The ids the
// streams need later are collected in the returned book.
GradeBook add_grade_book(const std::filesystem::path& database, int lanes, int students) {
    auto db = db::open_database(database);
    GradeBook book;
    records::SchoolYear year;
    year.name = "2025/26";
    year.starts_on = *core::Date::parse_iso("2025-09-01");
    year.ends_on = *core::Date::parse_iso("2026-07-03");
    year.is_active = true;
    records::SchoolYearRepository(*db).save(year);
    records::SchoolClass school_class;
    school_class.school_year_id = year.id;
    school_class.name = "4B";
    records::SchoolClassRepository(*db).save(school_class);
    book.school_class_id = school_class.id;
    for (int i = 0; i < students; ++i) {
        records::Student student;
        student.school_class_id = school_class.id;
        student.first_name = "Kind";
        student.last_name = "Nummer " + number_text(i + 1);
        records::StudentRepository(*db).save(student);
        book.student_ids.push_back(student.id);
    }
    for (int i = 0; i < lanes; ++i) {
        records::ClassGroup group;
        group.school_class_id = school_class.id;
        group.subject = "Fach " + number_text(i + 1);
        records::ClassGroupRepository(*db).save(group);
        records::GradeCategory category;
        category.class_group_id = group.id;
        category.name = "Hausübung";
        category.entry_type = records::EntryType::NOTE;
        category.weight = core::Decimal(1);
        records::GradeCategoryRepository(*db).save(category);
        GradeBook::Lane lane{group.id, category.id, 0, 0};
        // Goes over the two id fields by address, so one body creates both assessments and stores
        // each id in its own field. The lane is copied into the book afterwards; ids written later
        // would miss that copy.
        for (auto* id : {&lane.column_assessment_id, &lane.edited_assessment_id}) {
            records::Assessment assessment;
            assessment.class_group_id = group.id;
            assessment.category_id = category.id;
            // The plain "Test" is no value of title_of(), whose first title on lane 0 is "Test
            // 0-0", so save 0 already changes the title.
            assessment.title = id == &lane.column_assessment_id ? "Spalte" : "Test";
            assessment.date = *core::Date::parse_iso("2025-10-06");
            assessment.term = records::Term::FIRST;
            records::AssessmentRepository(*db).save(assessment);
            *id = assessment.id;
        }
        book.lanes.push_back(lane);
    }
    return book;
}

std::string kind_name(SaveKind kind) {
    switch (kind) {
        case SaveKind::GradeColumn:
            return "Notenspalte";
        case SaveKind::FinalGrades:
            return "Abschlussnoten";
        case SaveKind::Assessment:
            return "Leistung";
    }
    return {};
}

// The request lacks the form token, which the caller has to add. The same arguments give the same
// request each time, which is what lets check_stream() work from numbers alone.
SaveRequest save_request(const GradeBook& book, SaveKind kind, int lane, int number) {
    const auto& ids = book.lanes.at(lane);
    SaveRequest request;
    switch (kind) {
        case SaveKind::GradeColumn:
            // Even saves go through the workspace and odd ones through the grade matrix, so one
            // stream exercises both routes to the same records. Just the workspace needs an action
            // and the assessment's id as fields; the matrix has the id in its path.
            if (number % 2 == 0) {
                request.path = workspace_path(book, ids);
                request.fields = {{"action", "save_inline_grades"},
                                  {"assessment_id", number_text(ids.column_assessment_id)}};
            } else {
                request.path = "/leistungen/" + number_text(ids.column_assessment_id) + "/noten/";
            }
            for (const auto student : book.student_ids) {
                request.fields.emplace_back(number_text(student) + "-value", grade_of(number));
                request.fields.emplace_back(number_text(student) + "-comment",
                                            comment_of(lane, number));
            }
            break;
        case SaveKind::FinalGrades:
            request.path = workspace_path(book, ids, "&bereich=abschlussnoten");
            request.fields = {{"action", "save_final_grades"}};
            for (const auto student : book.student_ids) {
                request.fields.emplace_back("midyear_grade_" + number_text(student),
                                            grade_of(number));
                // The final grade is sent empty for each save, so the midyear grade is the one
                // that changes. It is also the one the trail follows.
                request.fields.emplace_back("final_grade_" + number_text(student), "");
            }
            break;
        case SaveKind::Assessment:
            request.path = "/leistungen/" + number_text(ids.edited_assessment_id) + "/bearbeiten/";
            // Date and term repeat what add_grade_book() stored, which leaves the title as the
            // field that differs from save to save.
            request.fields = {{"category", number_text(ids.category_id)},
                              {"title", title_of(lane, number)},
                              {"date", "2025-10-06"},
                              {"term", "1"},
                              {"weight", "1"},
                              {"notes", ""}};
            break;
    }
    return request;
}

std::vector<std::string> check_stream(const std::filesystem::path& database, const GradeBook& book,
                                      SaveKind kind, int lane, int last_acknowledged) {
    auto db_file = db::open_sqlite(database, SQLITE_OPEN_READONLY, 5000);
    db::Connection& db = *db_file;
    std::vector<std::string> problems;
    const std::string stream = kind_name(kind) + " " + number_text(lane) + ", ";
    for (const auto& trail : trails(db, book, kind, lane)) {
        const std::string where = stream + trail.record + ": ";
        const auto logged = trail.entries.size();
        // Every acknowledged save, and at most the one in flight after them.
        if (logged < static_cast<std::size_t>(last_acknowledged + 1) ||
            logged > static_cast<std::size_t>(last_acknowledged + 2)) {
            problems.push_back(where + number_text(static_cast<std::int64_t>(logged)) +
                               " Protokolleinträge für " + number_text(last_acknowledged + 1) +
                               " bestätigte Speicherungen");
        }
        for (std::size_t i = 0; i < logged; ++i) {
            const std::string expected = logged_value(kind, lane, static_cast<int>(i));
            if (trail.entries[i] != expected) {
                problems.push_back(where + "Eintrag " + number_text(static_cast<std::int64_t>(i)) +
                                   " ist „" + trail.entries[i] + "“ statt „" + expected + "“");
                break;
            }
        }
        const std::optional<std::string> newest =
            logged == 0 ? std::nullopt : std::optional<std::string>(trail.entries.back());
        if (newest && trail.current != newest) {
            problems.push_back(where + "gespeichert ist „" + trail.current.value_or("(nichts)") +
                               "“, zuletzt protokolliert „" + *newest + "“");
        }
    }
    return problems;
}

// Takes the first lane as a sample and throws if the book has no lanes.
std::vector<std::string> reading_paths(const GradeBook& book) {
    const auto& first = book.lanes.at(0);
    return {workspace_path(book, first), workspace_path(book, first, "&bereich=abschlussnoten"),
            "/leistungen/" + number_text(first.column_assessment_id) + "/noten/",
            "/klassen/" + number_text(book.school_class_id) + "/konferenz/"};
}

std::string integrity_check(const std::filesystem::path& database) {
    auto db_file = db::open_sqlite(database, SQLITE_OPEN_READONLY, 5000);
    db::Connection& db = *db_file;
    return db::single_text(db, "PRAGMA integrity_check");
}

}  // namespace pennrix::test
