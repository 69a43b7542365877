#include "reports/tables/subject_standings.h"

#include <algorithm>

#include "core/parallel_for.h"
#include "db/same_moment_readers.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"

namespace pennrix::reports {

namespace {

// Connections beside the request's own for reading the whole book's results: past two more the
// summing threads, and the writing of the grade list's rows, are the slower side.
constexpr std::size_t MOST_READERS = 2;

bool reads_whole_book(const ReportFilter& filter) {
    return !filter.school_class_id && !filter.subject;
}

std::vector<SubjectStandings> standings_with(
    db::Connection& db, const ReportFilter& filter,
    std::span<const std::unique_ptr<db::Connection>> readers) {
    std::map<std::int64_t, std::string> year_names;
    for (const auto& year : records::SchoolYearRepository(db).list()) {
        year_names[year.id] = year.name;
    }
    // Every student and category read once, in their lists' order, and handed out by class and
    // subject: a query per subject costs more than the rows it reads.
    std::map<std::int64_t, std::vector<records::Student>> active_by_class;
    for (auto& student : records::StudentRepository(db).list()) {
        if (student.is_active && student.school_class_id)
            active_by_class[*student.school_class_id].push_back(std::move(student));
    }
    std::map<std::int64_t, std::vector<records::GradeCategory>> active_by_group;
    for (auto& category : records::GradeCategoryRepository(db).list()) {
        if (category.is_active)
            active_by_group[category.class_group_id].push_back(std::move(category));
    }
    std::vector<SubjectStandings> subjects;
    for (auto& group : records::ClassGroupRepository(db).list()) {
        if (!group.school_class_id || !filter.includes(group))
            continue;
        const auto students = active_by_class.find(*group.school_class_id);
        const auto categories = active_by_group.find(group.id);
        std::string year_name = year_names[group.school_year_id];
        subjects.push_back(
            {std::move(group),
             std::move(year_name),
             students == active_by_class.end() ? std::vector<records::Student>{} : students->second,
             categories == active_by_group.end() ? std::vector<records::GradeCategory>{}
                                                 : categories->second,
             {}});
    }
    // Computed anew: a download reads every subject once, and keeping them all would hold the
    // whole book's standings. A chosen class or subject reads only its own results; the whole
    // book (or a whole year) is read in one pass over the results, which beats a query per
    // subject once there are many.
    if (!reads_whole_book(filter)) {
        for (auto& subject : subjects) {
            subject.rows = services::compute_student_standing_rows(
                db, subject.students, subject.class_group, subject.categories, std::nullopt);
        }
        return subjects;
    }
    std::vector<services::SubjectBatch> batches;
    batches.reserve(subjects.size());
    for (const auto& subject : subjects)
        batches.push_back({subject.class_group, subject.students, subject.categories});
    auto rows = services::compute_book_standing_rows(db, readers, batches, std::nullopt);
    for (std::size_t i = 0; i < subjects.size(); ++i)
        subjects[i].rows = std::move(rows[i]);
    return subjects;
}

}  // namespace

std::vector<SubjectStandings> all_subject_standings(db::Connection& db,
                                                    const ReportFilter& filter) {
    // The whole book's results are read in pieces on connections of their own, which must take
    // their state before this connection reads anything.
    const std::vector<std::unique_ptr<db::Connection>> readers =
        reads_whole_book(filter) ? db::open_readers_of_same_moment(db, book_reader_count())
                                 : std::vector<std::unique_ptr<db::Connection>>{};
    return standings_with(db, filter, readers);
}

std::vector<SubjectStandings> all_subject_standings(
    db::Connection& db, std::span<const std::unique_ptr<db::Connection>> readers) {
    return standings_with(db, ReportFilter{}, readers);
}

std::size_t book_reader_count() {
    return core::helper_threads(MOST_READERS);
}

}  // namespace pennrix::reports
