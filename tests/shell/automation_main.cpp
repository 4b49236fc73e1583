// vellacorde-automation: the real application (same run(), window, scheme, bridge, setup
// step and data folder) for end-to-end tests only. It is built with the tests, never
// installed and never started by `make run`.
//
//   vellacorde-automation [--automation]
//
// With --automation the window's web context allows WebDriver automation, so that
// WebKitWebDriver can drive the window over W3C WebDriver. Start the driver yourself
// (`WebKitWebDriver --port=4444`) under a display and create a session with
//
//   {"capabilities": {"alwaysMatch": {
//      "browserName": "vellacorde-automation",
//      "webkitgtk:browserOptions": {"binary": "<path>/vellacorde-automation",
//                                   "args": ["--automation"]}}}}
//
// (WebdriverIO also needs "wdio:enforceWebDriverClassic": true). The session drives the
// app's one window; deleting the session closes it and ends the process.
//
// The native open and save dialogs never appear here: each dialog call of the page takes
// the next answer of a queue that the test fills through the bridge, in page context:
//
//   await window.webkit.messageHandlers.ipc.postMessage(
//       {cmd: "plugin:dialog|queue", args: {paths: ["/tmp/out.json", null]}});
//
// Each entry answers one dialog, in order: a path (the chosen file), null (the user
// cancelled) or a list of paths (a multiple open). The reply is the number of answers
// waiting. A dialog call with an empty queue is refused with "no dialog answer queued".
// `plugin:dialog|history` answers the options of every dialog asked for so far, oldest
// first: [{"kind": "save", "title": ..., "defaultPath": ..., "filters": [{"name",
// "extensions"}], "multiple": ..., "directory": ...}].
//
// The right-click menu never pops up here: each menu the window would show is recorded
// instead (the stock action of each entry by its nick, such as "copy" or "reload", and
// "separator"), and `automation:context-menus` answers the menus recorded since it was last
// called, oldest first, as lists of those names. A right-click that shows no menu records
// nothing. `automation:right-click` {x, y} presses and releases the right mouse button at that
// point of the view (CSS pixels from its top-left corner) through GTK, as the user's mouse
// does.
//
// `automation:sleep` {ms} is a command like the product's (it runs on the command worker,
// in turn with them) that takes that long and answers null; tests use it to show that the
// window keeps drawing while a command runs and that commands run in arrival order.
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/bridge.hpp"
#include "shell/dialog_options.hpp"
#include "shell/run.hpp"
#include "shell/script_reply.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace {

using vellacorde::Json;
using vellacorde::shell::DialogKind;
using vellacorde::shell::DialogOptions;

constexpr const char *kBrowserName = "vellacorde-automation";
constexpr const char *kQueueCall = "plugin:dialog|queue";
constexpr const char *kHistoryCall = "plugin:dialog|history";
constexpr const char *kSleepCommand = "automation:sleep";
constexpr const char *kContextMenusCall = "automation:context-menus";
constexpr const char *kRightClickCall = "automation:right-click";

struct State {
  GtkWindow *window = nullptr;
  WebKitWebView *view = nullptr;
  std::deque<Json> answers;
  Json history = Json::array();
  Json context_menus = Json::array();
};

State state;

void reject(WebKitScriptMessageReply *reply, const std::string &text) {
  vellacorde::shell::reject_reply(reply, text);
}

bool valid_answer(const Json &entry) {
  if (entry.is_null() || entry.is_string())
    return true;
  if (!entry.is_array())
    return false;
  for (const Json &path : entry) {
    if (!path.is_string())
      return false;
  }
  return true;
}

void queue_answers(const Json &args, WebKitScriptMessageReply *reply) {
  const Json *paths = args.is_object() && args.contains("paths") ? &args["paths"] : nullptr;
  if (!paths || !paths->is_array()) {
    reject(reply, "invalid dialog queue: `paths` must be a list");
    return;
  }
  for (const Json &entry : *paths) {
    if (!valid_answer(entry)) {
      reject(reply, "invalid dialog queue: each entry is a path, null or a list of paths");
      return;
    }
  }
  for (const Json &entry : *paths)
    state.answers.push_back(entry);
  vellacorde::shell::reply_json(reply, std::to_string(state.answers.size()));
}

Json describe(const DialogOptions &options) {
  Json filters = Json::array();
  for (const auto &f : options.filters)
    filters.push_back({{"name", f.name}, {"extensions", f.extensions}});
  return {{"kind", options.kind == DialogKind::save ? "save" : "open"},
          {"title", options.title ? Json(*options.title) : Json()},
          {"defaultPath", options.default_path ? Json(*options.default_path) : Json()},
          {"filters", filters},
          {"multiple", options.multiple},
          {"directory", options.directory}};
}

