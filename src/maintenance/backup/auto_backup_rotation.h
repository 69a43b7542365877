// Which automatic backup archives a place keeps: the newest of each of the last 7 days and of
// each of the last 8 weeks that have one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pennrix::maintenance {

inline constexpr std::string_view AUTO_BACKUP_PREFIX = "Pennrix-Autosicherung-";
inline constexpr int KEPT_DAYS = 7;
inline constexpr int KEPT_WEEKS = 8;

// "Pennrix-Autosicherung-<time stamp>.zip" for a moment (local time).
std::string auto_backup_name(std::int64_t unix_seconds);
// True for names of exactly that form; only those are ever rotated away.
bool is_auto_backup_name(std::string_view name);

// The names among `names` that rotation removes; names of another form are never among them,
// and the newest automatic archive always stays.
std::vector<std::string> archives_to_remove(std::vector<std::string> names);

}  // namespace pennrix::maintenance
