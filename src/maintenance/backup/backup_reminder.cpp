#include "maintenance/backup/backup_reminder.h"

#include "db/connection.h"

#include "maintenance/backup/auto_backup.h"

namespace pennrix::maintenance {

namespace {

constexpr std::int64_t SECONDS_PER_DAY = std::int64_t{24} * 60 * 60;

std::string age_text(std::int64_t days) {
    if (days <= 0)
        return "heute";
    if (days == 1)
        return "vor 1 Tag";
    return "vor " + std::to_string(days) + " Tagen";
}

}  // namespace

std::int64_t result_changes_since(db::Connection& db, std::int64_t mark) {
    auto query = db.prepare("SELECT count(*) FROM grades_gradeauditlog WHERE id > ?");
    query->bind(1, static_cast<int64_t>(mark));
    query->step();
    return query->int64(0);
}

std::optional<std::string> backup_reminder_text(const AutoBackupState& state,
                                                std::int64_t result_changes, bool book_empty,
                                                std::int64_t now) {
    if (!state.outside_at) {
        if (book_empty)
            return std::nullopt;
        return "Noch keine Sicherung außerhalb dieses Computers";
    }
    const std::int64_t age = now - *state.outside_at;
    if (age <= REMINDER_AFTER_DAYS * SECONDS_PER_DAY &&
        result_changes <= REMINDER_AFTER_RESULT_CHANGES)
        return std::nullopt;
    return "Letzte Sicherung außerhalb dieses Computers: " + age_text(age / SECONDS_PER_DAY);
}

}  // namespace pennrix::maintenance
