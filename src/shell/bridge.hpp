#pragma once
// The command bridge: the page posts {cmd, args} to the "ipc" script message handler and
// gets a promise of the reply. Commands go to the dispatcher on the command worker's thread
// and their replies come back on the main loop; the file dialogs are served here, on the
// main thread, and never reach it.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "db/database.hpp"
#include "encryption/session.hpp"
#include "shell/command_worker.hpp"
#include "shell/dialog_options.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace vellacorde::shell {

inline constexpr const char *kIpcHandler = "ipc";

struct Bridge;

// Test programs built from the same shell extend the bridge here; the product sets neither.
struct BridgeHooks {
  // Offered every call first; answers `reply` and returns true when it serves the call.
  std::function<bool(Bridge &, const std::string &name, const Json &args,
                     WebKitScriptMessageReply *reply)>
      call;
  // Answers the page's file dialogs in place of the native ones.
  std::function<void(const DialogOptions &, WebKitScriptMessageReply *reply)> dialog;
  // Commands of the test program, run on the command worker like the dispatcher's and
  // tried before them; nullopt: not one of its commands.
  std::function<std::optional<Result<std::string>>(const std::string &name, const Json &args)>
      command;
};

struct Bridge {
  db::Database *db = nullptr;             // registered by the setup step before the page loads
  encryption::Session *session = nullptr; // held next to the database, for as long
  GtkWindow *window = nullptr;
  WebKitWebView *view = nullptr;
  BridgeHooks hooks;
  DialogFolders dialog_folders;          // where the file dialogs were last used this run
  std::unique_ptr<CommandWorker> worker; // started by connect_bridge
};

// Registers the handler on `manager` and starts the command worker; `bridge` must outlive
// the web view.
void connect_bridge(WebKitUserContentManager *manager, Bridge *bridge);

// Runs the commands already sent to their end, then stops the worker. Call once the event
// loop has ended, before the database is closed; replies no longer reach the page.
void finish_commands(Bridge &bridge);

} // namespace vellacorde::shell
