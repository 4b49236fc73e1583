#pragma once
// Start-up: from the process entry to the running event loop of the window.
#include <functional>

#include "shell/bridge.hpp"

namespace vellacorde::shell {

// Only for test programs built from the same shell; the product passes none.
struct RunHooks {
  // Called with the web context before the view is created (e.g. to allow automation).
  std::function<void(WebKitWebContext *)> on_web_context;
  // The view is created as one that a WebDriver session may take over.
  bool controlled_by_automation = false;
  // Leaves WebKit's inspector-server variables in the environment: WebKitWebDriver reaches the
  // automation program's window through the one it sets. The product clears them.
  bool keep_inspector_server = false;
  // Calls the bridge offers beside the product's (see BridgeHooks).
  BridgeHooks bridge;
  // Called once the page has started loading in the window.
  std::function<void(GtkWindow *, WebKitWebView *)> on_page_loading;
};

// Installs the logger, builds the application context, opens the window, runs the setup
// step and serves the page until the window is closed. Returns when the event loop has
// ended; every start-up failure ends the process with status 101.
void run(const RunHooks &hooks = {});

} // namespace vellacorde::shell
