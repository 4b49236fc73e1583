// Benchmark baseline: a bare WebKitGTK window that loads one trivial page from a custom
// scheme, reporting when it is drawn exactly as the application probe does.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "ui_drawn.hpp"

namespace {

constexpr const char kPage[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Bare</title></head>"
    "<body><h1>Ready</h1></body></html>";

void serve(WebKitURISchemeRequest *request, gpointer) {
  GInputStream *stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, nullptr);
  webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
  g_object_unref(stream);
}

} // namespace

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  GtkWindow *window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(window, 1200, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show(GTK_WIDGET(window));

  WebKitWebContext *context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "bare", serve, nullptr, nullptr);
  auto *view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  vellacorde::bench::report_when_drawn(window, view, "Ready");
  webkit_web_view_load_uri(view, "bare://localhost/");
  gtk_main();
  return 0;
}
