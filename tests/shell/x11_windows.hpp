#pragma once
// What the window tests need of the X server directly: finding a top-level window by its title
// and asking it to close, as a window manager's close button would.
#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace vellacorde::shell_test {

// Waits up to `limit` for a window titled `title` on $DISPLAY and sends it WM_DELETE_WINDOW.
// False when no such window appeared.
bool close_window_titled(const std::string &title, std::chrono::milliseconds limit);

// The text of `property` on the shown window titled `title`, empty when it has none.
std::string window_text_property(const std::string &title, const std::string &property);

// The startup notification messages (_NET_STARTUP_INFO) broadcast on the root window of
// $DISPLAY from its creation on, as a launcher's feedback watches them.
struct StartupMessages {
  void *display = nullptr;
  std::map<unsigned long, std::string> partial; // by sending window
  std::vector<std::string> complete;
  StartupMessages();
  ~StartupMessages();
  StartupMessages(const StartupMessages &) = delete;
  StartupMessages &operator=(const StartupMessages &) = delete;
  // Waits up to `limit` for a message equal to `message`.
  bool wait_for(const std::string &message, std::chrono::milliseconds limit);
};

} // namespace vellacorde::shell_test
