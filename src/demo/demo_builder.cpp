#include "demo/demo_builder.h"

#include <algorithm>

#include "demo/demo_calendar.h"
#include "demo/demo_content.h"
#include "demo/demo_results.h"
#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/final_grade_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_repository.h"
#include "records/grade_scale_template_repository.h"
#include "records/observation_repository.h"
#include "records/school_class_repository.h"
#include "records/school_profile_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"
#include "services/category_presets.h"
#include "services/grading/standing.h"

namespace pennrix::demo {

namespace {

// Days counted from the start of the school year; both bounds are passed to the random draw.
constexpr std::int64_t FIRST_OBSERVATION_DAY = 10;
constexpr std::int64_t LAST_OBSERVATION_DAY = 60;

// The parse result is dereferenced unchecked, so pass only literals that are known to be valid
// decimals.
core::Decimal decimal(std::string_view text) {
    return *core::Decimal::parse(text);
}

// Returns a reference into the given vector, which must outlive it and stay unmodified. The
// exception shows that a scheduled category name has no counterpart among the group's categories.
const records::GradeCategory& category_named(const std::vector<records::GradeCategory>& categories,
                                             std::string_view name) {
    auto found = std::find_if(categories.begin(), categories.end(),
                              [name](const auto& category) { return category.name == name; });
    if (found == categories.end())
        throw std::logic_error("Die Kategorie fehlt: " + std::string(name));
    return *found;
}

}  // namespace

// Rounds halves up and then limits the result to 1 to 5: 2.50 becomes 3, 5.60 becomes 6 and then
// 5, and 0.40 becomes 0 and then 1. A missing standing stays missing.
std::optional<std::int64_t> whole_grade(const std::optional<core::Decimal>& standing) {
    if (!standing)
        return std::nullopt;
    const std::int64_t rounded = standing->to_integral(core::Rounding::HalfUp).to_int64();
    return std::clamp<std::int64_t>(rounded, 1, 5);
}

DemoBuilder::DemoBuilder(db::Connection& db, core::Date today)
    : m_db(db), m_today(today), m_random(DEMO_SEED) {}

void DemoBuilder::build() {
    save_profile();
    // Has to run before the classes are built, because build_assessments copies values from
    // m_template.
    create_template();

    const int start_year = current_start_year(m_today);
    records::SchoolYearRepository years(m_db);
    records::SchoolYear previous = demo_school_year(start_year - 1, false);
    // Saved before any class is built, since classes and groups store the id of their year.
    years.save(previous);
    records::SchoolYear current = demo_school_year(start_year, true);
    years.save(current);

    for (const auto& pair : class_pairs()) {
        // Drawn once per pair, so the same names and levels appear in both years, though each
        // class gets student records of its own.
        const std::vector<RosterEntry> roster = draw_roster(m_random);
        // The earlier year ends in the calendar year in which the current one starts: with
        // start_year 2024 it is built from 2023 and filled up to 3 July 2024. Only this year gets
        // final grades.
        build_class({previous, pair.previous_name, pair.subjects, roster,
                     core::Date{start_year, 7, 3}, true});
        build_class({current, pair.current_name, pair.subjects, roster, m_today, false});
    }
}

void DemoBuilder::save_profile() {
    records::SchoolProfileRepository profiles(m_db);
    // Changes the loaded profile instead of a new one, so the fields not set here keep their
    // values.
    records::SchoolProfile profile = profiles.load();
    profile.teacher_first_name = DEMO_TEACHER_FIRST_NAME;
    profile.teacher_last_name = DEMO_TEACHER_LAST_NAME;
    profile.school_name = DEMO_SCHOOL_NAME;
    profiles.save(profile);
}

void DemoBuilder::create_template() {
    m_template = records::GradeScaleTemplate{};
    m_template.name = DEMO_TEMPLATE_NAME;
    m_template.threshold_1_percent = decimal("91.00");
    m_template.threshold_2_percent = decimal("80.00");
    m_template.threshold_3_percent = decimal("64.00");
    m_template.threshold_4_percent = decimal("50.00");
    m_template.point_step = decimal("0.50");
    m_template.default_max_points = decimal("48.00");
    m_template.is_default = true;
    records::GradeScaleTemplateRepository(m_db).save(m_template);
}

void DemoBuilder::build_class(const ClassPlan& plan) {
    records::SchoolClass school_class;
    school_class.school_year_id = plan.year.id;
    school_class.name = plan.name;
    records::SchoolClassRepository(m_db).save(school_class);

    records::StudentRepository student_repository(m_db);
    std::vector<records::Student> students;
    students.reserve(plan.roster.size());
    for (const auto& entry : plan.roster) {
        records::Student student;
        student.school_class_id = school_class.id;
        student.first_name = entry.first_name;
        student.last_name = entry.last_name;
        student.is_active = true;
        // Saved before it is moved into the list, so the list carries the id. The list keeps the
        // order of the roster; build_assessments relies on that when it pairs students[i] with
        // plan.roster[i].
        student_repository.save(student);
        students.push_back(std::move(student));
    }

    for (const auto subject : plan.subjects)
        build_subject(plan, school_class, subject, students);
    add_observations(plan, students);
}

void DemoBuilder::build_subject(const ClassPlan& plan, const records::SchoolClass& school_class,
                                std::string_view subject,
                                const std::vector<records::Student>& students) {
    records::ClassGroup group;
    group.school_class_id = school_class.id;
    group.school_year_id = plan.year.id;
    group.subject = subject;
    records::ClassGroupRepository groups(m_db);
    groups.save(group);
    // Creates the categories that build_assessments reads back and looks up by name, so it has to
    // come between saving the group and building the assessments.
    services::create_category_presets(m_db, group, services::default_category_presets());
    build_assessments(plan, group, students);

    // Needs the grades from build_assessments, as the standings are worked out from the stored
    // records.
    if (plan.with_final_grades) {
        add_final_grades(group, students);
    } else if (plan.until >= term_break(plan.year)) {
        group.active_term = records::Term::SECOND;
        groups.save(group);
    }
}

void DemoBuilder::build_assessments(const ClassPlan& plan, const records::ClassGroup& group,
                                    const std::vector<records::Student>& students) {
    const auto categories = records::GradeCategoryRepository(m_db).list_by_class_group(group.id);
    records::AssessmentRepository assessments(m_db);
    records::GradeRepository grades(m_db);

    for (const auto& planned : schedule_assessments(plan.year, plan.until)) {
        const records::GradeCategory& category = category_named(categories, planned.category);
        records::Assessment assessment;
        assessment.class_group_id = group.id;
        assessment.category_id = category.id;
        assessment.title = planned.title;
        assessment.date = planned.date;
        assessment.term = planned.term;
        // Planned work without a maximum leaves this field at its default.
        if (planned.max_points)
            assessment.max_points =
                core::Decimal(*planned.max_points).quantize(records::POINTS_PLACES);
        // Only categories graded by points get a step and thresholds. They are copied into the
        // assessment, which therefore holds its own values instead of referring to the template.
        if (category.entry_type == records::EntryType::POINTS) {
            assessment.point_step = m_template.point_step;
            assessment.threshold_1_percent = m_template.threshold_1_percent;
            assessment.threshold_2_percent = m_template.threshold_2_percent;
            assessment.threshold_3_percent = m_template.threshold_3_percent;
            assessment.threshold_4_percent = m_template.threshold_4_percent;
        }
        assessments.save(assessment);

        // One batch per assessment, without audit entries: the data set is new, nothing changed.
        for (std::size_t i = 0; i < students.size(); ++i) {
            records::Grade grade;
            grade.student_id = students[i].id;
            grade.assessment_id = assessment.id;
            // Fills in the result from the student's level, the entry type and the maximum points.
            // The generator is passed along, so the order of assessments and students affects what
            // is drawn.
            draw_result(m_random, plan.roster[i].level, category.entry_type, planned.max_points,
                        grade);
            grades.save(grade);
        }
    }
}

void DemoBuilder::add_final_grades(const records::ClassGroup& group,
                                   const std::vector<records::Student>& students) {
    // The active categories by name, as the per-student standing takes them: the same numbers
    // from one query per subject.
    auto categories = records::GradeCategoryRepository(m_db).list_by_class_group(group.id);
    std::erase_if(categories, [](const auto& category) { return !category.is_active; });
    const auto rows =
        services::compute_student_standing_rows(m_db, students, group, categories, std::nullopt);

    records::FinalGradeRepository final_grades(m_db);
    for (const auto& student : students) {
        const services::StudentStandingRow& row = rows.at(student.id);
        records::FinalGrade final_grade;
        final_grade.student_id = student.id;
        final_grade.class_group_id = group.id;
        final_grade.midyear_grade = whole_grade(row.midyear.standing);
        final_grade.final_grade = whole_grade(row.overall.standing);
        final_grades.save(final_grade);
    }
}

void DemoBuilder::add_observations(const ClassPlan& plan,
                                   const std::vector<records::Student>& students) {
    const auto count = static_cast<std::int64_t>(students.size());
    // Picks two different students without drawing again, and needs at least two in the class. The
    // second draw covers one index fewer and skips over the first: with 20 students and first = 5,
    // a draw of 4 stays 4, 5 becomes 6 and 18 becomes 19.
    const std::int64_t first = m_random.between(0, count - 1);
    std::int64_t second = m_random.between(0, count - 2);
    if (second >= first)
        ++second;

    records::ObservationRepository observations(m_db);
    for (const std::int64_t chosen : {first, second}) {
        const std::int64_t days = m_random.between(FIRST_OBSERVATION_DAY, LAST_OBSERVATION_DAY);
        // The upper bound is inclusive, hence the minus one. Both observations may get the same
        // text.
        const auto text = OBSERVATION_TEXTS[static_cast<std::size_t>(
            m_random.between(0, static_cast<std::int64_t>(OBSERVATION_TEXTS.size()) - 1))];
        records::StudentObservation observation;
        observation.student_id = students[static_cast<std::size_t>(chosen)].id;
        // Keeps the date from falling after the end of the plan: in a year starting on 1 September
        // and filled up to 20 September, a draw of 45 days gives 20 September.
        observation.date = std::min(plan.until, plan.year.starts_on.plus_days(days));
        observation.text = text;
        observations.save(observation);
    }
}

}  // namespace pennrix::demo
