#include "services/grading/standing.h"

#include <array>
#include <unordered_map>

#include "core/parallel_for.h"
#include "records/grade_category_repository.h"
#include "records/standing_grades.h"
#include "services/grading/standing_over.h"
#include "services/grading/weighted_results.h"

namespace pennrix::services {

using core::Decimal;
using records::GradeCategory;
using records::Term;

namespace {

// Threads that sum the whole book's results while they are read: past three the reading is the
// slower side.
constexpr std::size_t MOST_THREADS = 3;
// Threads beside the caller's for the standings of the subjects once every result is summed.
constexpr std::size_t MOST_COMPUTING_THREADS = 7;

// Buckets of one student and category: all terms, term 1, term 2.
enum Period { ALL_TERMS = 0, FIRST_TERM = 1, SECOND_TERM = 2 };
using Buckets = std::array<detail::WeightedSum, 3>;

// The result indexes Buckets, and no term maps to the bucket of all terms, which lets a term
// filter be used as an index too.
int period_of(std::optional<Term> term) {
    if (!term)
        return ALL_TERMS;
    return *term == Term::FIRST ? FIRST_TERM : SECOND_TERM;
}

// The distinct ids of records in the order given, and where each one stands.
struct IdIndex {
    std::vector<std::int64_t> ids;
    std::unordered_map<std::int64_t, std::size_t> position;

    std::size_t at(std::int64_t id) const { return position.at(id); }
};

template <class Record>
IdIndex index_ids(std::span<const Record> records) {
    IdIndex index;
    for (const Record& record : records) {
        if (index.position.emplace(record.id, index.ids.size()).second)
            index.ids.push_back(record.id);
    }
    return index;
}

}  // namespace

std::optional<Decimal> quantize_grade(const std::optional<Decimal>& value) {
    if (!value)
        return std::nullopt;
    return value->quantize(2, core::Rounding::HalfUp);
}

std::optional<Decimal> student_category_average(db::Connection& db, const records::Student& student,
                                                const GradeCategory& category,
                                                std::optional<Term> term) {
    const std::int64_t student_ids[] = {student.id};
    const std::int64_t category_ids[] = {category.id};
    detail::WeightedSum sum;
    detail::for_each_counting_result(
        db, {category.class_group_id, student_ids, category_ids, term},
        [&](const records::Grade&, const records::Assessment& assessment, const Decimal& value) {
            sum.add(value, assessment.weight);
        });
    return sum.average();
}

Standing student_current_standing(db::Connection& db, const records::Student& student,
                                  const records::ClassGroup* class_group,
                                  std::optional<Term> term) {
    if (!class_group)
        return {};
    std::vector<GradeCategory> active;
    for (GradeCategory& category :
         records::GradeCategoryRepository(db).list_by_class_group(class_group->id)) {
        if (category.is_active)
            active.push_back(std::move(category));
    }
    return detail::standing_over(active, [&](std::size_t i) {
        return student_category_average(db, student, active[i], term);
    });
}

namespace {

// The sums of one subject's batch while its results are read: one set of buckets per student and
// category, in the order of the given lists.
struct SubjectSums {
    std::span<const records::Student> students;
    std::span<const GradeCategory> categories;
    IdIndex student_index;
    IdIndex category_index;
    std::vector<Buckets> buckets;
    // Made here, filled by compute(): where each listed category's buckets lie, each bucket's
    // average unrounded and rounded, and each student's standing, by period.
    std::vector<std::size_t> category_positions;
    std::vector<std::array<std::optional<Decimal>, 3>> averages;
    std::vector<std::array<std::optional<Decimal>, 3>> rounded_averages;
    std::vector<std::array<std::optional<Decimal>, 3>> standings;
    bool computed = false;

    SubjectSums(std::span<const records::Student> students_in,
                std::span<const GradeCategory> categories_in)
        : students(students_in),
          categories(categories_in),
          student_index(index_ids(students_in)),
          category_index(index_ids(categories_in)),
          buckets(student_index.ids.size() * category_index.ids.size()),
          averages(buckets.size()),
          rounded_averages(buckets.size()),
          standings(student_index.ids.size()) {
        category_positions.reserve(categories.size());
        for (const GradeCategory& category : categories)
            category_positions.push_back(category_index.at(category.id));
    }

