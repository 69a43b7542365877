#include "services/rollover/carry_over.h"

#include "db/connection.h"

#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"

namespace pennrix::services {

namespace {

int copy_active_students(db::Connection& db, const records::SchoolClass& from,
                         const records::SchoolClass& to) {
    records::StudentRepository students(db);
    int copied = 0;
    for (const auto& student : students.list_by_class(from.id)) {
        if (!student.is_active)
            continue;
        records::Student copy;
        copy.school_class_id = to.id;
        copy.first_name = student.first_name;
        copy.last_name = student.last_name;
        copy.external_id = student.external_id;
        copy.email = student.email;
        copy.photo = student.photo;  // the same stored file; no file is copied
        copy.notes = student.notes;
        copy.is_active = true;
        students.save(copy);
        ++copied;
    }
    return copied;
}

void copy_active_categories(db::Connection& db, std::int64_t from_group_id,
                            std::int64_t to_group_id) {
    records::GradeCategoryRepository categories(db);
    for (const auto& category : categories.list_by_class_group(from_group_id)) {
        if (!category.is_active)
            continue;
        records::GradeCategory copy;
        copy.class_group_id = to_group_id;
        copy.name = category.name;
        copy.weight = category.weight;
        copy.entry_type = category.entry_type;
        copy.grade_scale_template_id = category.grade_scale_template_id;
        copy.is_active = category.is_active;
        categories.save(copy);
    }
}

// Subjects start afresh: no notes, first term; the save takes year and name from the class.
void copy_subjects(db::Connection& db, const records::SchoolClass& from,
                   const records::SchoolClass& to) {
    records::ClassGroupRepository groups(db);
    for (const auto& group : groups.list_by_class(from.id)) {
        records::ClassGroup copy;
        copy.school_class_id = to.id;
        copy.subject = group.subject;
        copy.active_term = records::Term::FIRST;
        groups.save(copy);
        copy_active_categories(db, group.id, copy.id);
    }
}

CarryOverSummary copy_classes(db::Connection& db, const records::SchoolYear& new_year,
                              const std::vector<Transfer>& transfers) {
    CarryOverSummary summary;
    records::SchoolClassRepository classes(db);
    for (const auto& transfer : transfers) {
        records::SchoolClass copy;
        copy.school_year_id = new_year.id;
        copy.name = transfer.new_name;
        copy.notes = transfer.old_class.notes;
        classes.save(copy);
        int students = copy_active_students(db, transfer.old_class, copy);
        copy_subjects(db, transfer.old_class, copy);
        summary.push_back({transfer.old_class, copy, students});
    }
    return summary;
}

}  // namespace

CarryOverSummary carry_over_school_year(db::Connection& db, const records::SchoolYear& new_year,
                                        const std::vector<Transfer>& transfers) {
    db::Transaction transaction(db);
    auto summary = copy_classes(db, new_year, transfers);
    transaction.commit();
    return summary;
}

CarryOverSummary start_school_year(db::Connection& db, records::SchoolYear& new_year,
                                   const std::vector<Transfer>& transfers) {
    db::Transaction transaction(db);
    new_year.is_active = true;
    records::SchoolYearRepository(db).save(new_year);
    auto summary = copy_classes(db, new_year, transfers);
    transaction.commit();
    return summary;
}

}  // namespace pennrix::services
