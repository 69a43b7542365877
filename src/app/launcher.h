// run_local: the desktop launcher that prepares the data and serves the pages.
#pragma once

namespace pennrix::app {

// The whole start-up sequence; gives the process's exit status (0 after a normal end, 1 when the
// start is refused).
int run_local();

}  // namespace pennrix::app
