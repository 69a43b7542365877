// DemoBuilder: the demo data set for one day, the same on every run with the same date.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "core/decimal.h"
#include "demo/random.h"
#include "demo/roster.h"
#include "records/grading.h"
#include "records/school_structure.h"

namespace pennrix::db {
class Connection;
}
namespace pennrix::demo {

// Builds into the grade book as it is (the caller clears it first and holds the transaction):
// profile, template "Schularbeit Standard", the previous and the current school year, and for
// each class pair a roster taught in both years, with final grades in the previous year. The
// generator is seeded with 2026 and the draws follow one fixed order, so the same `today` always
// gives the same rows.
class DemoBuilder {
  public:
    DemoBuilder(db::Connection& db, core::Date today);
    void build();

  private:
    struct ClassPlan {
        const records::SchoolYear& year;
        std::string_view name;
        const std::vector<std::string_view>& subjects;
        const std::vector<RosterEntry>& roster;
        core::Date until;
        bool with_final_grades = false;
    };

    void save_profile();
    void create_template();
    void build_class(const ClassPlan& plan);
    void build_subject(const ClassPlan& plan, const records::SchoolClass& school_class,
                       std::string_view subject, const std::vector<records::Student>& students);
    void build_assessments(const ClassPlan& plan, const records::ClassGroup& group,
                           const std::vector<records::Student>& students);
    void add_final_grades(const records::ClassGroup& group,
                          const std::vector<records::Student>& students);
    void add_observations(const ClassPlan& plan, const std::vector<records::Student>& students);

    db::Connection& m_db;
    core::Date m_today;
    DemoRandom m_random;
    records::GradeScaleTemplate m_template;
};

// The whole report grade of a standing: none without a standing, else rounded half away from zero
// and limited to 1 to 5.
std::optional<std::int64_t> whole_grade(const std::optional<core::Decimal>& standing);

}  // namespace pennrix::demo
