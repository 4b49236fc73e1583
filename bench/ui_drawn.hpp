#pragma once
// Shared by the two start-up benchmark helpers, so both count "drawn" the same way: once the
// page has loaded, a heading with the expected text is in the document and two animation
// frames have passed (the second frame's callback runs after the first one was painted).
//
// What the helper reports, as one line of JSON on the file descriptor in
// $VELLACORDE_BENCH_FD: wall-clock times in milliseconds since the Unix epoch of the steps of
// the start, so the runner can split the time from its fork to the drawn screen:
//   loadUri       the native half asked the view for the page (its start-up is done)
//   navStart      the page's time origin (the web process began the navigation)
//   pageResponse  the page's bytes had arrived
//   contentLoaded DOMContentLoaded: module scripts have run by then
//   firstContent  the first element appeared in #root (the first render committed)
//   heading       the expected heading appeared
//   drawn         two animation frames after that
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "support/json.hpp"

namespace vellacorde::bench {

inline double epoch_ms() { return static_cast<double>(g_get_real_time()) / 1000.0; }

inline void signal_drawn(const std::string &line) {
  if (const char *fd = std::getenv("VELLACORDE_BENCH_FD")) {
    std::string text = line + "\n";
    (void)!write(std::atoi(fd), text.data(), text.size());
  }
}

struct DrawnProbe {
  GtkWindow *window;
  std::string script;
  double load_uri = 0;
  bool started = false;
};

// Runs before any of the page's own scripts: notes when the first render and the heading
// land in the document, with the page's own clock.
constexpr const char kStartMarks[] = R"JS(
(() => {
  const marks = (window.__benchMarks = {});
  const stamp = () => performance.timeOrigin + performance.now();
  document.addEventListener("DOMContentLoaded", () => { marks.contentLoaded = stamp(); });
  const o = new MutationObserver(() => {
    const root = document.getElementById("root");
    if (!marks.firstContent && root && root.firstElementChild) marks.firstContent = stamp();
    if (!marks.heading && [...document.querySelectorAll("h1")].some((h) => h.textContent === window.__benchWant)) {
      marks.heading = stamp();
    }
    if (marks.heading && (marks.firstContent || !root)) o.disconnect();
  });
  o.observe(document, { subtree: true, childList: true, characterData: true });
})();
)JS";

inline void report_when_drawn(GtkWindow *window, WebKitWebView *view, const std::string &heading) {
  auto *probe = new DrawnProbe{window, std::string(R"JS(
const seen = () => [...document.querySelectorAll("h1")].some((h) => h.textContent === want);
if (!seen()) {
  await new Promise((resolve) => {
    const o = new MutationObserver(() => { if (seen()) { o.disconnect(); resolve(); } });
    o.observe(document, { subtree: true, childList: true, characterData: true });
  });
}
await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
const stamp = () => performance.timeOrigin + performance.now();
const marks = window.__benchMarks || {};
const at = (t) => (t ? performance.timeOrigin + t : undefined);
const nav = performance.getEntriesByType("navigation")[0];
return JSON.stringify({
  loadUri, navStart: performance.timeOrigin, pageResponse: at(nav?.responseEnd),
  contentLoaded: marks.contentLoaded ?? at(nav?.domContentLoadedEventStart),
  firstContent: marks.firstContent, heading: marks.heading, drawn: stamp(),
});
)JS"),
                               epoch_ms()};
  probe->script = "const want = " + Json(heading).dump() +
                  ";\nconst loadUri = " + std::to_string(probe->load_uri) + ";\n" + probe->script;

  // The marks' script, for the document being loaded now (the view asks for the page just
  // before this is called; the new document is made only once its reply has come).
  std::string marks = "window.__benchWant = " + Json(heading).dump() + ";\n" + kStartMarks;
  WebKitUserScript *user_script =
      webkit_user_script_new(marks.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view),
                                         user_script);
  webkit_user_script_unref(user_script);

  g_signal_connect(view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView *v, WebKitLoadEvent event, gpointer data) {
                     auto *p = static_cast<DrawnProbe *>(data);
                     if (event != WEBKIT_LOAD_FINISHED || p->started)
                       return;
                     p->started = true;
                     webkit_web_view_call_async_javascript_function(
                         v, p->script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                         +[](GObject *source, GAsyncResult *result, gpointer d) {
                           auto *pr = static_cast<DrawnProbe *>(d);
                           GError *error = nullptr;
                           JSCValue *value = webkit_web_view_call_async_javascript_function_finish(
                               WEBKIT_WEB_VIEW(source), result, &error);
                           if (value) {
                             char *text = jsc_value_to_string(value);
                             signal_drawn(text);
                             g_free(text);
                             g_object_unref(value);
                           } else {
                             g_clear_error(&error);
                           }
                           gtk_window_close(pr->window);
                         },
                         p);
                   }),
                   probe);
}

} // namespace vellacorde::bench
