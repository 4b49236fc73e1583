#pragma once
// The test harness (vellacorde-invoke) as a child process driven request by request: a pipe to
// its standard input and one from its standard output. It keeps the data folder's locks until
// it is destroyed.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/json.hpp"

namespace vellacorde::shell_test {

// The harness with a pipe to its standard input and one from its standard output.
struct Harness {
  pid_t pid = -1;
  FILE *to = nullptr;
  FILE *from = nullptr;

  explicit Harness(const std::filesystem::path &data_dir) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
      throw std::runtime_error("pipe");
    pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      ::unsetenv("VELLACORDE_LOG");
      ::execl(VELLACORDE_INVOKE, VELLACORDE_INVOKE, "--data-dir", data_dir.c_str(),
              "--memory-credential-store", static_cast<char *>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to = ::fdopen(in[1], "w");
    from = ::fdopen(out[0], "r");
  }
  ~Harness() {
    if (to)
      std::fclose(to);
    if (from)
      std::fclose(from);
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }

  // One request; the reply's "ok" member (a command's JSON text reply parsed once more).
  Json call(const std::string &cmd, const Json &args) {
    std::string line = compact(Json{{"cmd", cmd}, {"args", args}}) + "\n";
    std::fputs(line.c_str(), to);
    std::fflush(to);
    char buffer[65536];
    if (!std::fgets(buffer, sizeof buffer, from))
      throw std::runtime_error("no reply to " + cmd);
    Json reply = Json::parse(buffer);
    if (!reply.contains("ok"))
      throw std::runtime_error(cmd + ": " + reply.dump());
    Json ok = reply["ok"];
    if (ok.is_string()) {
      Json inner = Json::parse(ok.get<std::string>(), nullptr, false);
      if (!inner.is_discarded())
        return inner;
    }
    return ok;
  }
};

} // namespace vellacorde::shell_test
