// Standings of a large class: one subject in batch form, the per-student form for the same class,
// and the conference matrix over twelve subjects, each with its query. Baseline: the per-student
// form, measured in the same run.
#include "db/connection.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/allocator.h"
#include "db/migrations.h"
#include "db/statement_counter.h"
#include "records/assessment_repository.h"
#include "records/class_group_repository.h"
#include "records/grade_category_repository.h"
#include "records/grade_repository.h"
#include "records/school_class_repository.h"
#include "records/school_year_repository.h"
#include "records/student_repository.h"
#include "services/grading/conference.h"
#include "services/grading/standing.h"

namespace {

using namespace pennrix;
using records::EntryType;
using Clock = std::chrono::steady_clock;

// Together these give 12 x 40 = 480 assessments and 480 x 30 = 14,400 result rows.
constexpr int STUDENTS = 30;
constexpr int SUBJECTS = 12;
constexpr int CATEGORIES = 6;
constexpr int ASSESSMENTS = 40;
// An odd number makes the median one real measurement, the sixteenth of the 31 sorted values.
constexpr int RUNS = 31;

core::Decimal dec(const std::string& text) {
    return core::Decimal::parse(text).value();
}

// The saved records with their ids, in the order of creation. The measured calls take these lists
// directly, so loading students and subjects is not part of their time.
struct LargeClass {
    std::vector<records::Student> students;
    std::vector<records::ClassGroup> subjects;
};

// Mixed entry types, both terms, results including empty, excused and hand-set ones.
LargeClass generate(db::Connection& db) {
    std::mt19937 random(4711);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    db::Transaction transaction(db);
    LargeClass made;
    records::SchoolYear year{0, "2025/26", *core::Date::parse_iso("2025-09-01"),
                             *core::Date::parse_iso("2026-07-03"), true};
    records::SchoolYearRepository(db).save(year);
    records::SchoolClass school_class{0, year.id, "4B", ""};
    records::SchoolClassRepository(db).save(school_class);
    for (int s = 0; s < STUDENTS; ++s) {
        records::Student student;
        student.school_class_id = school_class.id;
        student.last_name = "Nachname" + std::to_string(s);
        student.first_name = "Vorname" + std::to_string(s);
        records::StudentRepository(db).save(student);
        made.students.push_back(student);
    }
    const char* symbols[] = {"+", "+~", "~", "~-", "-", ""};
    for (int f = 0; f < SUBJECTS; ++f) {
        records::ClassGroup subject;
        subject.school_class_id = school_class.id;
        subject.subject = "Fach " + std::to_string(f);
        records::ClassGroupRepository(db).save(subject);
        made.subjects.push_back(subject);
        std::vector<records::GradeCategory> categories;
        for (int c = 0; c < CATEGORIES; ++c) {
            records::GradeCategory category;
            category.class_group_id = subject.id;
            category.name = "Kategorie " + std::to_string(c);
            category.entry_type = static_cast<EntryType>(c % 3);
            category.weight = dec(std::to_string(1 + c % 3) + ".00");
            records::GradeCategoryRepository(db).save(category);
            categories.push_back(category);
        }
        for (int a = 0; a < ASSESSMENTS; ++a) {
            const records::GradeCategory& category = categories[a % CATEGORIES];
            records::Assessment assessment;
            assessment.class_group_id = subject.id;
            assessment.category_id = category.id;
            assessment.title = "Leistung " + std::to_string(a);
            assessment.date = *core::Date::parse_iso("2025-10-01");
            assessment.term = a < ASSESSMENTS / 2 ? records::Term::FIRST : records::Term::SECOND;
            assessment.weight = dec(std::to_string(1 + pick(3)) + ".50");
            if (category.entry_type == EntryType::POINTS)
                assessment.max_points = dec(std::to_string(20 + pick(30)) + ".00");
            records::AssessmentRepository(db).save(assessment);
            for (const records::Student& student : made.students) {
                records::Grade grade;
                grade.student_id = student.id;
                grade.assessment_id = assessment.id;
                int kind = pick(10);
                if (kind == 0) {
                    grade.is_excused = true;
                } else if (kind > 1) {  // kind 1: empty
                    if (category.entry_type == EntryType::PARTICIPATION)
                        grade.participation_symbol = symbols[pick(6)];
                    else if (category.entry_type == EntryType::POINTS)
                        grade.points = dec(std::to_string(pick(20)) + ".50");
                    if (category.entry_type != EntryType::PARTICIPATION && pick(4) == 0)
                        grade.value = dec(std::to_string(1 + pick(5)) + ".0");
                }
                records::GradeRepository(db).save(grade);
            }
        }
    }
    transaction.commit();
    return made;
}

std::vector<records::GradeCategory> active_by_name(db::Connection& db,
                                                   const records::ClassGroup& subject) {
    std::vector<records::GradeCategory> active;
    for (auto& category : records::GradeCategoryRepository(db).list_by_class_group(subject.id)) {
        if (category.is_active)
            active.push_back(category);
    }
    return active;
}

// CPU time of this thread: on a machine shared with other work the wall clock mostly measures
// the wait for a core.
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Medians of the timed runs, with the statement count of one separate run.
struct Measured {
    double median_ms;       // thread CPU time
    double median_wall_ms;  // wall clock
    int statements;
};

// Takes a copy, so sorting leaves the caller's list as it is. The list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class Work>
Measured measure(db::Connection& db, Work&& work) {
    int statements = 0;
    {
        db::StatementCounter counter(db);
        work();
        statements = counter.statements();
    }
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int i = 0; i < RUNS; ++i) {
        const double cpu_start = thread_cpu_ms();
        const auto start = Clock::now();
        work();
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        cpu.push_back(thread_cpu_ms() - cpu_start);
    }
    return {median(cpu), median(wall), statements};
}

}  // namespace

