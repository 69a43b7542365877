// The standings of a subject kept for the next page that shows them: the larger pages compute
// the same rows on every view, and reading a subject's results is most of their time. An entry
// counts only for the write generation it was computed in, read before its reads began, so no
// page shows a standing from before a committed change.
#include "db/connection.h"

#include <mutex>
#include <tuple>

#include "db/write_generation.h"
#include "services/grading/standing.h"

namespace pennrix::services {

namespace {

using Rows = std::map<std::int64_t, StudentStandingRow>;

struct Key {
    std::string database;
    std::int64_t class_group_id = 0;
    int term = -1;
    std::vector<std::int64_t> students;
    // Per category the values the computation uses: id, weight, active.
    std::vector<std::tuple<std::int64_t, std::string, bool>> categories;

    auto operator<=>(const Key&) const = default;
};

struct Entry {
    std::uint64_t generation = 0;
    Rows rows;
};

// Student rows kept at most (a few kilobytes each): a class's subjects in its term views, or one
// large subject; beyond it the cache starts over, so that it never holds much of a book.
constexpr std::size_t MAX_ROWS = 800;

std::mutex g_mutex;
std::map<Key, Entry> g_entries;
std::size_t g_rows = 0;

Key key_of(db::Connection& db, std::span<const records::Student> students,
           const records::ClassGroup& class_group,
           std::span<const records::GradeCategory> categories, std::optional<records::Term> term) {
    Key key;
    key.database = db.location();
    key.class_group_id = class_group.id;
    key.term = term ? static_cast<int>(*term) : -1;
    for (const auto& student : students)
        key.students.push_back(student.id);
    for (const auto& category : categories)
        key.categories.emplace_back(category.id, category.weight.str(), category.is_active);
    return key;
}

}  // namespace

Rows build_student_standing_rows(db::Connection& db, std::span<const records::Student> students,
                                 const records::ClassGroup& class_group,
                                 std::span<const records::GradeCategory> categories,
                                 std::optional<records::Term> term_filter) {
    // Inside a transaction the reads may see changes not committed yet, or a snapshot older
    // than the generation: such rows are nobody else's. A server database may also be changed
    // by other clients, whose commits this process never counts.
    if (db.in_transaction() || db.engine() != db::Engine::sqlite)
        return compute_student_standing_rows(db, students, class_group, categories, term_filter);
    const std::uint64_t generation = db::write_generation();
    Key key = key_of(db, students, class_group, categories, term_filter);
    {
        std::lock_guard lock(g_mutex);
        auto found = g_entries.find(key);
        if (found != g_entries.end() && found->second.generation == generation)
            return found->second.rows;
    }
    Rows rows = compute_student_standing_rows(db, students, class_group, categories, term_filter);
    if (rows.size() > MAX_ROWS)
        return rows;
    std::lock_guard lock(g_mutex);
    std::erase_if(g_entries, [&](const auto& entry) {
        const bool stale = entry.second.generation < generation;
        if (stale)
            g_rows -= entry.second.rows.size();
        return stale;
    });
    if (g_rows + rows.size() > MAX_ROWS) {
        g_entries.clear();
        g_rows = 0;
    }
    Entry& entry = g_entries[std::move(key)];
    if (entry.generation <= generation) {
        g_rows = g_rows - entry.rows.size() + rows.size();
        entry = {generation, rows};
    }
    return rows;
}

}  // namespace pennrix::services
