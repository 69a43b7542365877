// The names of the archive formats: ours and the server edition's organisation export.
#pragma once

#include <string_view>

namespace pennrix::reports {

inline constexpr std::string_view PENNRIX_FORMAT = "pennrix-export-v1";
inline constexpr std::string_view ORGANIZATION_FORMAT = "kardolin-organization-export-v1";

}  // namespace pennrix::reports
