// Benchmark helper: the real application (same run(), window, scheme, bridge and setup
// step) that reports when its first screen with the given heading has been drawn, by
// writing one byte to the file descriptor in $VELLACORDE_BENCH_FD, and then closes.
//
//   bench_ui_app_probe HEADING
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/run.hpp"
#include "ui_drawn.hpp"

int main(int argc, char **argv) {
  static std::string heading = argc > 1 ? argv[1] : "Vellacorde Locked";
  vellacorde::shell::RunHooks hooks;
  hooks.on_page_loading = [](GtkWindow *window, WebKitWebView *view) {
    vellacorde::bench::report_when_drawn(window, view, heading);
  };
  vellacorde::shell::run(hooks);
  return 0;
}
