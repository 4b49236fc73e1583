// Test-only program: starts exactly like the product (same run(), same window, scheme,
// bridge and setup step), then looks at what the window shows, the way the page sees it,
// and writes one JSON report after closing the window.
//
//   vellacorde-startup-probe --report FILE [--dialog-dir DIR] [--screenshot PNG]
//
// With --dialog-dir it also opens a save and an open dialog from the page and answers them
// itself (save into DIR, cancel the open).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/run.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

namespace {

using vellacorde::Json;
using vellacorde::Result;

// State shared by the callbacks below, each of which is a plain C callback or a lambda that
// reaches it as a global. The load hook in main fills in `window` and `view`, and each check adds
// its own key to `report`.
struct Probe {
  GtkWindow *window = nullptr;
  WebKitWebView *view = nullptr;
  std::string dialog_dir;
  std::string report_path;
  std::string screenshot_path;
  // Set at the first finished load, so that a later one cannot start a second run of the checks
  // over the same report.
  bool started = false;
  Json report = Json::object();
};

Probe probe;

// What the page sees: its title and first heading once drawn, its assets as fetched from
// the scheme, the fallback for a history route, a few bridge answers and local storage.
constexpr const char *kPageChecks = R"JS(
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const until = async (f, ms) => {
  const end = Date.now() + ms;
  while (!f()) { if (Date.now() > end) return false; await sleep(25); }
  return true;
};
const ipc = window.webkit.messageHandlers.ipc;
const call = async (cmd, args) => {
  try { return { ok: await ipc.postMessage({ cmd, args }) }; }
  catch (e) { return { err: e instanceof Error ? e.message : String(e) }; }
};
// The interface has drawn its first screen once a heading shows.
await until(() => (document.querySelector("h1")?.textContent ?? "") !== "", 20000);
const assets = {};
for (const el of document.querySelectorAll("script[src], link[rel=stylesheet]")) {
  const path = el.getAttribute("src") || el.getAttribute("href");
  const r = await fetch(path);
  const body = await r.arrayBuffer();
  assets[path] = { kind: el.tagName.toLowerCase(), status: r.status,
                   type: r.headers.get("content-type"), size: body.byteLength };
}
const page = await (await fetch("/")).text();
const route = await (await fetch("/trust/0b7c/amendments")).text();
const stored = localStorage.getItem("vellacorde-probe");
localStorage.setItem("vellacorde-probe", "kept");
return JSON.stringify({
  title: document.title,
  lang: document.documentElement.lang,
  url: location.href,
  heading: document.querySelector("h1")?.textContent ?? null,
  body_margin: getComputedStyle(document.body).marginTop,
  assets,
  route_serves_page: route === page && page.includes('<div id="root">'),
  ping_raw: await call("ping", { ignored: 1 }),
  unknown: await call("get_Trusts", {}),
  bad_message: await (async () => {
    try { await ipc.postMessage("ping"); return null; }
    catch (e) { return e instanceof Error ? e.message : String(e); }
  })(),
  dialog_bad_options: await call("plugin:dialog|open", { options: { title: 5 } }),
  other_shell_call: await call("plugin:opener|open_url", { url: "http://127.0.0.1:9/" }),
  local_storage_before: stored,
});
)JS";

// The page's content security policy as the engine applies it: no eval, no inline script,
// nothing from the network, no frames or objects; our own assets still load.
constexpr const char *kPolicyChecks = R"JS(
const violations = [];
document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
const blocked = (f) => { try { f(); return false; } catch (e) { return e instanceof EvalError; } };
const evalBlocked = blocked(() => eval("1 + 1"));
const functionBlocked = blocked(() => new Function("return 1")());
window.__inlineRan = false;
const inline = document.createElement("script");
inline.textContent = "window.__inlineRan = true;";
document.body.appendChild(inline);
const img = new Image();
const imgLoaded = new Promise((r) => { img.onload = () => r(true); img.onerror = () => r(false); });
img.src = "http://127.0.0.1:9/pixel.png";
const frame = document.createElement("iframe");
frame.src = "vellacorde://localhost/";
document.body.appendChild(frame);
const object = document.createElement("object");
object.data = "vellacorde://localhost/";
document.body.appendChild(object);
let fetchRemote;
try { await fetch("http://127.0.0.1:9/"); fetchRemote = "allowed"; }
catch (e) { fetchRemote = "refused"; }
const ownScript = await fetch(document.querySelector("script[src]").getAttribute("src"));
await imgLoaded;
await new Promise((r) => setTimeout(r, 300));
frame.remove();
object.remove();
return JSON.stringify({
  evalBlocked, functionBlocked, inlineRan: window.__inlineRan, fetchRemote,
  ownFetch: ownScript.status, violations: [...new Set(violations)].sort(),
});
)JS";

