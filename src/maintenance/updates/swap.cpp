/*
 * Replaces the installed bundle by handing the work to a shell script that outlives this process.
 * start_swap writes the script to disk, builds the argument list, then forks. The child detaches
 * into its own session, redirects its standard streams, drops the remaining descriptors and
 * becomes /bin/sh. The parent returns right after the fork and never learns how the script ends,
 * so the log is the place to look for its result.
 */
#include "maintenance/updates/swap.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

#ifdef __linux__
#include <linux/close_range.h>
#include <sys/syscall.h>
#endif

namespace pennrix::maintenance {

namespace fs = std::filesystem;

namespace {

// Closes every inherited descriptor above standard error: the new program must find the
// server's port free, and the script must not hold the old database open.
void close_inherited_descriptors() {
#ifdef __linux__
    // The system call closes the whole range at once and gives 0 on success; on any other result
    // the loop below does the same job one descriptor at a time.
    if (syscall(SYS_close_range, 3U, ~0U, 0U) == 0)
        return;
#endif
    // sysconf gives -1 when there is no fixed limit, and 1024 is then used. Closing a number that
    // is not open merely fails, which is harmless here.
    const long limit = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (limit > 0 ? limit : 1024); ++fd)
        close(static_cast<int>(fd));
}

}  // namespace

// The old keep-old folder is removed first, because mv would otherwise put the bundle inside it.
// If the second mv fails, the previous bundle moves back, so a program is started in either case.
// rmdir removes the staging folder only when it is empty.
std::string swap_script() {
    return R"SH(#!/bin/sh
# Replaces the Pennrix app bundle once the running program has ended, then starts the new one.
# Arguments: process id, installed bundle, new bundle, keep-old path, direct flag (1 or 0).
pid="$1"
app="$2"
new_app="$3"
old_app="$4"
direct="$5"

still_running() {
    kill -0 "$pid" 2>/dev/null || return 1
    # An ended process that its parent has not collected yet counts as ended.
    [ "$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)" != "Z" ]
}
while still_running; do
    sleep 0.3
done

rm -rf "$old_app"
if mv "$app" "$old_app"; then
    if mv "$new_app" "$app"; then
        echo "Update installiert: $app"
    else
        echo "Austausch fehlgeschlagen, alte Version wird wiederhergestellt"
        mv "$old_app" "$app"
    fi
fi
rmdir "$(dirname "$new_app")" 2>/dev/null

if [ "$direct" = "1" ] || [ "$(uname)" != "Darwin" ]; then
    "$app/Contents/MacOS/Pennrix" >/dev/null 2>&1 &
else
    open "$app"
fi
)SH";
}

void start_swap(const SwapCall& call) {
    {
        // The inner block closes the stream before the fork, so the shell reads a completely
        // written script.
        std::ofstream out(call.script, std::ios::binary | std::ios::trunc);
        out << swap_script();
        if (!out)
            throw std::system_error(errno, std::generic_category(), call.script.string());
    }
    // Everything the child needs is prepared before fork: afterwards only async-signal-safe calls.
    std::vector<std::string> arguments{"/bin/sh",
                                       call.script.string(),
                                       std::to_string(call.pid),
                                       call.app.string(),
                                       call.new_app.string(),
                                       call.keep_old.string(),
                                       call.direct ? "1" : "0"};
    // These pointers refer into the strings of `arguments`, which must stay unchanged until execv.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Converted here because allocating memory in the child could hang on a heap lock that another
    // thread held at the fork.
    const std::string log = call.log.string();

    const pid_t child = fork();
    if (child < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    if (child == 0) {
        setsid();
        const int null_input = open("/dev/null", O_RDONLY);
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (null_input >= 0)
            dup2(null_input, 0);
        if (output >= 0) {
            dup2(output, 1);
            dup2(output, 2);
        }
        // Comes after the dup2 calls, since it also closes the two descriptors opened above; their
        // copies on 0, 1 and 2 remain.
        close_inherited_descriptors();
        execv("/bin/sh", argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
}

}  // namespace pennrix::maintenance
