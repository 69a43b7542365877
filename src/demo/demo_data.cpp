#include "demo/demo_data.h"

#include "db/connection.h"

#include "demo/demo_builder.h"
#include "demo/demo_content.h"
#include "records/class_group_repository.h"
#include "records/grade_scale_template_repository.h"
#include "records/history_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"

namespace pennrix::demo {

namespace {

std::int64_t count_rows(db::Connection& db, const char* table) {
    // The table names are this file's own constants, never input.
    auto query = db.prepare(std::string("SELECT COUNT(*) FROM ") + table);
    query->step();
    return query->int64(0);
}

bool has_demo_template(db::Connection& db) {
    for (const auto& scale : records::GradeScaleTemplateRepository(db).list()) {
        if (scale.name == DEMO_TEMPLATE_NAME)
            return true;
    }
    return false;
}

// Deletes every record the repository lists, each with what its delete rule takes along.
template <typename Repository>
void remove_every(Repository&& repository) {
    for (const auto& record : repository.list())
        repository.remove(record.id);
}

}  // namespace

void clear_grade_book(db::Connection& db) {
    remove_every(records::SchoolClassRepository(db));
    // Subjects and students without a class would keep a year from being deleted or outlive the
    // reset.
    remove_every(records::ClassGroupRepository(db));
    remove_every(records::StudentRepository(db));
    remove_every(records::SchoolYearRepository(db));
    remove_every(records::GradeScaleTemplateRepository(db));
    records::ChangeLogRepository(db).remove_all();
}

DemoCounts load_demo_data(db::Connection& db, bool reset, const core::Date& today) {
    db::Transaction transaction(db);
    if (reset) {
        clear_grade_book(db);
    } else {
        if (!records::SchoolYearRepository(db).list().empty())
            throw DemoDataRefused(DATA_EXISTS);
        if (has_demo_template(db))
            throw DemoDataRefused(TEMPLATE_EXISTS);
    }
    DemoBuilder(db, today).build();
    DemoCounts counts{count_rows(db, "grades_schoolclass"), count_rows(db, "grades_student"),
                      count_rows(db, "grades_grade")};
    transaction.commit();
    return counts;
}

}  // namespace pennrix::demo