// Navigation away and new windows are refused; the page stays where it is.
constexpr const char *kNavigationChecks = R"JS(
const opened = window.open("http://127.0.0.1:9/", "_blank");
const a = document.createElement("a");
a.href = "http://127.0.0.1:9/";
a.target = "_blank";
document.body.appendChild(a);
a.click();
location.href = "http://127.0.0.1:9/elsewhere";
await new Promise((r) => setTimeout(r, 800));
return JSON.stringify({ url: location.href, window_open: opened === null ? null : "window" });
)JS";

// Constructing a std::string from a null pointer is undefined, and GTK returns null for a title or
// name that is not set.
std::string text_or_empty(const char *s) { return s ? s : ""; }

// Closing the window the way a user does ends the loop; main prints the report then.
void finish() { gtk_window_close(probe.window); }

// Standard output is shared with helper processes (the accessibility bus), so the
// report goes to its own file.
void write_report() {
  // A path that cannot be opened leaves no report and no message.
  FILE *out = std::fopen(probe.report_path.c_str(), "w");
  if (!out)
    return;
  std::fputs(probe.report.dump().c_str(), out);
  std::fclose(out);
}

// Writes whatever the checks had gathered so far, plus the reason. _Exit skips destructors and
// exit handlers, so a hung loop cannot hold the process up, but it need not flush stdio either;
// write_report has already closed the file by then. Status 3 tells this end from the normal 0.
[[noreturn]] void give_up(const char *why) {
  probe.report["error"] = why;
  write_report();
  std::_Exit(3);
}

// Carries a std::function through the single pointer a C callback gets. run_js allocates it and
// on_js_done deletes it.
struct JsJob {
  std::function<void(Result<std::string>)> done;
};

// Turns the end of one script into a Result: the returned value as text, or the error message when
// the script threw or its promise was rejected.
void on_js_done(GObject *source, GAsyncResult *result, gpointer data) {
  auto *job = static_cast<JsJob *>(data);
  GError *error = nullptr;
  JSCValue *value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (!value) {
    // The message is copied because the GError that owns it is freed before `done` runs.
    std::string text = error ? error->message : "no value";
    if (error)
      g_error_free(error);
    job->done(vellacorde::fail(text));
  } else {
    // Both the string and the value belong to the caller here, so each is released once the text
    // is copied.
    char *s = jsc_value_to_string(value);
    std::string text = s ? s : "";
    g_free(s);
    g_object_unref(value);
    job->done(text);
  }
  // `done` may already have started the next script, but that one has its own JsJob, so this one
  // can go.
  delete job;
}

// Runs `body` as the body of an async function, which is why the scripts can use await and return
// at top level; `done` gets the value once the returned promise settles. The null world name
// selects the page's own script world, so a property set on `window` by one script is there for
// the next.
void run_js(const char *body, std::function<void(Result<std::string>)> done) {
  webkit_web_view_call_async_javascript_function(probe.view, body, -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_js_done, new JsJob{std::move(done)});
}

// Yields JSON in every case, so a failed script shows under its own report key and the checks
// after it still run.
Json parse_or_error(const Result<std::string> &r) {
  if (!r)
    return Json{{"js_error", r.error().text}};
  // With exceptions off, bad text gives a discarded value. A script that returns nothing arrives
  // as the text "undefined" and is reported as "unparsable: undefined".
  Json j = Json::parse(*r, nullptr, false);
  return j.is_discarded() ? Json{{"js_error", "unparsable: " + *r}} : j;
}

// Finds the file chooser that the page's call opened and answers it like a user would.
GtkFileChooser *find_file_chooser() {
  GList *toplevels = gtk_window_list_toplevels();
  GtkFileChooser *found = nullptr;
  for (GList *w = toplevels; w; w = w->next) {
    // Hidden choosers are passed over, so one that was answered and hidden but not yet destroyed
    // is not taken for the next dialog.
    if (GTK_IS_FILE_CHOOSER_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) {
      found = GTK_FILE_CHOOSER(w->data);
    }
  }
  // Only the list is ours to free; the windows in it are not.
  g_list_free(toplevels);
  return found;
}

// One pending answer, owned by its timer until poll_for_dialog deletes it. `act` must send the
// dialog a response, and may add to what was seen; `next` runs afterwards, whether or not a dialog
// came.
struct DialogAnswer {
  const char *key;
  std::function<void(GtkFileChooser *, Json &)> act;
  std::function<void()> next;
  int attempts = 0;
};