int main() {
    // As the program does at its start.
    pennrix::core::configure_heap();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pennrix-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        auto db = db::open_database(dir / "pennrix.sqlite3");
        db::migrate(*db);
        LargeClass large = generate(*db);
        const records::ClassGroup& subject = large.subjects.front();
        const auto categories = active_by_name(*db, subject);
        volatile std::size_t sink = 0;

        Measured batch = measure(*db, [&] {
            sink = sink + services::build_student_standing_rows(*db, large.students, subject,
                                                                categories, std::nullopt)
                              .size();
        });
        Measured per_student = measure(*db, [&] {
            for (const records::Student& student : large.students) {
                sink =
                    sink + services::student_current_standing(*db, student, &subject, std::nullopt)
                               .breakdown.size();
            }
        });
        Measured matrix = measure(*db, [&] {
            sink =
                sink +
                services::build_conference_matrix(*db, large.students, large.subjects).rows.size();
        });

        std::printf(
            "class: %d students, %d subjects x %d categories x %d assessments; "
            "medians of %d runs, CPU time (wall clock)\n",
            STUDENTS, SUBJECTS, CATEGORIES, ASSESSMENTS, RUNS);
        std::printf("baseline: per-student form, whole class  %8.3f ms (%8.3f)  %4d statements\n",
                    per_student.median_ms, per_student.median_wall_ms, per_student.statements);
        std::printf(
            "batch form, one subject                   %8.3f ms (%8.3f)  %4d statements  "
            "%.1f x faster than baseline (target: under 1 ms, 10 x)\n",
            batch.median_ms, batch.median_wall_ms, batch.statements,
            per_student.median_ms / batch.median_ms);
        std::printf(
            "conference matrix, %d subjects            %8.3f ms (%8.3f)  %4d statements  "
            "(target: under 15 ms)\n",
            SUBJECTS, matrix.median_ms, matrix.median_wall_ms, matrix.statements);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
