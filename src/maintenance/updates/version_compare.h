// Comparing program version texts such as "0.3.10" and "v1.0".
#pragma once

#include <string_view>

#include "config/version.h"

namespace pennrix::maintenance {

// True when `remote` is a strictly greater version than `local`. Each "."-separated piece counts
// by its digits only ("0-beta2" is 2, "v1" is 1, a piece without digits is 0); when one sequence
// is the beginning of the other, the longer one is greater ("1.2.0" > "1.2").
bool is_newer(std::string_view remote, std::string_view local = config::APP_VERSION);

}  // namespace pennrix::maintenance
