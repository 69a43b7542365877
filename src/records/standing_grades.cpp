#include "records/standing_grades.h"

#include <fmt/format.h>

#include "db/connection.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/log.h"
#include "core/parallel_for.h"
#include "core/parted_work.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::ReadDecimal;
using detail::RowReader;

namespace {

// Ids travel as one bound list each (db::id_list_match), so the statement text stays the same
// for any number of them and every value is bound, never written into the SQL. The rows come
// grouped by assessment (walking the subject's assessments in id order needs no sorting); the
// assessment id, read last, only tells where the next one starts.
//
// SQLite cannot tell how many ids a list holds. For a few students, looking each one's result up
// per assessment is fastest; for a class, reading each assessment's results in one pass and
// checking the student is (half the time for 200 students). The unary plus keeps the planner
// from looking the results up by student.
std::string select_standing_grades(db::Engine engine, bool few_students) {
    return "SELECT g.student_id, g.value, g.points, g.participation_symbol, g.is_excused, "
           "a.weight, a.term, a.category_id, c.entry_type, a.max_points, a.point_step, "
           "a.threshold_1_percent, a.threshold_2_percent, a.threshold_3_percent, "
           "a.threshold_4_percent, a.id "
           "FROM grades_grade g JOIN grades_assessment a ON a.id = g.assessment_id "
           "JOIN grades_gradecategory c ON c.id = a.category_id "
           "WHERE a.class_group_id = ?1 AND " +
           db::id_list_match(engine, few_students ? "g.student_id" : "+g.student_id", 2) + " AND " +
           db::id_list_match(engine, "a.category_id", 3) +
           " AND (CAST(?4 AS integer) IS NULL OR a.term = ?4) "
           "ORDER BY a.id";
}

const std::string& standing_grades_sql(db::Engine engine, bool few_students) {
    static const std::string statements[2][2] = {
        {select_standing_grades(db::Engine::sqlite, false),
         select_standing_grades(db::Engine::sqlite, true)},
        {select_standing_grades(db::Engine::postgres, false),
         select_standing_grades(db::Engine::postgres, true)}};
    return statements[engine == db::Engine::postgres ? 1 : 0][few_students ? 1 : 0];
}

constexpr std::size_t FEW_STUDENTS = 3;

constexpr int FIRST_ASSESSMENT_COLUMN = 5;
constexpr int ASSESSMENT_ID_COLUMN = 15;

// Into `read` in place: the record is a few hundred bytes.
void read_assessment(RowReader& row, StandingAssessment& read) {
    Assessment& assessment = read.assessment;
    assessment.weight = row.decimal(WEIGHT_PLACES);
    assessment.term = row.term();
    assessment.category_id = row.int64();
    read.entry_type = row.entry_type();
    assessment.max_points = row.optional_decimal(POINTS_PLACES);
    assessment.point_step = row.decimal(POINT_STEP_PLACES);
    assessment.threshold_1_percent = row.decimal(PERCENT_PLACES);
    assessment.threshold_2_percent = row.decimal(PERCENT_PLACES);
    assessment.threshold_3_percent = row.decimal(PERCENT_PLACES);
    assessment.threshold_4_percent = row.decimal(PERCENT_PLACES);
}

// One result's values as read, its decimals not yet made: what the reading thread hands on.
struct ReadGrade {
    std::int64_t student_id = 0;
    ReadDecimal value;
    ReadDecimal points;
    std::string participation_symbol;
    bool is_excused = false;
};

void read_grade(RowReader& row, ReadGrade& read) {
    read.student_id = row.int64();
    read.value = row.optional_read_decimal(GRADE_VALUE_PLACES);
    read.points = row.optional_read_decimal(POINTS_PLACES);
    row.text_into(read.participation_symbol);
    read.is_excused = row.boolean();
}

// Into one reused grade: the rows of a large class are read without a record per row.
void make_grade(ReadGrade& read, Grade& grade) {
    grade.student_id = read.student_id;
    grade.value = read.value.decimal();
    grade.points = read.points.decimal();
    grade.participation_symbol.swap(read.participation_symbol);
    grade.is_excused = read.is_excused;
}

}  // namespace

