/*
 * Checks which folder app_data_dir() picks for given values of XDG_DATA_HOME and HOME. Each test
 * pins both variables through EnvOverride objects before the call, and their destructors put the
 * old values back. The environment belongs to the whole process, so an override left in place
 * would reach later tests.
 */
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "shell/app_dirs.hpp"

namespace vellacorde::shell {
namespace {

// Sets or clears one variable for the test's duration.
struct EnvOverride {
  std::string name;
  std::optional<std::string> saved;
  EnvOverride(std::string n, const char *value) : name(std::move(n)) {
    // Copied into a string at once, since the pointer from getenv may go stale once setenv changes
    // the variable.
    if (const char *old = std::getenv(name.c_str()))
      saved = old;
    if (value) {
      setenv(name.c_str(), value, 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  ~EnvOverride() {
    if (saved) {
      setenv(name.c_str(), saved->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
};

TEST(AppDataDir, FollowsTheXdgRules) {
  struct Case {
    const char *xdg_data_home;
    const char *home;
    const char *expected;
  };
  const Case cases[] = {
      {"/data/xdg", "/home/ann", "/data/xdg/com.vellacorde.app"},
      {nullptr, "/home/ann", "/home/ann/.local/share/com.vellacorde.app"},
      {"", "/home/ann", "/home/ann/.local/share/com.vellacorde.app"},
      {"relative/dir", "/home/ann", "/home/ann/.local/share/com.vellacorde.app"},
  };
  for (const Case &c : cases) {
    // Both overrides live for one pass of the loop, so each case starts from the original
    // environment.
    EnvOverride xdg("XDG_DATA_HOME", c.xdg_data_home);
    EnvOverride home("HOME", c.home);
    Result<std::filesystem::path> dir = app_data_dir();
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(dir->string(), c.expected);
  }
}

TEST(AppDataDir, WithoutHomeUsesThePasswordDatabase) {
  EnvOverride xdg("XDG_DATA_HOME", nullptr);
  EnvOverride home("HOME", nullptr);
  Result<std::filesystem::path> dir = app_data_dir();
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_TRUE(dir->is_absolute());
  EXPECT_TRUE(dir->string().ends_with("/.local/share/com.vellacorde.app")) << dir->string();
}

} // namespace
} // namespace vellacorde::shell
