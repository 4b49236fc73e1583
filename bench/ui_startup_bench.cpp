// Interface start-up: a cold start of the application until its lock screen is drawn,
// against a cold start of a bare WebKitGTK window loading one trivial page from a custom
// scheme, measured in the same run, alternating, and compared by their medians (target:
// at most 1.25 times). Also prints the Brotli size of the embedded script.
//
// Run it on the optimised build under a display and a session bus, e.g.
//   dbus-run-session -- xvfb-run -a build/default/bench_ui_startup [--runs N]
//
// Every start is a new process with the same home and cache folders (warmed by one start
// that is not counted), as when the user starts the installed app again.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/assets.hpp"
#include "support/json.hpp"

namespace {

namespace fs = std::filesystem;
using vellacorde::Json;
using Clock = std::chrono::steady_clock;

struct Program {
  const char *label;
  std::vector<std::string> argv;
  fs::path cache;
};

std::map<std::string, std::string> g_env;

pid_t spawn(const std::vector<std::string> &argv, const fs::path &cache, int signal_fd,
            int stdin_fd = -1) {
  pid_t pid = fork();
  if (pid == 0) {
    for (const auto &[k, v] : g_env)
      setenv(k.c_str(), v.c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    if (signal_fd >= 0) {
      fcntl(signal_fd, F_SETFD, 0); // this one end is inherited; the pipes are close-on-exec
      setenv("VELLACORDE_BENCH_FD", std::to_string(signal_fd).c_str(), 1);
    }
    if (stdin_fd >= 0)
      dup2(stdin_fd, 0);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    std::vector<char *> args;
    for (const std::string &a : argv)
      args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

struct Start {
  double total = 0; // fork until the drawn screen was reported, steady clock
  Json steps;       // the helper's wall-clock times of the steps (see ui_drawn.hpp)
  double fork_epoch = 0;
};

double epoch_now() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One cold start, from the fork until the program reports its screen drawn; nullopt on
// failure.
std::optional<Start> measure(const Program &program) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return std::nullopt;
  Start s;
  s.fork_epoch = epoch_now();
  Clock::time_point start = Clock::now();
  pid_t pid = spawn(program.argv, program.cache, fds[1]);
  close(fds[1]);
  std::string line;
  bool done = false;
  while (!done) {
    pollfd p{fds[0], POLLIN, 0};
    char buffer[4096];
    ssize_t n = 0;
    if (poll(&p, 1, 60000) != 1 || (n = read(fds[0], buffer, sizeof buffer)) <= 0)
      break;
    if (line.empty())
      s.total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    line.append(buffer, static_cast<std::size_t>(n));
    done = line.find('\n') != std::string::npos;
  }
  close(fds[0]);
  int status = 0;
  // The helper closes its window itself; one that hangs is stopped.
  for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    usleep(50000);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (!done)
    return std::nullopt;
  s.steps = Json::parse(line, nullptr, false);
  if (s.steps.is_discarded() || !s.steps.is_object())
    s.steps = Json::object();
  return s;
}

bool set_passphrase(const fs::path &app_dir) {
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0)
    return false;
  pid_t pid = spawn({VELLACORDE_INVOKE, "--data-dir", app_dir.string()}, g_env["HOME"], -1, in[0]);
  close(in[0]);
  const char request[] =
      "{\"cmd\":\"set_passphrase\",\"args\":{\"passphrase\":\"Bench-passphrase-1!\"}}\n";
  bool written = write(in[1], request, sizeof request - 1) == sizeof request - 1;
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::size_t script_brotli_size(std::size_t &served) {
  for (const auto &asset : vellacorde::shell::embedded_assets()) {
    if (asset.content_type == "text/javascript") {
      served = asset.served_size;
      return asset.compressed.size();
    }
  }
  return 0;
}

} // namespace

int main(int argc, char **argv) {
  int runs = 10;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0)
      runs = std::max(1, std::atoi(argv[++i]));
  }
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "bench_ui_startup needs a display (run it under xvfb-run)\n");
    return 2;
  }

  std::string pattern = (fs::temp_directory_path() / "vellacorde-ui-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    return 2;
  const fs::path root = pattern;
  for (const char *sub : {"home", "config", "data", "run"})
    fs::create_directories(root / sub);
  fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
  g_env = {{"HOME", (root / "home").string()},
           {"XDG_CONFIG_HOME", (root / "config").string()},
           {"XDG_DATA_HOME", (root / "data").string()},
           {"XDG_RUNTIME_DIR", (root / "run").string()},
           {"NO_AT_BRIDGE", "1"}};

  // A data folder with a passphrase set, so the app starts on its lock screen.
  if (!set_passphrase(root / "data" / "com.vellacorde.app")) {
    std::fprintf(stderr, "could not prepare the data folder\n");
    fs::remove_all(root);
    return 1;
  }

  const Program programs[] = {
      {"app until the lock screen is drawn",
       {VELLACORDE_APP_PROBE, "Vellacorde Locked"},
       root / "cache-app"},
      {"bare WebKitGTK window, trivial page", {VELLACORDE_BARE_WINDOW}, root / "cache-bare"},
  };
  std::vector<Start> starts[2];
  for (int round = -1; round < runs; ++round) {
    for (int p = 0; p < 2; ++p) {
      auto start = measure(programs[p]);
      if (!start) {
        std::fprintf(stderr, "%s: no drawn screen within 60 s\n", programs[p].label);
        fs::remove_all(root);
        return 1;
      }
      if (round >= 0) // the first round only warms the caches
        starts[p].push_back(*start);
    }
  }
  fs::remove_all(root);

  std::printf("Interface start-up, %d cold starts each (median / fastest):\n", runs);
  std::vector<double> totals[2];
  for (int p = 0; p < 2; ++p) {
    for (const Start &s : starts[p])
      totals[p].push_back(s.total);
    std::printf("  %-52s %8.1f ms / %8.1f ms\n", programs[p].label, median(totals[p]),
                *std::min_element(totals[p].begin(), totals[p].end()));
  }
  double ratio = median(totals[0]) / median(totals[1]);
  std::printf("  ratio app / bare window: %.2fx (target <= 1.25x) %s\n", ratio,
              ratio <= 1.25 ? "ok" : "OVER TARGET");

  // Where the time goes: each step's median, from the helpers' own time stamps.
  struct Step {
    const char *label;
    std::vector<const char *> from; // the first of these present
    const char *to;
  };
  const Step steps[] = {
      {"native start-up (fork until the page is asked for)", {"fork"}, "loadUri"},
      {"page request until the page has arrived", {"loadUri"}, "pageResponse"},
      // The engine keeps no resource timing for our scheme's script, so its fetch (from
      // memory) counts with its parse and run.
      {"script fetch, parse and run (until DOMContentLoaded)", {"pageResponse"}, "contentLoaded"},
      {"first render (until #root has content)", {"contentLoaded"}, "firstContent"},
      {"until the heading is in the document", {"firstContent", "contentLoaded"}, "heading"},
      {"paint (two frames after the heading)", {"heading"}, "drawn"},
  };
  std::printf("Where the start-up time goes (medians, ms):\n  %-52s %10s %10s\n", "step", "app",
              "bare");
  for (const Step &step : steps) {
    double shown[2] = {-1, -1};
    for (int p = 0; p < 2; ++p) {
      std::vector<double> values;
      for (const Start &s : starts[p]) {
        auto time_of = [&s](const char *key) -> std::optional<double> {
          if (std::strcmp(key, "fork") == 0)
            return s.fork_epoch;
          auto it = s.steps.find(key);
          if (it == s.steps.end() || !it->is_number())
            return std::nullopt;
          return it->get<double>();
        };
        std::optional<double> from;
        for (const char *key : step.from)
          if ((from = time_of(key)))
            break;
        std::optional<double> to = time_of(step.to);
        if (from && to)
          values.push_back(*to - *from);
      }
      if (!values.empty())
        shown[p] = median(values);
    }
    std::printf("  %-52s", step.label);
    for (double v : shown) {
      if (v < 0)
        std::printf(" %10s", "-");
      else
        std::printf(" %10.1f", v);
    }
    std::printf("\n");
  }
  std::size_t served = 0;
  std::size_t stored = script_brotli_size(served);
  std::printf("Embedded script: %zu bytes Brotli (%.1f KB; target <= 80 KB) %s, %zu bytes served\n",
              stored, static_cast<double>(stored) / 1000.0, stored <= 80000 ? "ok" : "OVER TARGET",
              served);
  return 0;
}