std::size_t visit_standing_grades(db::Connection& db, const StandingGradeFilter& filter,
                                  const StandingGradeVisitor& visit) {
    detail::PreparedStatement statement(
        db, standing_grades_sql(db.engine(), filter.student_ids.size() <= FEW_STUDENTS));
    std::optional<std::int64_t> term;
    if (filter.term)
        term = term_number(*filter.term);
    statement.bind(1, filter.class_group_id);
    statement.bind_ids(2, filter.student_ids);
    statement.bind_ids(3, filter.category_ids);
    detail::bind_value(statement, 4, term);

    std::size_t skipped = 0;
    std::size_t assessment_count = 0;
    StandingAssessment assessment;
    bool assessment_readable = false;
    ReadGrade read;
    Grade grade;
    std::int64_t last_assessment_id = 0;
    while (statement.step()) {
        try {
            const std::int64_t assessment_id = statement.statement().int64(ASSESSMENT_ID_COLUMN);
            if (assessment_count == 0 || assessment_id != last_assessment_id) {
                last_assessment_id = assessment_id;
                ++assessment_count;
                assessment_readable = false;
                RowReader assessment_row(statement, FIRST_ASSESSMENT_COLUMN);
                read_assessment(assessment_row, assessment);
                assessment_readable = true;
            } else if (!assessment_readable) {
                throw detail::UnreadableValue("unlesbare Leistung");
            }
            RowReader grade_row(statement);
            read_grade(grade_row, read);
        } catch (const detail::UnreadableValue&) {
            ++skipped;
            continue;
        }
        make_grade(read, grade);
        visit(grade, assessment, assessment_count - 1);
    }
    if (skipped > 0)
        warn_unreadable_standing_grades(skipped, filter.class_group_id);
    return skipped;
}

void warn_unreadable_standing_grades(std::size_t count, std::int64_t class_group_id) {
    core::logger().warning(
        fmt::format("{} Ergebnisse des Fachs {} mit unlesbaren gespeicherten Werten zählen "
                    "nicht für die Durchschnitte",
                    count, class_group_id));
}

