#pragma once
// Shared by the two start-up benchmark helpers, so both count "drawn" the same way: once the
// page has loaded, a heading with the expected text is in the document and two animation
// frames have passed (the second frame's callback runs after the first one was painted).
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "support/json.hpp"

namespace vellacorde::bench {

inline void signal_drawn() {
  if (const char *fd = std::getenv("VELLACORDE_BENCH_FD")) {
    const char byte = '1';
    (void)!write(std::atoi(fd), &byte, 1);
  }
}

struct DrawnProbe {
  GtkWindow *window;
  std::string script;
  bool started = false;
};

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
return true;
)JS")};
  probe->script = "const want = " + Json(heading).dump() + ";\n" + probe->script;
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
                             signal_drawn();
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
