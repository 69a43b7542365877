// The frame's quiet notice when the newest backup outside the data folder is getting old.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pennrix::db {
class Connection;
}
namespace pennrix::maintenance {

struct AutoBackupState;

inline constexpr std::int64_t REMINDER_AFTER_DAYS = 7;
inline constexpr std::int64_t REMINDER_AFTER_RESULT_CHANGES = 200;

// Result changes (grade audit entries) newer than the mark.
std::int64_t result_changes_since(db::Connection& db, std::int64_t mark);

// "Letzte Sicherung außerhalb dieses Computers: vor 9 Tagen" once that backup is more than 7 days
// or more than 200 result changes old; a notice of its own when there never was one and the book
// holds data; otherwise none.
std::optional<std::string> backup_reminder_text(const AutoBackupState& state,
                                                std::int64_t result_changes, bool book_empty,
                                                std::int64_t now);

}  // namespace pennrix::maintenance