namespace {

// An assessment of the book as the results need it, and the part its results go to.
struct BookAssessment {
    std::int64_t id;
    std::int64_t class_group_id;
    std::int64_t category_id;
    std::optional<StandingAssessment> assessment;  // none when unreadable
    std::size_t part = 0;
};

// A result as the reading thread hands it to its part's thread.
struct ReadBookGrade {
    std::size_t assessment = 0;  // position among the assessments read
    bool readable = false;
    ReadGrade grade;
};
using Batch = std::vector<ReadBookGrade>;
constexpr std::size_t BATCH_ROWS = 1024;
// Batches that may wait for each part's thread: enough to ride out an uneven part, few enough
// that a slow one holds the reading back early.
constexpr std::size_t WAITING_BATCHES = 3;

std::vector<BookAssessment> read_book_assessments(db::Connection& db) {
    std::vector<BookAssessment> assessments;
    {
        // Each is a few hundred bytes: growing the list would copy all of them several times.
        detail::PreparedStatement count(db, "SELECT count(*) FROM grades_assessment");
        if (count.step())
            assessments.reserve(static_cast<std::size_t>(count.statement().int64(0)));
    }
    detail::PreparedStatement statement(
        db,
        "SELECT a.id, a.class_group_id, a.category_id, a.weight, a.term, a.category_id, "
        "c.entry_type, a.max_points, a.point_step, a.threshold_1_percent, "
        "a.threshold_2_percent, a.threshold_3_percent, a.threshold_4_percent "
        "FROM grades_assessment a JOIN grades_gradecategory c ON c.id = a.category_id");
    while (statement.step()) {
        const db::Statement& row = statement.statement();
        BookAssessment& read = assessments.emplace_back(
            BookAssessment{row.int64(0), row.int64(1), row.int64(2), std::nullopt});
        try {
            RowReader assessment_row(statement, 3);
            read_assessment(assessment_row, read.assessment.emplace());
            read.assessment->assessment.id = read.id;
            read.assessment->assessment.class_group_id = read.class_group_id;
        } catch (const detail::UnreadableValue&) {
            read.assessment.reset();
        }
    }
    return assessments;
}

// Every class group wholly into one part, the parts of about equal numbers of results: the
// largest group first, each into the part with the fewest so far. A group's results are counted
// as its assessments times its class's students, which costs no pass over the results.
void assign_parts(db::Connection& db, std::vector<BookAssessment>& assessments,
                  std::size_t parts) {
    std::unordered_map<std::int64_t, std::size_t> count_of_group;
    for (const BookAssessment& assessment : assessments)
        ++count_of_group[assessment.class_group_id];
    std::unordered_map<std::int64_t, std::size_t> students_of_group;
    detail::PreparedStatement students(
        db,
        "SELECT cg.id, count(*) FROM grades_classgroup cg "
        "JOIN grades_student s ON s.school_class_id = cg.school_class_id GROUP BY cg.id");
    while (students.step()) {
        students_of_group[students.statement().int64(0)] =
            static_cast<std::size_t>(std::max<std::int64_t>(1, students.statement().int64(1)));
    }
    std::vector<std::pair<std::size_t, std::int64_t>> groups;
    for (const auto& [group, count] : count_of_group) {
        const auto found = students_of_group.find(group);
        groups.emplace_back(count * (found == students_of_group.end() ? 1 : found->second), group);
    }
    std::sort(groups.begin(), groups.end(), std::greater<>());
    std::vector<std::size_t> load(parts, 0);
    std::unordered_map<std::int64_t, std::size_t> part_of_group;
    for (const auto& [count, group] : groups) {
        const auto lightest = std::min_element(load.begin(), load.end());
        *lightest += count;
        part_of_group[group] = static_cast<std::size_t>(lightest - load.begin());
    }
    for (BookAssessment& assessment : assessments)
        assessment.part = part_of_group[assessment.class_group_id];
}

// Where each assessment id stands among the assessments read. Ids are handed out one after
// another, so a table from the smallest to the largest is small and spares a hash per result;
// ids spread far apart (a hand-edited file) take the hash.
class AssessmentPositions {
  public:
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

    explicit AssessmentPositions(const std::vector<BookAssessment>& assessments) {
        if (assessments.empty())
            return;
        const auto [low, high] = std::minmax_element(
            assessments.begin(), assessments.end(),
            [](const BookAssessment& a, const BookAssessment& b) { return a.id < b.id; });
        m_first = low->id;
        const std::uint64_t span =
            static_cast<std::uint64_t>(high->id) - static_cast<std::uint64_t>(low->id);
        m_dense = span < 4 * assessments.size() + 1024;
        if (m_dense)
            m_table.assign(span + 1, NONE);
        for (std::size_t i = 0; i < assessments.size(); ++i) {
            if (m_dense)
                m_table[static_cast<std::size_t>(assessments[i].id - m_first)] = i;
            else
                m_hashed.emplace(assessments[i].id, i);
        }
    }

    std::size_t of(std::int64_t id) const {
        if (m_dense) {
            const std::uint64_t offset =
                static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(m_first);
            return offset < m_table.size() ? m_table[offset] : NONE;
        }
        auto found = m_hashed.find(id);
        return found == m_hashed.end() ? NONE : found->second;
    }

  private:
    std::int64_t m_first = 0;
    bool m_dense = false;
    std::vector<std::size_t> m_table;
    std::unordered_map<std::int64_t, std::size_t> m_hashed;
};

// Result ids from `first` to `last`, both included.
struct IdRange {
    std::int64_t first = 0;
    std::int64_t last = -1;
};

// The stored results' ids in `count` ranges (or fewer) of about equal length.
std::vector<IdRange> split_result_ids(db::Connection& db, std::size_t count) {
    // Apart, each is one step down the table's tree; together they would read the whole table.
    detail::PreparedStatement statement(
        db, "SELECT (SELECT min(id) FROM grades_grade), (SELECT max(id) FROM grades_grade)");
    std::vector<IdRange> ranges;
    if (!statement.step() || statement.statement().is_null(0))
        return ranges;
    const std::int64_t first = statement.statement().int64(0);
    const std::int64_t last = statement.statement().int64(1);
    const std::uint64_t span = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
    const std::uint64_t length = span / count + 1;
    for (std::uint64_t start = 0; start <= span; start += length) {
        const std::uint64_t end = std::min(span, start + length - 1);
        ranges.push_back({static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + start),
                          static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + end)});
        if (end == span)
            break;
    }
    return ranges;
}

}  // namespace

