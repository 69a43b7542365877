// The wording of the Frühwarnung letters: a German default, and the teacher's last wording kept
// in a file of the data folder so that the next letters start from it.
#pragma once

#include <string>

#include "config/settings.h"

namespace pennrix::pages {

// The default the teacher starts from before any letter was issued.
extern const std::string DEFAULT_EARLY_WARNING_WORDING;

// The last wording used, or the default when none was kept (or the file cannot be read).
std::string load_early_warning_wording(const config::Settings& settings);

// Keeps the wording for the next letters (written whole; a reader sees the old or the new text).
// Not in demo mode, where visitors share the data folder. Throws on a failed write.
void keep_early_warning_wording(const config::Settings& settings, const std::string& wording);

}  // namespace pennrix::pages
