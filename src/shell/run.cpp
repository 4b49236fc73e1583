#include "shell/run.hpp"

#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "shell/app_dirs.hpp"
#include "shell/bridge.hpp"
#include "shell/context.hpp"
#include "shell/credential_store.hpp"
#include "shell/instance.hpp"
#include "shell/window.hpp"
#include "startup/setup.hpp"
#include "support/app_identity.hpp"
#include "support/log.hpp"

namespace vellacorde::shell {

namespace {

constexpr std::size_t kContextThreadStack = 0x800000; // 8 MiB
constexpr const char *kStartFailedTitle = "Vellacorde could not start";

[[noreturn]] void die(const std::string &line) {
  std::fputs((line + "\n").c_str(), stderr);
  std::fflush(stderr);
  std::exit(101);
}

struct ContextJob {
  std::optional<AppContext> context;
  std::string failure;
};

void *build_context_thread(void *data) {
  auto *job = static_cast<ContextJob *>(data);
  try {
    job->context = build_app_context(embedded_assets());
  } catch (const std::exception &e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown failure";
  }
  return nullptr;
}

// The context is built on its own thread with a large stack, joined at once.
AppContext build_context_on_thread() {
  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread{};
  if (rc == 0)
    rc = pthread_create(&thread, &attr, build_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0)
    die(fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(rc)));
  pthread_join(thread, nullptr);
  if (!job.context) {
    die(fmt::format("the generated application context failed during its creation: {}",
                    job.failure));
  }
  return std::move(*job.context);
}

// A modal message dialog with the reason a start failed; returns once the user closes it.
void show_start_failure(const std::string &reason) {
  GtkWidget *dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                             GTK_BUTTONS_CLOSE, "%s", kStartFailedTitle);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", reason.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kStartFailedTitle);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// What answers a second start: the window while it is open, nothing once it closes.
struct ShowService {
  GtkWindow *window = nullptr;
  std::filesystem::path dir;
  bool open = true;
};

struct ShowJob {
  ShowService *service;
  std::string startup_id;
  std::function<void(bool)> answer;
};

gboolean show_window(gpointer data) {
  std::unique_ptr<ShowJob> job(static_cast<ShowJob *>(data));
  if (!job->service->open) {
    job->answer(false);
    return G_SOURCE_REMOVE;
  }
  log::info(support::kLogTarget, "Another start asked for the window");
  // Presented with the second launch's id: the desktop ends that launch's startup notice
  // (the window takes it as its own) and lets the window come to the front for it.
  if (!job->startup_id.empty())
    gtk_window_set_startup_id(job->service->window, job->startup_id.c_str());
  gtk_window_present(job->service->window);
  job->answer(true);
  return G_SOURCE_REMOVE;
}

void on_show_request(ShowService *service, const std::string &startup_id,
                     std::function<void(bool)> answer) {
  // A close the desktop sent before this request must win over it: after the round trip every
  // event the display sent so far is queued, and the queue is dispatched before the idle runs.
  gdk_display_sync(gdk_display_get_default());
  g_idle_add(show_window, new ShowJob{service, startup_id, std::move(answer)});
}

void on_window_destroyed(GtkWidget *, gpointer data) {
  auto *service = static_cast<ShowService *>(data);
  service->open = false;
  stop_serving_show_requests(service->dir);
}

} // namespace

