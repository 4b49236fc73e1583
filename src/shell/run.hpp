#pragma once
// Start-up: from the process entry to the running event loop of the window.
#include <functional>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace vellacorde::shell {

// Only for test programs built from the same shell: called once the page has started
// loading in the window. The product passes none.
struct RunHooks {
  std::function<void(GtkWindow *, WebKitWebView *)> on_page_loading;
};

// Installs the logger, builds the application context, opens the window, runs the setup
// step and serves the page until the window is closed. Returns when the event loop has
// ended; every start-up failure ends the process with status 101.
void run(const RunHooks &hooks = {});

} // namespace vellacorde::shell
