#pragma once
// The window "main" and the web view that shows the embedded interface in it.
#include <filesystem>
#include <functional>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/bridge.hpp"
#include "shell/context.hpp"

namespace vellacorde::shell {

// Creates and shows the window from the configuration; closing it ends the event loop.
GtkWindow *create_main_window(const AppContext &context);

// How the view is made; the product uses the defaults.
struct WebViewOptions {
  // Called with the view's web context before the view exists.
  std::function<void(WebKitWebContext *)> on_web_context;
  bool controlled_by_automation = false;
};

// Puts the web view into `window`, with its website data (local storage and the like)
// kept under `data_dir` so it survives restarts, wires the command bridge and loads the
// window's page. `bridge` must outlive the view.
WebKitWebView *open_web_view(GtkWindow *window, const AppContext &context,
                             const std::filesystem::path &data_dir, Bridge *bridge,
                             const WebViewOptions &options = {});

} // namespace vellacorde::shell
