#include "grade_book_generator.h"

#include "db/connection.h"

#include <string>

#include "db/migrations.h"

namespace pennrix::bench {

namespace {

// Name, weight and entry type. The type strings steer which result column is filled further down,
// so they must match the comparisons there.
constexpr const char* CATEGORIES[][3] = {{"Schularbeit", "3", "points"},
                                         {"Test", "2", "points"},
                                         {"Mitarbeit", "1", "participation"},
                                         {"Hausübung", "1", "note"}};
// Indexed by a remainder of 5, so it needs exactly five entries.
constexpr const char* SYMBOLS[] = {"+", "+~", "~", "~-", "-"};

class Writer {
  public:
    explicit Writer(db::Connection& db)
        : m_db(db),
          m_class(db.prepare(
              "INSERT INTO grades_schoolclass (school_year_id, name, notes) VALUES (1, ?, '')"
              " RETURNING id")),
          m_group(db.prepare(
              "INSERT INTO grades_classgroup (school_class_id, school_year_id, name, subject, "
              "active_term, notes) VALUES (?, 1, ?, ?, 1, '')"
              " RETURNING id")),
          m_student(db.prepare(
              "INSERT INTO grades_student (first_name, last_name, external_id, email, photo, "
              "notes, is_active, school_class_id) VALUES (?, ?, '', '', '', '', 1, ?)"
              " RETURNING id")),
          m_category(db.prepare(
              "INSERT INTO grades_gradecategory (class_group_id, name, weight, entry_type, "
              "grade_scale_template_id, is_active) VALUES (?, ?, ?, ?, NULL, 1)"
              " RETURNING id")),
          m_assessment(
              db.prepare("INSERT INTO grades_assessment (class_group_id, title, category_id, date, "
                         "term, weight, max_points, point_step, threshold_1_percent, "
                         "threshold_2_percent, threshold_3_percent, threshold_4_percent, notes) "
                         "VALUES (?, ?, ?, ?, ?, 1, ?, 1, 90, 80, 65, 50, '')"
                         " RETURNING id")),
          m_grade(db.prepare(
              "INSERT INTO grades_grade (student_id, assessment_id, value, points, "
              "participation_symbol, comment, is_excused, created_at, updated_at) "
              "VALUES (?, ?, ?, ?, ?, '', 0, '2026-01-10 08:00:00', '2026-01-10 08:00:00')")) {}

    std::int64_t add_class(const std::string& name) { return run(m_class, name); }
    std::int64_t add_group(std::int64_t class_id, const std::string& name,
                           const std::string& subject) {
        return run(m_group, class_id, name, subject);
    }
    // Returns the ids in the order of insertion. Last names count from 1000, so they have equal
    // length and sort as text in the same order as by number.
    std::vector<std::int64_t> add_students(std::int64_t class_id, int count) {
        std::vector<std::int64_t> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(run(m_student, "Vorname" + std::to_string(i),
                              "Nachname" + std::to_string(1000 + i), class_id));
        return ids;
    }

    // Four categories; `assessments` spread over them and both terms, every student graded.
    std::int64_t add_subject_work(std::int64_t group_id, const std::vector<std::int64_t>& students,
                                  int assessments, std::int64_t& results) {
        std::int64_t categories[4];
        for (int c = 0; c < 4; ++c)
            categories[c] =
                run(m_category, group_id, CATEGORIES[c][0], CATEGORIES[c][1], CATEGORIES[c][2]);
        std::int64_t last = 0;
        for (int a = 0; a < assessments; ++a) {
            int c = a % 4;
            std::string type = CATEGORIES[c][2];
            std::string date =
                "2025-" + std::string(a % 2 ? "11-" : "03-") + std::to_string(10 + a % 18);
            int term = a % 2 ? 1 : 2;
            last = run_assessment(group_id, "Leistung " + std::to_string(a + 1), categories[c],
                                  date, term, type == "points");
            for (std::size_t s = 0; s < students.size(); ++s) {
                int pick = static_cast<int>((s * 7 + a * 3) % 5);
                bind(*m_grade, 1, students[s]);
                bind(*m_grade, 2, last);
                if (type == "note")
                    bind(*m_grade, 3, pick + 1);
                else
                    m_grade->bind_null(3);
                if (type == "points")
                    bind(*m_grade, 4, (s * 13 + a * 5) % 21);
                else
                    m_grade->bind_null(4);
                bind(*m_grade, 5, type == "participation" ? SYMBOLS[pick] : "");
                m_grade->exec();
                m_grade->reset();
                ++results;
            }
        }
        return last;
    }

  private:
    template <class... Values>
    std::int64_t run(std::unique_ptr<db::Statement>& statement, const Values&... values) {
        int index = 0;
        (bind(*statement, ++index, values), ...);
        const std::int64_t id = statement->step() ? statement->int64(0) : 0;
        statement->reset();
        return id;
    }
    static void bind(db::Statement& statement, int index, const std::string& text) {
        statement.bind(index, std::string_view(text));
    }
    static void bind(db::Statement& statement, int index, const char* text) {
        statement.bind(index, std::string_view(text));
    }
    template <class Number>
    static void bind(db::Statement& statement, int index, Number number) {
        statement.bind(index, static_cast<std::int64_t>(number));
    }

