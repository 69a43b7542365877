// Showing the pages in the native window (a separate executable, so WebKit stays out of here).
#pragma once

#include <filesystem>
#include <string>

namespace pennrix::app {

enum class WindowOutcome {
    Closed,  // the user closed the window: the program ends
    GaveUp,  // no window component or no display: go on in browser mode
};

// Whether this installation has the window component (the "pennrix-window" executable).
bool window_available();

// Runs "pennrix-window" from the launcher's own folder and waits until it ends. Gives up silently
// when the window executable is missing or cannot open a window here.
WindowOutcome run_window(const std::string& address, const std::filesystem::path& storage_dir);

// Ends a running window (Ctrl+C while the window is open).
void close_window();

}  // namespace pennrix::app