// Timer callback that looks for the dialog, since the page's call returns before the dialog is up.
// It records what the dialog shows, answers it and moves on.
gboolean poll_for_dialog(gpointer data) {
  auto *job = static_cast<DialogAnswer *>(data);
  GtkFileChooser *chooser = find_file_chooser();
  // At 50 ms a look, 200 misses are allowed and the 201st gives up, so the wait is about ten
  // seconds. The error then takes the dialog's place in the report and the chain goes on.
  if (!chooser && ++job->attempts <= 200)
    return G_SOURCE_CONTINUE;
  if (!chooser) {
    probe.report[job->key] = {{"error", "no dialog appeared"}};
  } else {
    Json seen;
    seen["title"] = text_or_empty(gtk_window_get_title(GTK_WINDOW(chooser)));
    seen["modal"] = static_cast<bool>(gtk_window_get_modal(GTK_WINDOW(chooser)));
    seen["transient_for_main"] = gtk_window_get_transient_for(GTK_WINDOW(chooser)) == probe.window;
    seen["action"] = static_cast<int>(gtk_file_chooser_get_action(chooser));
    seen["select_multiple"] = static_cast<bool>(gtk_file_chooser_get_select_multiple(chooser));
    Json names = Json::array();
    GSList *filters = gtk_file_chooser_list_filters(chooser);
    for (GSList *f = filters; f; f = f->next) {
      names.push_back(text_or_empty(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data))));
    }
    // The filters stay with the chooser; only the list holding them is freed.
    g_slist_free(filters);
    seen["filters"] = names;
    // Comes after all the reading above, because the response may take the dialog down. `seen` is
    // stored only afterwards, so it includes what `act` added.
    job->act(chooser, seen);
    probe.report[job->key] = seen;
  }
  // Moved out first, because the job that holds it is deleted before it is called.
  auto next = std::move(job->next);
  delete job;
  next();
  return G_SOURCE_REMOVE;
}

// Returns at once; the polling happens on the main loop. `key` is kept as a bare pointer, so it
// must outlive the wait, as a string literal does.
void answer_dialog(const char *key, std::function<void(GtkFileChooser *, Json &)> act,
                   std::function<void()> next) {
  g_timeout_add(50, poll_for_dialog, new DialogAnswer{key, std::move(act), std::move(next)});
}

// Builds a script that parks the reply's promise in `window.<variable>` and returns 'started'
// without awaiting it. Awaiting would hang: the promise waits for the dialog's answer, and the
// answer is only given once this script has returned. Success and refusal both become plain
// objects, so reading the promise later does not throw. Dumping the command and options as JSON
// gives correctly quoted JavaScript literals.
std::string dialog_call(const char *variable, const char *command, const Json &options) {
  return std::string("window.") + variable +
         " = window.webkit.messageHandlers.ipc.postMessage({ cmd: " + Json(command).dump() +
         ", args: { options: " + options.dump() +
         " } }).then((v) => ({ ok: v }), (e) => ({ err: e.message })); return 'started';";
}

// A save answered with a name in the given folder, then a multiple open cancelled.
void check_dialogs(std::function<void()> next) {
  // Static because `open_call` is used from a callback that runs long after this function has
  // returned.
  static std::string save_call;
  static std::string open_call;
  const Json filters = Json::array({{{"name", "JSON Files"}, {"extensions", {"json"}}}});
  save_call = dialog_call("__probeSave", "plugin:dialog|save",
                          {{"title", "Save Backup"},
                           {"defaultPath", probe.dialog_dir + "/vellacorde-backup.json"},
                           {"filters", filters}});
  open_call =
      dialog_call("__probeOpen", "plugin:dialog|open",
                  {{"title", "Select Backup File"}, {"multiple", true}, {"filters", filters}});
  // The steps are written last to first, as each lambda captures the one that follows it. They run
  // as save call, answer_save, open call, answer_open, read_replies, `next`.
  auto read_replies = [next] {
    run_js("return JSON.stringify({ save: await window.__probeSave, "
           "open: await window.__probeOpen });",
           [next](Result<std::string> r) {
             probe.report["dialog_replies"] = parse_or_error(r);
             next();
           });
  };
  // The script's own result is ignored; if it failed, no dialog comes and that is what gets
  // reported.
  auto answer_open = [read_replies](Result<std::string>) {
    answer_dialog(
        "open_dialog",
        [](GtkFileChooser *chooser, Json &) {
          gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        },
        read_replies);
  };
  auto answer_save = [answer_open](Result<std::string>) {
    answer_dialog(
        "save_dialog",
        [](GtkFileChooser *chooser, Json &seen) {
          // Read before the response, while the dialog is certain to exist. Both strings are
          // allocated copies and either can be null.
          char *name = gtk_file_chooser_get_current_name(chooser);
          char *folder = gtk_file_chooser_get_current_folder(chooser);
          seen["current_name"] = text_or_empty(name);
          seen["current_folder"] = text_or_empty(folder);
          g_free(name);
          g_free(folder);
          gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        },
        [answer_open] { run_js(open_call.c_str(), answer_open); });
  };
  run_js(save_call.c_str(), answer_save);
}

