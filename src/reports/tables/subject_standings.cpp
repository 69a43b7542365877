#include "reports/tables/subject_standings.h"

#include <algorithm>

#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"

namespace pennrix::reports {

std::vector<SubjectStandings> all_subject_standings(db::Connection& db,
                                                    const ReportFilter& filter) {
    std::map<std::int64_t, std::string> year_names;
    for (const auto& year : records::SchoolYearRepository(db).list()) {
        year_names[year.id] = year.name;
    }
    records::StudentRepository students(db);
    records::GradeCategoryRepository categories(db);
    std::vector<SubjectStandings> subjects;
    for (auto& group : records::ClassGroupRepository(db).list()) {
        if (!group.school_class_id || !filter.includes(group))
            continue;
        std::vector<records::Student> active = students.list_by_class(*group.school_class_id);
        std::erase_if(active, [](const records::Student& s) { return !s.is_active; });
        std::vector<records::GradeCategory> counted = categories.list_by_class_group(group.id);
        std::erase_if(counted, [](const records::GradeCategory& c) { return !c.is_active; });
        // Computed anew: a download reads every subject once, and keeping them all would hold
        // the whole book's standings.
        auto rows =
            services::compute_student_standing_rows(db, active, group, counted, std::nullopt);
        std::string year_name = year_names[group.school_year_id];
        subjects.push_back({std::move(group), std::move(year_name), std::move(active),
                            std::move(counted), std::move(rows)});
    }
    return subjects;
}

}  // namespace pennrix::reports