    Buckets& of(std::size_t student_position, std::size_t category_position) {
        return buckets[student_position * category_index.ids.size() + category_position];
    }
    template <class Weight>
    void add(std::size_t student_position, std::size_t category_position, Term term,
             const Decimal& value, const Weight& weight) {
        of(student_position, category_position)[period_of(term)].add(value, weight);
    }

    // The averages and standings once every result has been added: all of the arithmetic, and
    // nothing allocated, so it may run on any thread.
    void compute() {
        // Every result lies in one of the two terms and sums are exact, so the sums over all
        // terms are those of the two terms together.
        for (Buckets& bucket : buckets)
            bucket[ALL_TERMS] = bucket[FIRST_TERM] + bucket[SECOND_TERM];
        // Each bucket's average once: the standings and the listed averages share them.
        for (std::size_t b = 0; b < buckets.size(); ++b) {
            for (int period : {ALL_TERMS, FIRST_TERM, SECOND_TERM}) {
                averages[b][period] = buckets[b][period].average();
                rounded_averages[b][period] = quantize_grade(averages[b][period]);
            }
        }
        const std::size_t category_count = category_index.ids.size();
        for (std::size_t student = 0; student < standings.size(); ++student) {
            for (int period : {ALL_TERMS, FIRST_TERM, SECOND_TERM}) {
                standings[student][period] = detail::standing_value(categories, [&](std::size_t i) {
                    return averages[student * category_count + category_positions[i]][period];
                });
            }
        }
        computed = true;
    }