// Asks for 300 by 200 and records the size the window really has afterwards; a larger result shows
// a minimum being held. Resizing is only a request that the loop and the window manager carry out
// later, hence the 700 ms before measuring.
void check_min_size(std::function<void()> next) {
  gtk_window_resize(probe.window, 300, 200);
  g_timeout_add(
      700,
      [](gpointer data) {
        auto *next = static_cast<std::function<void()> *>(data);
        int w = 0, h = 0;
        gtk_window_get_size(probe.window, &w, &h);
        probe.report["size_after_shrink"] = {w, h};
        (*next)();
        delete next;
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(next)));
}

// A failed snapshot gives a null surface: no PNG is written and the report does not mention it.
void on_snapshot(GObject *view, GAsyncResult *result, gpointer) {
  cairo_surface_t *surface =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (surface) {
    cairo_surface_write_to_png(surface, probe.screenshot_path.c_str());
    cairo_surface_destroy(surface);
  }
}

void take_screenshot() {
  webkit_web_view_get_snapshot(probe.view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr, on_snapshot, nullptr);
}

// Each step starts from the callback of the one before, so they run strictly in order. The
// window's size is read before check_min_size shrinks it, and the snapshot is requested before the
// policy script adds elements to the page. The script that tries to leave the page comes after the
// other two, so their results are already recorded if it succeeds.
void run_checks() {
  int w = 0, h = 0;
  gtk_window_get_size(probe.window, &w, &h);
  probe.report["window"] = {
      {"title", text_or_empty(gtk_window_get_title(probe.window))},
      {"name", gtk_widget_get_name(GTK_WIDGET(probe.window))},
      {"size", {w, h}},
      {"has_icon", gtk_window_get_icon(probe.window) != nullptr},
      {"developer_extras", static_cast<bool>(webkit_settings_get_enable_developer_extras(
                               webkit_web_view_get_settings(probe.view)))}};
  run_js(kPageChecks, [](Result<std::string> r) {
    probe.report["page"] = parse_or_error(r);
    if (!probe.screenshot_path.empty())
      take_screenshot();
    run_js(kPolicyChecks, [](Result<std::string> rp) {
      probe.report["policy"] = parse_or_error(rp);
      run_js(kNavigationChecks, [](Result<std::string> r2) {
        probe.report["navigation"] = parse_or_error(r2);
        check_min_size([] {
          if (probe.dialog_dir.empty()) {
            finish();
          } else {
            check_dialogs(finish);
          }
        });
      });
    });
  });
}

// Fires for several stages of each load. A finished load does not mean a drawn interface, so
// kPageChecks waits for the heading itself.
void on_load_changed(WebKitWebView *, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED || probe.started)
    return;
  probe.started = true;
  run_checks();
}

} // namespace

int main(int argc, char **argv) {
  // An option counts only with a value after it, and the inner ++i keeps that value from being
  // read as an option. With `--report r.json --dialog-dir`, argc is 4: the report path is taken at
  // i = 1, the loop stops at i = 3, and the dialog checks are skipped.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--dialog-dir") == 0)
      probe.dialog_dir = argv[++i];
    else if (std::strcmp(argv[i], "--report") == 0)
      probe.report_path = argv[++i];
    else if (std::strcmp(argv[i], "--screenshot") == 0)
      probe.screenshot_path = argv[++i];
  }
  vellacorde::shell::RunHooks hooks;
  // The load handler has to be connected before the first load finishes, or the checks would never
  // start.
  hooks.on_page_loading = [](GtkWindow *window, WebKitWebView *view) {
    probe.window = window;
    probe.view = view;
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    // Ends a run that hangs, for example on a dialog reply that never settles. give_up does not
    // return, so the lambda needs no return statement, only the return type a timer callback must
    // have.
    g_timeout_add_seconds(
        90, [](gpointer) -> gboolean { give_up("probe timed out"); }, nullptr);
  };
  // Blocks until the window is closed, normally by finish() at the end of the checks.
  vellacorde::shell::run(hooks);
  // Present only when the loop ended by itself; a report from give_up has "error" instead.
  probe.report["loop_ended"] = true;
  write_report();
  return 0;
}
