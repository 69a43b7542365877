#include "records/grade_repository.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include "core/made_ahead.h"
#include "records/detail/cascade.h"
#include "records/detail/insert_or_find.h"
#include "records/detail/lookup.h"
#include "records/detail/record_members.h"
#include "records/detail/record_queries.h"
#include "records/detail/stored_values.h"

namespace pennrix::records {

using detail::RowReader;

namespace {

const std::string SELECT = detail::select_from<Grade>("g") +
                           "LEFT JOIN grades_student s ON s.id = g.student_id "
                           "LEFT JOIN grades_assessment a ON a.id = g.assessment_id ";
const std::string ORDER = " ORDER BY s.last_name, s.first_name, a.date, g.id";

// Every column of SELECT up to the two time stamps, which the record's members (record_members.h)
// put last; the book order reads its results this way.
Grade read_grade_without_times(RowReader& row) {
    Grade grade;
    grade.id = row.int64();
    grade.student_id = row.int64();
    grade.assessment_id = row.int64();
    grade.value = row.optional_decimal(GRADE_VALUE_PLACES);
    grade.points = row.optional_decimal(POINTS_PLACES);
    grade.participation_symbol = row.text();
    grade.comment = row.text();
    grade.is_excused = row.boolean();
    return grade;
}

detail::RecordQueries<Grade> queries(db::Connection& db) {
    return {db, SELECT, ORDER, "g.id", detail::read_record<Grade>};
}

}  // namespace

std::optional<Grade> GradeRepository::find(std::int64_t id) {
    return queries(m_db).find(id);
}

Grade GradeRepository::get(std::int64_t id) {
    return queries(m_db).get(id);
}

std::vector<Grade> GradeRepository::list() {
    return queries(m_db).list();
}

namespace {

const std::string BOOK_JOINS =
    "LEFT JOIN grades_classgroup cg ON cg.id = a.class_group_id "
    "LEFT JOIN grades_schoolyear y ON y.id = cg.school_year_id ";
// A missing subject or year sorts like the empty record the report tables show for it.
const std::string BOOK_ORDER =
    "ORDER BY COALESCE(y.starts_on, '1970-01-01'), COALESCE(cg.name, ''), "
    "COALESCE(s.last_name, ''), COALESCE(s.first_name, ''), a.date, g.id";

// Ranks in the orders of the book order's text keys, so that results sort on whole numbers:
// sorting all results on their texts took SQLite most of the grade list's time.
struct BookOrder {
    // Subjects by (year start, class name); the subjects of one bucket share that pair.
    std::vector<std::vector<std::int64_t>> buckets;
    std::unordered_map<std::int64_t, std::size_t> student_rank;  // by (last name, first name)
    std::size_t rank_count = 0;                                  // ranks are 0 .. rank_count - 1
};

BookOrder book_order(db::Connection& db) {
    BookOrder order;
    struct Subject {
        std::int64_t id;
        std::string starts_on, name;
    };
    // A subject without its year sorts like the empty year of the report tables.
    auto subjects = detail::query_rows(
        db,
        "SELECT cg.id, COALESCE(y.starts_on, '1970-01-01'), cg.name FROM grades_classgroup cg "
        "LEFT JOIN grades_schoolyear y ON y.id = cg.school_year_id",
        [](RowReader& row) {
            return Subject{row.int64(), row.text(), row.text()};
        });
    std::stable_sort(subjects.begin(), subjects.end(), [](const Subject& a, const Subject& b) {
        return std::tie(a.starts_on, a.name) < std::tie(b.starts_on, b.name);
    });
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        if (i == 0 || std::tie(subjects[i].starts_on, subjects[i].name) !=
                          std::tie(subjects[i - 1].starts_on, subjects[i - 1].name))
            order.buckets.emplace_back();
        order.buckets.back().push_back(subjects[i].id);
    }
    struct Name {
        std::int64_t id;
        std::string last, first;
    };
    auto names = detail::query_rows(db, "SELECT id, last_name, first_name FROM grades_student",
                                    [](RowReader& row) {
                                        return Name{row.int64(), row.text(), row.text()};
                                    });
    names.push_back({0, "", ""});  // where a result of a missing student sorts
    std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) {
        return std::tie(a.last, a.first) < std::tie(b.last, b.first);
    });
    std::size_t rank = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0 && std::tie(names[i].last, names[i].first) !=
                         std::tie(names[i - 1].last, names[i - 1].first))
            ++rank;
        order.student_rank[names[i].id] = rank;
    }
    order.rank_count = rank + 1;
    return order;
}

