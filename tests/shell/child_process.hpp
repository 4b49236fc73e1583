#pragma once
// A child process for the window tests: its own home and XDG folders under a scratch
// directory, standard output and error in files there, waited for with a deadline.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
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

namespace vellacorde::shell_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

struct Finished {
  std::optional<int> exit_code; // absent when ended by a signal
  bool timed_out = false;
  std::string err;
};

// One child process with a private home; standard output and error go to files.
struct Child {
  fs::path root;
  std::map<std::string, std::string> env;
  std::vector<std::string> unset;
  // Standard input, when set; otherwise the test's own.
  std::optional<fs::path> input;
  pid_t pid = -1;

  explicit Child(const fs::path &dir) : root(dir) {
    fs::create_directories(root / "home");
    fs::create_directories(root / "run");
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    env["HOME"] = (root / "home").string();
    env["XDG_DATA_HOME"] = (root / "data").string();
    env["XDG_CACHE_HOME"] = (root / "cache").string();
    env["XDG_CONFIG_HOME"] = (root / "config").string();
    env["XDG_RUNTIME_DIR"] = (root / "run").string();
    env["NO_AT_BRIDGE"] = "1";
  }

  fs::path err_path() const { return root / "stderr.txt"; }
  std::string out() const { return read_file(root / "stdout.txt"); }
  std::string err() const { return read_file(err_path()); }

  void start(const std::vector<std::string> &argv, bool log_info) {
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (const auto &[k, v] : env)
        setenv(k.c_str(), v.c_str(), 1);
      for (const std::string &k : unset)
        unsetenv(k.c_str());
      unsetenv("VELLACORDE_LOG");
      unsetenv("VELLACORDE_LOG_STYLE");
      if (log_info)
        setenv("VELLACORDE_LOG", "info", 1);
      int out = open((root / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(err_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, 1);
      dup2(err, 2);
      if (input) {
        int in = open(input->c_str(), O_RDONLY);
        dup2(in, 0);
      }
      std::vector<char *> args;
      for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }

  // Waits for the child to end; past the deadline it is killed and reported as timed out.
  Finished wait(std::chrono::seconds limit) {
    Finished f;
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        f.timed_out = true;
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    if (!f.timed_out && WIFEXITED(status))
      f.exit_code = WEXITSTATUS(status);
    f.err = err();
    pid = -1;
    return f;
  }

  // True once standard error holds `text` while the child is still running.
  bool wait_for_output(const std::string &text, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (err().find(text) != std::string::npos)
        return true;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) != 0) {
        pid = -1;
        return false;
      }
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  bool running() {
    int status = 0;
    return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
  }

  void stop() {
    if (pid <= 0)
      return;
    kill(pid, SIGTERM);
    wait(10s);
  }

  ~Child() { stop(); }
};

} // namespace vellacorde::shell_test
