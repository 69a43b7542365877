// The swap script that replaces the installed app bundle after the program has ended.
#pragma once

#include <filesystem>
#include <string>

namespace pennrix::maintenance {

struct SwapCall {
    int pid = 0;                     // the process whose end the script waits for
    std::filesystem::path script;    // "updates/swap.sh", rewritten every time
    std::filesystem::path log;       // "updates/update.log", appended
    std::filesystem::path app;       // the installed bundle
    std::filesystem::path new_app;   // the unpacked new bundle in its staging folder
    std::filesystem::path keep_old;  // where the previous bundle is kept
    bool direct = false;             // start the executable itself (keeps the environment)
};

// The script's text. It takes everything it works on as its five arguments: process id,
// installed bundle, new bundle, keep-old path, direct flag.
std::string swap_script();

// Writes the script and starts it with /bin/sh in a new session (so it outlives this process),
// its output appended to the log. Paths go to it as separate arguments, never through shell
// text. Throws std::system_error when it cannot be started.
void start_swap(const SwapCall& call);

}  // namespace pennrix::maintenance