// The number of results of the subjects.
std::int64_t count_of(db::Connection& db, const std::vector<std::int64_t>& subjects) {
    std::int64_t count = 0;
    for (std::int64_t subject : subjects) {
        count += detail::query_int64(db,
                                     "SELECT COUNT(*) FROM grades_grade g JOIN grades_assessment a "
                                     "ON a.id = g.assessment_id WHERE a.class_group_id = ?",
                                     subject);
    }
    return count;
}

// Where a result goes among its student's results. Only these small keys are sorted: moving
// whole results (texts and decimals) around in the sort took more time than reading them.
struct Placed {
    std::int64_t date;
    std::int64_t id;
    std::size_t index;  // of the result as read
};

// The results as read (with their students' ranks, all below rank_starts.size() - 1) into
// `placed` by student rank, each student's by date and id. A counting pass orders the ranks,
// which are few and dense, and only each student's few hundred results are sorted: much cheaper
// than one sort of a whole class on three keys.
void place_by_rank(const std::vector<Placed>& read_order, const std::vector<std::size_t>& ranks,
                   std::vector<std::size_t>& rank_starts, std::vector<Placed>& placed) {
    std::fill(rank_starts.begin(), rank_starts.end(), 0);
    for (std::size_t rank : ranks)
        ++rank_starts[rank + 1];
    for (std::size_t rank = 1; rank < rank_starts.size(); ++rank)
        rank_starts[rank] += rank_starts[rank - 1];
    placed.resize(read_order.size());
    std::vector<std::size_t> next(rank_starts.begin(), rank_starts.end() - 1);
    for (std::size_t i = 0; i < read_order.size(); ++i)
        placed[next[ranks[i]]++] = read_order[i];
    for (std::size_t rank = 0; rank + 1 < rank_starts.size(); ++rank) {
        std::sort(placed.begin() + static_cast<std::ptrdiff_t>(rank_starts[rank]),
                  placed.begin() + static_cast<std::ptrdiff_t>(rank_starts[rank + 1]),
                  [](const Placed& a, const Placed& b) {
                      return std::tie(a.date, a.id) < std::tie(b.date, b.id);
                  });
    }
}

// The results of one bucket (a class's subjects), read and put in book order.
struct BookBucket {
    std::vector<Grade> grades;
    std::vector<Placed> read_order;
    std::vector<std::size_t> ranks;  // each result's student rank, as read
    std::vector<Placed> placed;
    std::vector<std::size_t> rank_starts;  // room for place_by_rank

    // Emptied, with room for `count` results.
    void prepare(std::size_t count, std::size_t rank_count) {
        grades.clear();
        read_order.clear();
        ranks.clear();
        placed.clear();
        grades.reserve(count);
        read_order.reserve(count);
        ranks.reserve(count);
        placed.reserve(count);
        rank_starts.resize(rank_count + 1);
    }

    void read(db::Connection& db, const BookOrder& order,
              const std::vector<std::int64_t>& subjects) {
        // The columns of SELECT without the two time stamps, which the book order's readers do
        // not show, and the assessment's date after them.
        static const std::string OF_SUBJECT = [] {
            std::string sql = SELECT;
            sql.replace(sql.find(", g.created_at, g.updated_at FROM grades_grade g"),
                        std::string_view(", g.created_at, g.updated_at").size(), ", a.date");
            return sql + "WHERE a.class_group_id = ?";
        }();
        for (std::int64_t subject : subjects) {
            detail::for_each_row(
                db, OF_SUBJECT,
                [](RowReader& row) {
                    Grade grade = read_grade_without_times(row);
                    const core::Date date = row.date();
                    return std::pair(std::move(grade), date);
                },
                [&](std::pair<Grade, core::Date>&& read) {
                    auto rank = order.student_rank.find(read.first.student_id);
                    const core::Date& date = read.second;
                    ranks.push_back(rank == order.student_rank.end() ? order.student_rank.at(0)
                                                                     : rank->second);
                    read_order.push_back(
                        {(std::int64_t{date.year} * 13 + date.month) * 32 + date.day, read.first.id,
                         grades.size()});
                    grades.push_back(std::move(read.first));
                    return true;
                },
                subject);
        }
        place_by_rank(read_order, ranks, rank_starts, placed);
    }
};

}  // namespace