void answer_dialog(const DialogOptions &options, WebKitScriptMessageReply *reply) {
  state.history.push_back(describe(options));
  if (state.answers.empty()) {
    reject(reply, "no dialog answer queued");
    return;
  }
  Json entry = std::move(state.answers.front());
  state.answers.pop_front();
  std::vector<std::string> chosen;
  if (entry.is_string()) {
    chosen.push_back(entry.get<std::string>());
  } else if (entry.is_array()) {
    for (const Json &path : entry)
      chosen.push_back(path.get<std::string>());
  }
  vellacorde::shell::reply_json(reply, vellacorde::shell::dialog_reply(options, chosen));
}

// A press or release of the right button delivered to the view as GTK delivers the mouse's.
void send_right_button(GdkEventType type, double x, double y) {
  GtkWidget *widget = GTK_WIDGET(state.view);
  GdkWindow *window = gtk_widget_get_window(widget);
  GdkEvent *event = gdk_event_new(type);
  event->button.window = GDK_WINDOW(g_object_ref(window));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = x;
  event->button.y = y;
  event->button.button = GDK_BUTTON_SECONDARY;
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(window, &origin_x, &origin_y);
  event->button.x_root = origin_x + x;
  event->button.y_root = origin_y + y;
  gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window))));
  gtk_widget_event(widget, event);
  gdk_event_free(event);
}

void right_click(const Json &args, WebKitScriptMessageReply *reply) {
  if (!args.is_object() || !args.contains("x") || !args.contains("y") || !args["x"].is_number() ||
      !args["y"].is_number()) {
    reject(reply, "invalid right-click: `x` and `y` must be numbers");
    return;
  }
  const double x = args["x"].get<double>();
  const double y = args["y"].get<double>();
  send_right_button(GDK_BUTTON_PRESS, x, y);
  send_right_button(GDK_BUTTON_RELEASE, x, y);
  vellacorde::shell::reply_json(reply, "null");
}

bool serve_call(vellacorde::shell::Bridge &, const std::string &name, const Json &args,
                WebKitScriptMessageReply *reply) {
  if (name == kRightClickCall) {
    right_click(args, reply);
    return true;
  }
  if (name == kQueueCall) {
    queue_answers(args, reply);
    return true;
  }
  if (name == kContextMenusCall) {
    vellacorde::shell::reply_json(reply, state.context_menus.dump());
    state.context_menus = Json::array();
    return true;
  }
  if (name == kHistoryCall) {
    vellacorde::shell::reply_json(reply, state.history.dump());
    return true;
  }
  return false;
}

// On the command worker.
std::optional<vellacorde::Result<std::string>> serve_command(const std::string &name,
                                                             const Json &args) {
  if (name != kSleepCommand)
    return std::nullopt;
  const Json *ms = args.is_object() && args.contains("ms") ? &args["ms"] : nullptr;
  if (!ms || !ms->is_number_unsigned() || ms->get<std::uint64_t>() > 60000)
    return vellacorde::fail("invalid args: `ms` must be a whole number up to 60000");
  std::this_thread::sleep_for(std::chrono::milliseconds(ms->get<std::uint64_t>()));
  return std::string("null");
}

// Runs after the window's own handler, only when that one left something to show.
gboolean on_context_menu(WebKitWebView *, WebKitContextMenu *menu, GdkEvent *,
                         WebKitHitTestResult *, gpointer) {
  Json entries = Json::array();
  auto *actions = static_cast<GEnumClass *>(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
  for (GList *l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
    auto *item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    if (webkit_context_menu_item_is_separator(item)) {
      entries.push_back("separator");
      continue;
    }
    GEnumValue *value = g_enum_get_value(actions, webkit_context_menu_item_get_stock_action(item));
    entries.push_back(value ? value->value_nick : "unknown");
  }
  g_type_class_unref(actions);
  state.context_menus.push_back(std::move(entries));
  return TRUE;
}

WebKitWebView *on_create_web_view(WebKitAutomationSession *, gpointer) { return state.view; }

void on_automation_started(WebKitWebContext *, WebKitAutomationSession *session, gpointer) {
  WebKitApplicationInfo *info = webkit_application_info_new();
  webkit_application_info_set_name(info, kBrowserName);
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

// A session's "close window" (and deleting the session) closes the view: the window
// goes with it, which ends the event loop.
void on_view_close(WebKitWebView *, gpointer) {
  if (state.window)
    gtk_widget_destroy(GTK_WIDGET(state.window));
}

} // namespace

int main(int argc, char **argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0)
      automation = true;
  }

  vellacorde::shell::RunHooks hooks;
  hooks.controlled_by_automation = automation;
  hooks.keep_inspector_server = automation;
  if (automation) {
    hooks.on_web_context = [](WebKitWebContext *context) {
      webkit_web_context_set_automation_allowed(context, TRUE);
      g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
    };
  }
  hooks.bridge.call = serve_call;
  hooks.bridge.dialog = answer_dialog;
  hooks.bridge.command = serve_command;
  hooks.on_page_loading = [](GtkWindow *window, WebKitWebView *view) {
    state.window = window;
    state.view = view;
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  };
  vellacorde::shell::run(hooks);
  return 0;
}