    std::int64_t run_assessment(std::int64_t group_id, const std::string& title,
                                std::int64_t category_id, const std::string& date, int term,
                                bool points) {
        bind(*m_assessment, 1, group_id);
        bind(*m_assessment, 2, title);
        bind(*m_assessment, 3, category_id);
        bind(*m_assessment, 4, date);
        bind(*m_assessment, 5, term);
        if (points)
            bind(*m_assessment, 6, 20);
        else
            m_assessment->bind_null(6);
        const std::int64_t id = m_assessment->step() ? m_assessment->int64(0) : 0;
        m_assessment->reset();
        return id;
    }

    db::Connection& m_db;
    std::unique_ptr<db::Statement> m_class, m_group, m_student, m_category, m_assessment, m_grade;
};

// Tens of thousands of result changes spread over the results of every class, and record
// changes of assessments and students with some deletions, over three weeks.
void add_history(db::Connection& db, std::int64_t first_grade, std::int64_t grade_count,
                 int audit_entries, int change_entries) {
    auto change = db.prepare(
        "INSERT INTO grades_changelog (changed_at, object_type, object_id, "
        "object_label, context, field_label, old_value, new_value) VALUES "
        "(?, ?, ?, ?, '2025/26 · 1A · Fach 1', ?, 'Alt', 'Neu')");
    auto audit = db.prepare(
        "INSERT INTO grades_gradeauditlog (grade_id, changed_at, old_value, new_value, "
        "old_points, new_points, old_participation_symbol, new_participation_symbol, "
        "old_is_excused, new_is_excused, old_comment, new_comment) VALUES "
        "(?, ?, 2, 1, NULL, NULL, '', '', 0, 0, '', 'gut')");
    auto when = [](int i) {
        return "2026-01-" + std::to_string(10 + i % 18) +
               " 09:" + std::to_string(10 + i / 18 % 50) + ":" + std::to_string(10 + i / 900 % 50);
    };
    for (int i = 0; i < change_entries; ++i) {
        bool student = i % 3 == 0;
        change->bind(1, when(i));
        change->bind(2, std::string_view(student ? "student" : "assessment"));
        change->bind(3, std::int64_t{1 + i % 300});
        change->bind(4, student ? "Schüler " + std::to_string(1 + i % 300)
                                : "Leistung " + std::to_string(1 + i % 300));
        change->bind(5,
                     std::string_view(i % 50 == 0 ? "Gelöscht" : (student ? "Notizen" : "Titel")));
        change->exec();
        change->reset();
    }
    for (int i = 0; i < audit_entries; ++i) {
        audit->bind(1, first_grade + (std::int64_t{i} * 7) % grade_count);
        audit->bind(2, when(i));
        audit->exec();
        audit->reset();
    }
}

}  // namespace

GeneratedBook generate_grade_book(const std::filesystem::path& database_path, BookSize size) {
    auto db = db::open_database(database_path);
    if (size.migrate)
        db::migrate(*db);
    GeneratedBook book;
    db::Transaction transaction(*db);
    db->exec(
        "INSERT INTO grades_schoolyear (id, name, starts_on, ends_on, is_active) VALUES "
        "(1, '2025/26', '2025-09-01', '2026-07-03', 1)");
    Writer writer(*db);
    for (int k = 0; k < size.classes; ++k) {
        std::string name =
            std::to_string(1 + k / 4) + std::string(1, static_cast<char>('A' + k % 4));
        auto class_id = writer.add_class(name);
        auto students = writer.add_students(class_id, 30);
        for (int f = 0; f < 12; ++f) {
            auto group_id = writer.add_group(class_id, name, "Fach " + std::to_string(f + 1));
            auto assessment = writer.add_subject_work(group_id, students, 40, book.result_count);
            if (k == 0 && f == 0) {
                book.school_class_id = class_id;
                book.class_group_id = group_id;
                book.assessment_id = assessment;
                book.student_id = students.front();
            }
        }
    }
    if (size.big_class) {
        book.big_class_id = writer.add_class("9Z");
        auto students = writer.add_students(book.big_class_id, 200);
        book.big_group_id = writer.add_group(book.big_class_id, "9Z", "Mathematik");
        book.big_assessment_id =
            writer.add_subject_work(book.big_group_id, students, 400, book.result_count);
    }
    // The history grows with the book: 40,000 result changes and 10,000 record changes for 10
    // classes, on the results of the classes.
    add_history(*db, 1, std::int64_t{size.classes} * 30 * 12 * 40, 4000 * size.classes,
                1000 * size.classes);
    transaction.commit();
    return book;
}

}  // namespace pennrix::bench