void visit_book_standing_grades(db::Connection& db,
                                std::span<const std::unique_ptr<db::Connection>> readers,
                                std::size_t parts,
                                const std::function<void(std::size_t assessments)>& prepare,
                                const BookStandingVisitor& visit) {
    parts = std::max<std::size_t>(parts, 1);
    std::vector<BookAssessment> assessments = read_book_assessments(db);
    assign_parts(db, assessments, parts);
    const AssessmentPositions position(assessments);
    prepare(assessments.size());
    // Reading the rows is about as much work as everything done with them, so the rows are read
    // in batches and handed on; each part's thread makes the values and visits them.
    core::PartedWork<Batch> work(parts, WAITING_BATCHES, [&](std::size_t, Batch& batch) {
        Grade grade;
        for (ReadBookGrade& read : batch) {
            const BookAssessment& assessment = assessments[read.assessment];
            BookStandingGrade result{assessment.class_group_id, assessment.category_id,
                                     read.grade.student_id, nullptr, nullptr, read.assessment};
            if (read.readable) {
                make_grade(read.grade, grade);
                result.grade = &grade;
                result.assessment = &*assessment.assessment;
            }
            visit(result);
        }
    });
    // One range of ids on each connection, in the table's own order: no index to walk, no
    // sorting, and the ranges are about equal work.
    auto read_range = [&](db::Connection& connection, IdRange range) {
        std::vector<Batch> filling(parts);
        detail::PreparedStatement statement(
            connection,
            "SELECT g.student_id, g.value, g.points, g.participation_symbol, g.is_excused, "
            "g.assessment_id FROM grades_grade g WHERE g.id BETWEEN ?1 AND ?2");
        statement.bind(1, range.first);
        statement.bind(2, range.last);
        while (statement.step()) {
            const db::Statement& row = statement.statement();
            const std::size_t at = position.of(row.int64(5));
            if (at == AssessmentPositions::NONE)
                continue;
            const BookAssessment& assessment = assessments[at];
            Batch& batch = filling[assessment.part];
            if (batch.capacity() == 0) {
                batch = work.spare();
                batch.reserve(BATCH_ROWS);
            }
            ReadBookGrade& read = batch.emplace_back();
            read.assessment = at;
            if (!assessment.assessment) {
                read.grade.student_id = row.int64(0);
            } else {
                try {
                    RowReader grade_row(statement);
                    read_grade(grade_row, read.grade);
                    read.readable = true;
                } catch (const detail::UnreadableValue&) {
                    read.readable = false;
                }
            }
            if (batch.size() == BATCH_ROWS)
                work.add(assessment.part, std::exchange(batch, {}));
        }
        for (std::size_t part = 0; part < parts; ++part) {
            if (!filling[part].empty())
                work.add(part, std::move(filling[part]));
        }
    };
    const std::vector<IdRange> ranges = split_result_ids(db, readers.size() + 1);
    // Every batch that can be in use at once, made here: the heap of a thread keeps some of what
    // it held after the thread has ended.
    for (std::size_t i = 0; i < parts * (ranges.size() + WAITING_BATCHES + 1); ++i) {
        Batch batch;
        batch.reserve(BATCH_ROWS);
        work.give_spare(std::move(batch));
    }
    core::for_each_in_parallel(ranges.size(), ranges.size(), [&](std::size_t i) {
        read_range(i == 0 ? db : *readers[i - 1], ranges[i]);
    });
    work.finish();
}

}  // namespace pennrix::records