void run(const RunHooks &hooks) {
  // GTK takes the launch's startup notification id out of the environment as it starts; a
  // second start hands it to the running window.
  const std::string startup_id = launch_startup_id();
  // With either variable set, WebKit opens an inspector port on which any local account, or a
  // web page in the user's browser, could run script in the page and read decrypted records.
  // Cleared before GTK or WebKit start, while the process has no other thread.
  if (!hooks.keep_inspector_server) {
    ::unsetenv("WEBKIT_INSPECTOR_SERVER");
    ::unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }
  // No core dump of this process (it holds the data key and, briefly, decrypted records), and
  // no attaching by other processes of the same user (reading its memory, ptrace). The cost:
  // a crash leaves no core file, and a debugger must start the program rather than attach to
  // it (or run as root).
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // The engine's processes (page, network, GPU, sandbox helpers) hold the typed passphrase and
  // decrypted values too, and start dumpable (exec makes a process dumpable again): they inherit
  // this limit instead, set before the engine starts any of them; with the hard limit at zero
  // too, none can raise it. A core handler the kernel pipes to (systemd-coredump) is handed the
  // limit and keeps nothing.
  const rlimit no_core{0, 0};
  if (::setrlimit(RLIMIT_CORE, &no_core) != 0)
    die(fmt::format("unable to switch off core dumps: {}", std::strerror(errno)));
  log::init_from_env();
  log::info(support::kLogTarget, "Vellacorde starting...");
  // The persisted data key lives in the user's Secret Service keyring.
  install_secret_credential_store();

  AppContext context = build_context_on_thread();

  // The window's class (and its application id under Wayland) is the identifier, which the
  // installed desktop entry names as its StartupWMClass: the desktop groups the window there.
  g_set_prgname(support::kAppIdentifier);
  g_set_application_name(context.config.product_name.c_str());
  GError *error = nullptr;
  int argc = 0;
  char **argv = nullptr;
  if (!gtk_init_with_args(&argc, &argv, nullptr, nullptr, nullptr, &error)) {
    std::string reason = error ? error->message : "cannot initialise GTK";
    if (error)
      g_error_free(error);
    die(fmt::format("error while running the {} application: {}", context.config.product_name,
                    reason));
  }
  // After GTK's start-up, which names the class after the program with a capital letter.
  gdk_set_program_class(support::kAppIdentifier);

  // The setup step resolves the data folder itself; keep what it found for the web view.
  std::optional<std::filesystem::path> data_dir;
  auto resolver = [&data_dir]() -> Result<std::filesystem::path> {
    Result<std::filesystem::path> dir = app_data_dir();
    if (dir)
      data_dir = *dir;
    return dir;
  };
  // One instance per data folder and per database file, held from before the database opens
  // until the process ends. The database's is let go first (declared after), so that a start
  // that has just taken the folder's from this one finds it free.
  std::optional<InstanceLock> instance;
  std::optional<InstanceLock> database_lock;
  auto take_instance_lock = [&instance, &database_lock,
                             &startup_id](const std::filesystem::path &dir) -> Status {
    auto lock = lock_or_show_running(dir, startup_id, std::chrono::seconds(10));
    if (!lock) {
      auto text = fmt::format("Failed to lock app data dir: {}", lock.error());
      log::error(support::kLogTarget, "{}", text);
      std::fprintf(stderr, "%s\n", text.c_str());
      return fail(lock.error().code, text);
    }
    if (!*lock)
      return fail(ErrorCode::already_running, kAlreadyRunning);
    instance = std::move(**lock);
    auto db_lock = lock_folder_database(dir);
    if (!db_lock) {
      // Another folder reaches the same file and its instance holds it. Which folder that is
      // cannot be known from here, so its window cannot be asked for: this start only stops.
      if (db_lock.error().code == ErrorCode::already_running) {
        log::warn(support::kLogTarget, "The database {} is in use by another instance",
                  (dir / support::kDatabaseFileName).string());
      } else {
        log::error(support::kLogTarget, "{}", db_lock.error());
        std::fprintf(stderr, "%s\n", db_lock.error().text.c_str());
      }
      return fail(db_lock.error());
    }
    database_lock = std::move(*db_lock);
    return {};
  };
  Result<std::unique_ptr<db::Database>> database = startup::run_setup(resolver, take_instance_lock);
  if (!database && database.error().code == ErrorCode::already_running) {
    // The running window has been asked to come to the front (when it serves this folder);
    // this start ends without having opened anything. Its startup notice is complete either way
    // (the running window took it, or it did not answer in time, or it serves another folder).
    gdk_notify_startup_complete();
    gdk_display_flush(gdk_display_get_default());
    std::fputs((std::string(kAlreadyRunning) + "\n").c_str(), stderr);
    std::fflush(stderr);
    std::exit(0);
  }
  if (!database) {
    std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n",
                 database.error().text.c_str());
    std::fflush(stderr);
    // Started from a desktop, standard error is seen by no one: the reason is shown too.
    show_start_failure(database.error().text);
    std::exit(101);
  }

  GtkWindow *window = create_main_window(context);
  ShowService show_service{window, *data_dir};
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), &show_service);
  serve_show_requests(*data_dir,
                      [&show_service](const std::string &id, std::function<void(bool)> answer) {
                        on_show_request(&show_service, id, std::move(answer));
                      });

  // The session's secrets end with this run, wiped before the database closes.
  encryption::Session session;
  Bridge bridge;
  bridge.db = database->get();
  bridge.session = &session;
  bridge.hooks = hooks.bridge;
  WebViewOptions view_options{hooks.on_web_context, hooks.controlled_by_automation};
  WebKitWebView *view = open_web_view(window, context, *data_dir, &bridge, view_options);
  if (hooks.on_page_loading)
    hooks.on_page_loading(window, view);

  gtk_main();
  // The window is gone (its destroy handler has already stopped serving, unless it never ran).
  show_service.open = false;
  stop_serving_show_requests(*data_dir);
  // Commands still running or queued when the window closed finish before the database
  // is closed.
  finish_commands(bridge);
}

} // namespace vellacorde::shell
