/*
 * Finds the program's resources, starting from the running executable, and the user's data folder,
 * from the environment or the platform's usual place. Looking up the program folder changes
 * nothing on disk, while asking for the data folder also creates it.
 */
#include "config/data_dir.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <system_error>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

#include "config/environment.h"
#include "config/settings.h"

namespace pennrix::config {

namespace fs = std::filesystem;

fs::path executable_dir() {
#ifdef __APPLE__
    std::array<char, 4096> buffer{};
    std::uint32_t size = buffer.size();
    // Non-zero means the path does not fit into the buffer; the result is then empty.
    if (_NSGetExecutablePath(buffer.data(), &size) != 0)
        return {};
    return fs::path(buffer.data()).parent_path();
#else
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : exe.parent_path();
#endif
}

namespace {

fs::path home_dir() {
    auto home = env_value("HOME");
    return home && !home->empty() ? fs::path(*home) : fs::current_path();
}

fs::path base_data_dir() {
#if defined(__APPLE__)
    return home_dir() / "Library" / "Application Support";
#elif defined(_WIN32)
    auto appdata = env_value("APPDATA");
    return appdata && !appdata->empty() ? fs::path(*appdata) : home_dir();
#else
    // Without XDG_DATA_HOME and with HOME=/home/a this gives /home/a/.local/share.
    auto xdg = env_value("XDG_DATA_HOME");
    return xdg && !xdg->empty() ? fs::path(*xdg) : home_dir() / ".local" / "share";
#endif
}

}  // namespace

fs::path program_dir() {
    const fs::path exe_dir = executable_dir();
    if (!exe_dir.empty()) {
        // An application bundle keeps its resources beside the executable's folder; an installed
        // program keeps them in share/pennrix.
        for (const fs::path& candidate :
             {exe_dir / ".." / "Resources", exe_dir / ".." / "share" / "pennrix", exe_dir}) {
            std::error_code error;
            // The first candidate with this folder wins. The error_code form makes an unreadable
            // candidate count as no match instead of throwing.
            if (fs::is_directory(candidate / "templates" / "grades", error)) {
                // Resolves the "..", so /opt/bin/../share/pennrix becomes /opt/share/pennrix.
                return fs::weakly_canonical(candidate, error);
            }
        }
    }
    return fs::path(PENNRIX_SOURCE_DIR);
}

fs::path local_data_dir() {
    // A configured folder is used as it is, without "Pennrix" appended, and made absolute against
    // the current directory. An empty value counts as unset.
    auto configured = env_value("PENNRIX_DATA_DIR");
    fs::path folder = configured && !configured->empty() ? fs::absolute(*configured)
                                                         : base_data_dir() / "Pennrix";
    // Throws filesystem_error with the system's reason when the folder cannot be made.
    fs::create_directories(folder / "media");
    return folder;
}

}  // namespace pennrix::config
