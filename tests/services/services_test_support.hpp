#pragma once
// Small helpers of the document tests: a temporary folder, a pinned clock, external tools.
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/time.hpp"

namespace vellacorde::services::testing {

// 2026-03-04, so every generated date reads the same.
inline void pin_clock() {
  // 2026-03-04T12:00:00Z, in seconds since the epoch (this file also builds as C++17).
  timeutil::set_clock_for_tests([] {
    return timeutil::Clock::time_point{
        std::chrono::duration_cast<timeutil::Clock::duration>(std::chrono::seconds{1772625600})};
  });
}
inline constexpr const char *kPinnedDate = "2026-03-04";

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vellacorde-docs-XXXXXX");
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string file(const std::string &name) const { return (path / name).string(); }
  std::size_t entry_count() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path),
                                                  std::filesystem::directory_iterator()));
  }
};

inline std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Single-quoted for the shell; our own temporary paths only.
inline std::string quoted(const std::string &text) {
  std::string out = "'";
  for (char c : text)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct CommandOutput {
  int exit_code = -1;
  std::string output; // standard output and standard error
};

inline CommandOutput run_command(const std::string &command) {
  CommandOutput result;
  FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe)
    return result;
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    result.output.append(buffer.data(), n);
  }
  int status = ::pclose(pipe);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline bool have_tool(const std::string &name) {
  return run_command("command -v " + name + " >/dev/null").exit_code == 0;
}

} // namespace vellacorde::services::testing
