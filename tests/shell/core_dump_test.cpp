// No process of the running app can leave a core dump: the window's process and every process
// the engine starts for it (page, network, GPU and sandbox helpers) hold the typed passphrase
// or decrypted values. Read from /proc while the window shows its page, with the core limit
// the app was started with raised as far as this account may raise it, as a user's
// `ulimit -c unlimited` does.
//
// What keeps a process's memory out of a dump, under either kind of kernel.core_pattern:
// - An undumpable process is never dumped: the kernel gives up before it looks at the pattern,
//   so neither a core file nor a piped handler (systemd-coredump, apport) sees its memory.
// - A file pattern: the kernel writes no file while the soft core limit is below a page.
// - A piped handler: the kernel ignores the limit and streams the whole memory to the handler,
//   passing the soft limit as its %c; systemd-coredump keeps nothing below a page.
// A process can raise its soft limit up to its hard one, so only a hard limit of zero keeps
// the soft one there. Hence: undumpable, or both limits zero.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"

namespace vellacorde {
namespace {

using namespace shell_test;

struct Process {
  pid_t pid = 0;
  std::string name;
  std::string soft_core;
  std::string hard_core;
  bool undumpable = false;
};

// The value after `key` on its line of a /proc file ("PPid:\t1" gives "1").
std::optional<std::string> field(const std::string &text, const std::string &key) {
  for (const std::string &line : lines_of(text)) {
    if (line.starts_with(key)) {
      std::istringstream rest(line.substr(key.size()));
      std::string value;
      rest >> value;
      return value;
    }
  }
  return std::nullopt;
}

std::optional<Process> read_process(pid_t pid) {
  const fs::path proc = fs::path("/proc") / std::to_string(pid);
  const std::string status = read_file(proc / "status");
  const std::string limits = read_file(proc / "limits");
  struct stat st {};
  if (status.empty() || limits.empty() || ::stat(proc.c_str(), &st) != 0)
    return std::nullopt; // ended meanwhile
  Process p;
  p.pid = pid;
  p.name = field(status, "Name:").value_or("?");
  // "Max core file size        0                    0                    bytes"
  for (const std::string &line : lines_of(limits)) {
    if (line.starts_with("Max core file size")) {
      std::istringstream values(line.substr(18));
      values >> p.soft_core >> p.hard_core;
    }
  }
  // The kernel gives an undumpable process's /proc entries to root; a process running as root
  // cannot be told apart this way, and then only its limits count.
  const std::string uid = field(status, "Uid:").value_or("");
  p.undumpable = st.st_uid == 0 && uid != "0";
  return p;
}

// `root` and every process below it, found through each process's parent.
std::vector<Process> process_tree(pid_t root) {
  std::multimap<pid_t, pid_t> children;
  for (const auto &entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    if (auto parent = field(read_file(entry.path() / "status"), "PPid:"))
      children.emplace(std::stoi(*parent), std::stoi(name));
  }
  std::vector<Process> tree;
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    const pid_t pid = todo.back();
    todo.pop_back();
    if (auto p = read_process(pid))
      tree.push_back(*p);
    auto [begin, end] = children.equal_range(pid);
    for (auto it = begin; it != end; ++it)
      todo.push_back(it->second);
  }
  return tree;
}

bool has_process(const std::vector<Process> &tree, const std::string &prefix) {
  for (const Process &p : tree) {
    if (p.name.starts_with(prefix))
      return true;
  }
  return false;
}

// The test's own core limit, raised for the children it starts and restored after.
struct RaisedCoreLimit {
  rlimit saved{};
  RaisedCoreLimit() {
    ::getrlimit(RLIMIT_CORE, &saved);
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_CORE, &unlimited) != 0) {
      const rlimit up_to_hard{saved.rlim_max, saved.rlim_max};
      ::setrlimit(RLIMIT_CORE, &up_to_hard);
    }
  }
  ~RaisedCoreLimit() { ::setrlimit(RLIMIT_CORE, &saved); }
};

TEST(CoreDumps, NoProcessOfTheAppCanLeaveACoreDump) {
  std::string pattern = (fs::temp_directory_path() / "vellacorde-cores-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  const std::string core_pattern = read_file("/proc/sys/kernel/core_pattern");
  RaisedCoreLimit raised;

  struct Case {
    const char *name;
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {"shipped program", {VELLACORDE_APP}},
      {"automation program", {VELLACORDE_AUTOMATION, "--automation"}},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Child child(dir / std::to_string(n++));
    child.start(c.argv, /*log_info=*/true);
    ASSERT_TRUE(child.wait_for_output("Vellacorde initialized successfully", 60s)) << child.err();

    // The engine starts its processes as the page loads.
    std::vector<Process> tree;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    do {
      std::this_thread::sleep_for(200ms);
      tree = process_tree(child.pid);
    } while (!(has_process(tree, "WebKitWebProces") && has_process(tree, "WebKitNetworkPr")) &&
             std::chrono::steady_clock::now() < deadline);
    ASSERT_TRUE(has_process(tree, "WebKitWebProces")) << child.err();
    ASSERT_TRUE(has_process(tree, "WebKitNetworkPr")) << child.err();

    for (const Process &p : tree) {
      EXPECT_TRUE(p.undumpable || (p.soft_core == "0" && p.hard_core == "0"))
          << p.name << " (" << p.pid
          << ") is not seen undumpable and its core limits (soft / hard) "
          << "are " << p.soft_core << " / " << p.hard_core << "; kernel.core_pattern is "
          << core_pattern;
    }
    child.stop();
  }
  fs::remove_all(dir);
}

} // namespace
} // namespace vellacorde
