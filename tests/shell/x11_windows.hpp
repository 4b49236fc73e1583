#pragma once
// What the window tests need of the X server directly: finding a top-level window by its title
// and asking it to close, as a window manager's close button would.
#include <chrono>
#include <string>

namespace vellacorde::shell_test {

// Waits up to `limit` for a window titled `title` on $DISPLAY and sends it WM_DELETE_WINDOW.
// False when no such window appeared.
bool close_window_titled(const std::string &title, std::chrono::milliseconds limit);

} // namespace vellacorde::shell_test