    // The rows once every result has been added.
    std::map<std::int64_t, StudentStandingRow> rows(std::optional<Term> term_filter) {
        if (!computed)
            compute();
        const std::size_t category_count = category_index.ids.size();
        std::map<std::int64_t, StudentStandingRow> result;
        for (const records::Student& student : students) {
            const std::size_t position = student_index.at(student.id);
            // As detail::standing_over gives it, from the values computed before.
            auto standing_in = [&](int period) {
                Standing standing;
                standing.standing = standings[position][period];
                standing.breakdown.reserve(categories.size());
                for (std::size_t i = 0; i < categories.size(); ++i) {
                    standing.breakdown.push_back(
                        {categories[i],
                         rounded_averages[position * category_count + category_positions[i]]
                                         [period]});
                }
                return standing;
            };
            StudentStandingRow row;
            row.midyear = standing_in(FIRST_TERM);
            row.secondterm = standing_in(SECOND_TERM);
            row.overall = standing_in(ALL_TERMS);
            // The listed averages are the rounded ones of the breakdown of the filtered period.
            const int filtered = period_of(term_filter);
            row.category_averages = filtered == FIRST_TERM    ? row.midyear.breakdown
                                    : filtered == SECOND_TERM ? row.secondterm.breakdown
                                                              : row.overall.breakdown;
            result.emplace(student.id, std::move(row));
        }
        return result;
    }
};

}  // namespace

std::map<std::int64_t, StudentStandingRow> compute_student_standing_rows(
    db::Connection& db, std::span<const records::Student> students,
    const records::ClassGroup& class_group, std::span<const GradeCategory> categories,
    std::optional<Term> term_filter) {
    SubjectSums sums(students, categories);
    if (!sums.buckets.empty()) {
        detail::for_each_counting_result(
            db, {class_group.id, sums.student_index.ids, sums.category_index.ids, std::nullopt},
            [&](const records::Grade& grade, const records::Assessment& assessment,
                const Decimal& value) {
                sums.add(sums.student_index.at(grade.student_id),
                         sums.category_index.at(assessment.category_id), assessment.term, value,
                         assessment.weight);
            });
    }
    return sums.rows(term_filter);
}

std::vector<std::map<std::int64_t, StudentStandingRow>> compute_book_standing_rows(
    db::Connection& db, std::span<const std::unique_ptr<db::Connection>> readers,
    std::span<const SubjectBatch> subjects, std::optional<Term> term_filter) {
    std::vector<SubjectSums> sums;
    sums.reserve(subjects.size());
    std::unordered_map<std::int64_t, std::size_t> subject_of;  // class group id -> batch
    for (const SubjectBatch& subject : subjects) {
        subject_of.emplace(subject.class_group.id, sums.size());
        sums.emplace_back(subject.students, subject.categories);
    }
    // Per assessment (by its index): where its results go, or that they do not count; and its
    // point thresholds, once.
    struct Target {
        bool known = false;
        SubjectSums* sums = nullptr;
        std::size_t category_position = 0;
        std::optional<std::array<records::GradeThreshold, 4>> thresholds;
        std::optional<detail::Factor> weight;
    };
    // The results come in parts on threads of their own, each subject's in one part: every
    // subject's sums, count of unreadable results and assessment targets are touched by one
    // thread only. What is kept for the whole call is made on this thread (a thread's heap keeps
    // some of what it held after it ends).
    const std::size_t parts = core::helper_threads(MOST_THREADS);
    std::vector<Target> targets;
    std::vector<std::size_t> unreadable(subjects.size(), 0);
    auto prepare = [&](std::size_t assessments) { targets.resize(assessments); };
    auto visit = [&](const records::BookStandingGrade& result) {
        Target& target = targets[result.assessment_index];
        if (!target.known) {
            target.known = true;
            auto subject = subject_of.find(result.class_group_id);
            if (subject != subject_of.end()) {
                SubjectSums& subject_sums = sums[subject->second];
                auto category = subject_sums.category_index.position.find(result.category_id);
                if (category != subject_sums.category_index.position.end()) {
                    target.sums = &subject_sums;
                    target.category_position = category->second;
                }
            }
        }
        if (target.sums == nullptr)
            return;
        auto student = target.sums->student_index.position.find(result.student_id);
        if (student == target.sums->student_index.position.end())
            return;
        if (result.grade == nullptr) {
            ++unreadable[static_cast<std::size_t>(target.sums - sums.data())];
            return;
        }
        const records::StandingAssessment& read = *result.assessment;
        // Taken from the assessment at its first readable result (an earlier one may have been
        // unreadable and come without its assessment).
        if (!target.weight) {
            target.weight.emplace(read.assessment.weight);
            if (read.entry_type == records::EntryType::POINTS)
                target.thresholds = records::threshold_map(read.assessment);
        }
        std::optional<Decimal> value =
            read.entry_type == records::EntryType::POINTS
                ? records::effective_value(*result.grade, read.assessment, read.entry_type,
                                           *target.thresholds)
                : records::effective_value(*result.grade, read.assessment, read.entry_type);
        if (value)
            target.sums->add(student->second, target.category_position, read.assessment.term,
                             *value, *target.weight);
    };
    records::visit_book_standing_grades(db, readers, parts, prepare, visit);
    for (std::size_t i = 0; i < sums.size(); ++i) {
        if (unreadable[i] > 0)
            records::warn_unreadable_standing_grades(unreadable[i], subjects[i].class_group.id);
    }
    // The arithmetic in parallel; the rows, which are mostly memory, here.
    core::for_each_in_parallel(sums.size(), core::helper_threads(MOST_COMPUTING_THREADS) + 1,
                               [&](std::size_t i) { sums[i].compute(); });
    std::vector<std::map<std::int64_t, StudentStandingRow>> rows;
    rows.reserve(sums.size());
    for (SubjectSums& subject_sums : sums)
        rows.push_back(subject_sums.rows(term_filter));
    return rows;
}

std::map<std::int64_t, Standing> build_term_standings(db::Connection& db,
                                                      std::span<const records::Student> students,
                                                      const records::ClassGroup& class_group,
                                                      std::span<const GradeCategory> categories,
                                                      Term term) {
    const IdIndex student_index = index_ids(students);
    const IdIndex category_index = index_ids(categories);
    const std::vector<std::int64_t>& student_ids = student_index.ids;
    const std::vector<std::int64_t>& category_ids = category_index.ids;
    std::vector<detail::WeightedSum> sums(student_ids.size() * category_ids.size());
    if (!sums.empty()) {
        detail::for_each_counting_result(
            db, {class_group.id, student_ids, category_ids, term},
            [&](const records::Grade& grade, const records::Assessment& assessment,
                const Decimal& value) {
                sums[student_index.at(grade.student_id) * category_ids.size() +
                     category_index.at(assessment.category_id)]
                    .add(value, assessment.weight);
            });
    }
    std::map<std::int64_t, Standing> standings;
    for (const records::Student& student : students) {
        const std::size_t base = student_index.at(student.id) * category_ids.size();
        standings.emplace(student.id, detail::standing_over(categories, [&](std::size_t i) {
                              return sums[base + category_index.at(categories[i].id)].average();
                          }));
    }
    return standings;
}

}  // namespace pennrix::services
