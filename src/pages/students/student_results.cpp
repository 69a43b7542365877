#include "pages/students/student_results.h"

#include <algorithm>
#include <tuple>

#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_computation.h"
#include "records/grade_repository.h"

namespace pennrix::pages {

std::vector<Subject> read_subjects(db::Connection& db, std::int64_t class_id) {
    std::vector<Subject> subjects;
    std::map<std::int64_t, std::size_t> index_of_group;
    for (auto& group : records::ClassGroupRepository(db).list_by_class(class_id)) {
        index_of_group.emplace(group.id, subjects.size());
        subjects.push_back({std::move(group), {}, {}});
    }
    // The class's categories and assessments in one query each, not one per subject.
    for (auto& category : records::GradeCategoryRepository(db).list_by_school_class(class_id)) {
        auto found = index_of_group.find(category.class_group_id);
        if (found != index_of_group.end())
            subjects[found->second].categories.push_back(std::move(category));
    }
    for (auto& assessment : records::AssessmentRepository(db).list_by_school_class(class_id)) {
        auto found = index_of_group.find(assessment.class_group_id);
        if (found != index_of_group.end())
            subjects[found->second].assessments.emplace(assessment.id, std::move(assessment));
    }
    return subjects;
}

namespace {

const records::GradeCategory* category_of(const Subject& subject,
                                          const records::Assessment& assessment) {
    for (const auto& category : subject.categories) {
        if (category.id == assessment.category_id)
            return &category;
    }
    return nullptr;
}

}  // namespace

std::vector<ResultEntry> listed_results(db::Connection& db, const records::Student& student,
                                        const std::vector<Subject>& subjects) {
    std::vector<ResultEntry> entries;
    for (auto& grade : records::GradeRepository(db).list_by_student(student.id)) {
        for (const auto& subject : subjects) {
            auto it = subject.assessments.find(grade.assessment_id);
            if (it == subject.assessments.end())
                continue;
            const records::GradeCategory* category = category_of(subject, it->second);
            if (category == nullptr)
                break;
            ResultEntry entry{&subject, &it->second, category, grade, {}};
            entry.value = records::effective_value(grade, it->second,
                                                   records::entry_type(it->second, *category));
            if (entry.value || !grade.comment.empty() || grade.is_excused)
                entries.push_back(std::move(entry));
            break;
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return std::tie(a.assessment->date, a.subject->group.subject, a.assessment->title) <
               std::tie(b.assessment->date, b.subject->group.subject, b.assessment->title);
    });
    return entries;
}

services::StudentStandingRow subject_standing(db::Connection& db, const records::Student& student,
                                              const Subject& subject) {
    std::vector<records::GradeCategory> active;
    for (const auto& category : subject.categories) {
        if (category.is_active)
            active.push_back(category);
    }
    const records::Student only[] = {student};
    return services::build_student_standing_rows(db, only, subject.group, active, std::nullopt)
        .at(student.id);
}

}  // namespace pennrix::pages
