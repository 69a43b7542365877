#include "reports/tables/grade_book_index.h"

#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"

namespace pennrix::reports {

namespace {

template <class Record>
std::unordered_map<std::int64_t, Record> by_id(std::vector<Record> records) {
    std::unordered_map<std::int64_t, Record> map;
    map.reserve(records.size());
    for (auto& record : records) {
        // emplace keeps the first record of an id and ignores a later one with the same id.
        map.emplace(record.id, std::move(record));
    }
    return map;
}

template <class Record>
const Record& found_or_empty(const std::unordered_map<std::int64_t, Record>& map, std::int64_t id) {
    // One static empty record per type, so the reference handed out stays valid after the call. A
    // reference to a found record points into the map and lives only as long as the index.
    static const Record empty{};
    auto found = map.find(id);
    return found == map.end() ? empty : found->second;
}

}  // namespace

GradeBookIndex GradeBookIndex::load(db::Connection& db) {
    GradeBookIndex index;
    index.years = by_id(records::SchoolYearRepository(db).list());
    index.class_groups = by_id(records::ClassGroupRepository(db).list());
    index.students = by_id(records::StudentRepository(db).list());
    index.categories = by_id(records::GradeCategoryRepository(db).list());
    index.assessments = by_id(records::AssessmentRepository(db).list());
    return index;
}

GradeBookIndex GradeBookIndex::load(db::Connection& db, const ReportFilter& filter) {
    if (!filter.school_year_id && !filter.school_class_id && !filter.subject)
        return load(db);
    GradeBookIndex index;
    index.years = by_id(records::SchoolYearRepository(db).list());
    index.class_groups = by_id(records::ClassGroupRepository(db).list());
    index.students = by_id(records::StudentRepository(db).list());
    index.categories = by_id(records::GradeCategoryRepository(db).list());
    records::AssessmentRepository assessments(db);
    for (const auto& [id, group] : index.class_groups) {
        if (!filter.includes(group))
            continue;
        for (auto& assessment : assessments.list_by_class_group(id)) {
            index.assessments.emplace(assessment.id, std::move(assessment));
        }
    }
    return index;
}

const records::SchoolYear& GradeBookIndex::year_of(const records::ClassGroup& group) const {
    return found_or_empty(years, group.school_year_id);
}
const records::ClassGroup& GradeBookIndex::class_group(std::int64_t id) const {
    return found_or_empty(class_groups, id);
}
const records::Student& GradeBookIndex::student(std::int64_t id) const {
    return found_or_empty(students, id);
}
const records::GradeCategory& GradeBookIndex::category(std::int64_t id) const {
    return found_or_empty(categories, id);
}
const records::Assessment& GradeBookIndex::assessment(std::int64_t id) const {
    return found_or_empty(assessments, id);
}

}  // namespace pennrix::reports
