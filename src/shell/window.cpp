/*
 * Builds the application's window and fills it with the web view that shows the embedded page. The
 * window is created first and shown empty; the view then gets its web context, asset scheme,
 * command bridge and signal handlers, in that order, before its page is loaded. From then on the
 * handlers decide what the view may navigate to, which menu opens and whether a page whose process
 * ended is loaded again. Closing the window ends the main loop.
 */
#include "shell/window.hpp"

#include <chrono>
#include <string>

#include "shell/context_menu.hpp"
#include "shell/scheme.hpp"
#include "support/app_identity.hpp"
#include "support/log.hpp"

namespace vellacorde::shell {

namespace {

// An image that cannot be decoded leaves the window without this icon and stops nothing. The
// pixbuf belongs to the loader and the window takes its own reference, so the loader is released
// only after the icon is set.
void set_icon(GtkWindow *window, std::span<const unsigned char> png) {
  GdkPixbufLoader *loader = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf *icon = gdk_pixbuf_loader_get_pixbuf(loader)) {
      gtk_window_set_icon(window, icon);
    }
  } else {
    // A loader has to be closed before its last reference goes, also after a failed write; closing
    // it a second time does no harm.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

// Only our own pages are ever shown, in this one view: every other navigation, in the
// top frame or a sub-frame, and every request for a new window is refused.
gboolean on_decide_policy(WebKitWebView *, WebKitPolicyDecision *decision,
                          WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
  case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
    auto *navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction *action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char *uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A request without a URI counts as foreign and is refused too.
    if (is_own_uri(uri)) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    return TRUE;
  }
  case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
    webkit_policy_decision_ignore(decision);
    return TRUE;
  default:
    // FALSE leaves the remaining kind, decisions about responses, to WebKit's default handling;
    // TRUE above means the decision has been made here.
    return FALSE;
  }
}

// Null tells WebKit that no view was made, so a script's request for a window yields none even if
// it gets this far.
GtkWidget *on_create(WebKitWebView *, WebKitNavigationAction *, gpointer) { return nullptr; }

// The right-click menu offers editing only; with nothing to edit there, no menu opens.
gboolean on_context_menu(WebKitWebView *, WebKitContextMenu *menu, GdkEvent *,
                         WebKitHitTestResult *, gpointer) {
  // TRUE suppresses the menu, hence the inversion.
  return keep_editing_entries(menu) ? FALSE : TRUE;
}

// A page whose process ended would leave an empty window: load it again, which shows the
// lock screen or the passphrase entry anew. A page that keeps ending is not reloaded
// without end.
void on_web_process_terminated(WebKitWebView *view, WebKitWebProcessTerminationReason reason,
                               gpointer) {
  using Clock = std::chrono::steady_clock;
  // Shared by all calls: the start of the current minute and the reloads counted in it. The minute
  // runs from the first end counted in it and does not slide.
  static Clock::time_point window_start;
  static int reloads = 0;
  const char *why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                    : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? "was ended"
                                                                       : "crashed";
  const Clock::time_point now = Clock::now();
  if (now - window_start > std::chrono::minutes(1)) {
    window_start = now;
    reloads = 0;
  }
  // With ends at 0, 10, 20 and 30 seconds the first three reload the page and the fourth does not;
  // an end at 70 seconds starts a new minute and reloads again.
  if (++reloads > 3) {
    log::error(support::kLogTarget, "The page {} again; not reloading it", why);
    return;
  }
  log::error(support::kLogTarget, "The page {}; reloading it", why);
  webkit_web_view_reload(view);
}

// A relative value such as "cache" is ignored like an unset or empty one. The result is only a
// path; nothing is created here.
std::filesystem::path cache_dir() {
  // $XDG_CACHE_HOME when absolute, else ~/.cache, as for the data folder.
  const char *xdg = g_getenv("XDG_CACHE_HOME");
  std::filesystem::path base = (xdg && xdg[0] == '/')
                                   ? std::filesystem::path(xdg)
                                   : std::filesystem::path(g_get_home_dir()) / ".cache";
  return base / support::kAppIdentifier;
}

} // namespace

// GTK owns the top-level window, so the returned pointer is borrowed and dies when the window is
// destroyed.
GtkWindow *create_main_window(const AppContext &context) {
  const WindowConfig &config = context.config.window;
  GtkWindow *window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_widget_set_name(GTK_WIDGET(window), config.label.c_str());
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  // The mask names the minimum size alone, so the zeros in the other hint fields have no effect.
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  set_icon(window, context.window_icon_png);
  // Quitting only tells the main loop to return, so "destroy" handlers connected later, such as
  // the one that stops serving other starts, still run.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show(GTK_WIDGET(window));
  return window;
}

WebKitWebView *open_web_view(GtkWindow *window, const AppContext &context,
                             const std::filesystem::path &data_dir, Bridge *bridge,
                             const WebViewOptions &options) {
  std::string data = (data_dir / "webview").string();
  std::string cache = cache_dir().string();
  WebKitWebsiteDataManager *data_manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext *web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  // Both the scheme and the caller's hook act on the context before a view exists, so the first
  // load already finds the scheme.
  register_asset_scheme(web_context);
  if (options.on_web_context)
    options.on_web_context(web_context);

  WebKitUserContentManager *content = webkit_user_content_manager_new();
  // Connected before the page loads, so that its first script can already call the bridge.
  connect_bridge(content, bridge);

  WebKitSettings *settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // Covers windows a script opens unprompted; those that follow a user's click are refused by the
  // policy handler.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  // Built through properties because the context, the content manager and the automation flag can
  // be set only at construction. The view holds its own references, so the local ones to settings
  // and content manager are dropped next.
  auto *view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                   content, "settings", settings, "is-controlled-by-automation",
                   static_cast<gboolean>(options.controlled_by_automation), nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  // The web context lives as long as the process: one per process, like the view.

  bridge->window = window;
  // Filled in before the load, so no command from the page meets a bridge without its window and
  // view.
  bridge->view = view;
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);

  // The container takes over the new view's floating reference: the view goes with the window, and
  // the caller's pointer is borrowed.
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));

  std::string uri = std::string(kOrigin) + "/";
  if (context.config.window.content != "index.html")
    uri += context.config.window.content;
  webkit_web_view_load_uri(view, uri.c_str());
  // Lets keystrokes reach the page without a click on it first.
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return view;
}

} // namespace vellacorde::shell