void GradeRepository::for_each_in_book_order(
    const std::function<bool(const Grade&)>& visit,
    std::span<const std::unique_ptr<db::Connection>> readers) {
    const BookOrder order = book_order(m_db);
    // The room each bucket needs, counted and made on this thread (with readers, while they read
    // the buckets before): the heap of this thread gives back what it held, that of the reading
    // thread would keep some of it.
    auto prepare = [&](std::size_t bucket, BookBucket& piece) {
        piece.prepare(static_cast<std::size_t>(count_of(m_db, order.buckets[bucket])),
                      order.rank_count);
    };
    auto visit_bucket = [&](const BookBucket& piece) {
        for (const Placed& place : piece.placed) {
            if (!visit(piece.grades[place.index]))
                return false;
        }
        return true;
    };
    if (readers.empty()) {
        // One bucket at a time in memory. Its room is kept for the next one: given back and
        // taken anew, it cost a page fault for every 4 KB of every class.
        BookBucket piece;
        for (std::size_t bucket = 0; bucket < order.buckets.size(); ++bucket) {
            prepare(bucket, piece);
            piece.read(m_db, order, order.buckets[bucket]);
            if (!visit_bucket(piece))
                return;
        }
        return;
    }
    core::MadeAhead<BookBucket> pieces(
        order.buckets.size(), readers.size(), prepare,
        [&](std::size_t bucket, std::size_t worker, BookBucket& piece) {
            piece.read(*readers[worker], order, order.buckets[bucket]);
        });
    for (std::size_t bucket = 0; bucket < order.buckets.size(); ++bucket) {
        if (!visit_bucket(pieces.next()))
            return;
    }
}

void GradeRepository::for_each_in_book_order(const BookSlice& slice,
                                             const std::function<bool(const Grade&)>& visit) {
    // The assessments first, so that the results come through their index instead of a scan of
    // the whole book.
    static const std::string sql =
        SELECT + BOOK_JOINS +
        "WHERE g.assessment_id IN (SELECT pa.id FROM grades_assessment pa "
        "JOIN grades_classgroup pg ON pg.id = pa.class_group_id "
        "WHERE (CAST(?1 AS bigint) IS NULL OR pg.school_year_id = ?1) "
        "AND (CAST(?2 AS bigint) IS NULL OR pg.school_class_id = ?2) "
        "AND (CAST(?3 AS text) IS NULL OR pg.subject = ?3) "
        "AND (CAST(?4 AS integer) IS NULL OR pa.term = ?4)) " +
        BOOK_ORDER;
    detail::for_each_row(m_db, sql, detail::read_record<Grade>, visit, slice.school_year_id,
                         slice.school_class_id, slice.subject, slice.term);
}

std::vector<Grade> GradeRepository::list_by_assessment(std::int64_t assessment_id) {
    return queries(m_db).list_where("g.assessment_id = ?", assessment_id);
}

std::vector<Grade> GradeRepository::list_by_student(std::int64_t student_id) {
    return queries(m_db).list_where("g.student_id = ?", student_id);
}

std::unordered_map<std::int64_t, GradeLinks> GradeRepository::list_links() {
    auto rows = detail::query_rows(m_db, "SELECT id, student_id, assessment_id FROM grades_grade",
                                   [](RowReader& row) {
                                       // The locals fix the order of the reads. As arguments of
                                       // one call they could be evaluated in any order and the ids
                                       // would change places.
                                       std::int64_t id = row.int64();
                                       std::int64_t student_id = row.int64();
                                       return std::pair(id, GradeLinks{student_id, row.int64()});
                                   });
    return {rows.begin(), rows.end()};
}

std::optional<Grade> GradeRepository::find_for(std::int64_t student_id,
                                               std::int64_t assessment_id) {
    return queries(m_db).find_where("g.student_id = ? AND g.assessment_id = ?", student_id,
                                    assessment_id);
}

FoundOrCreated<Grade> GradeRepository::find_or_create(std::int64_t student_id,
                                                      std::int64_t assessment_id) {
    core::Timestamp now = core::Timestamp::now();
    return detail::insert_or_find<Grade>(
        m_db,
        "INSERT INTO grades_grade (value, points, participation_symbol, comment, is_excused, "
        "created_at, updated_at, assessment_id, student_id) "
        "VALUES (NULL, NULL, '', '', FALSE, ?, ?, ?, ?) "
        "ON CONFLICT (student_id, assessment_id) DO NOTHING",
        [&] { return find_for(student_id, assessment_id); }, now, now, assessment_id, student_id);
}

void GradeRepository::save(Grade& grade) {
    if (grade.id == 0)
        return insert(grade);
    grade.updated_at = core::Timestamp::now();
    detail::update_record(m_db, grade);
}

void GradeRepository::insert(Grade& grade) {
    grade.created_at = grade.updated_at = core::Timestamp::now();
    detail::insert_record(m_db, grade);
}

void GradeRepository::remove(std::int64_t id) {
    detail::remove_record(m_db, "grades_grade", Grade::info().label, id,
                          detail::cascade_delete_grade);
}

}  // namespace pennrix::records
