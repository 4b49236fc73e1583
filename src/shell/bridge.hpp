#pragma once
// The command bridge: the page posts {cmd, args} to the "ipc" script message handler and
// gets a promise of the reply. Commands go to the dispatcher; the file dialogs are served
// here and never reach it.
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "db/database.hpp"

namespace vellacorde::shell {

inline constexpr const char *kIpcHandler = "ipc";

struct Bridge {
  db::Database *db = nullptr; // registered by the setup step before the page loads
  GtkWindow *window = nullptr;
  WebKitWebView *view = nullptr;
};

// Registers the handler on `manager`; `bridge` must outlive the web view.
void connect_bridge(WebKitUserContentManager *manager, Bridge *bridge);

// Resolves the page's promise with `json` (a JSON text, which the page parses).
void reply_json(WebKitScriptMessageReply *reply, const std::string &json);

} // namespace vellacorde::shell
