#include "shell/app_dirs.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/app_identity.hpp"

namespace vellacorde::shell {

namespace {

bool is_absolute(const char *path) { return path != nullptr && path[0] == '/'; }

std::string home_from_password_database() {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
  passwd entry{};
  passwd *found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return {};
  return is_absolute(found->pw_dir) ? found->pw_dir : std::string();
}

} // namespace

Result<std::filesystem::path> app_data_dir() {
  // The XDG rules: an absolute $XDG_DATA_HOME; otherwise (unset, empty or relative)
  // ~/.local/share with the home folder from $HOME or the password database. Read on each
  // call, so a changed environment is seen.
  std::filesystem::path base;
  if (const char *xdg = std::getenv("XDG_DATA_HOME"); is_absolute(xdg)) {
    base = xdg;
  } else {
    const char *home_env = std::getenv("HOME");
    std::string home = is_absolute(home_env) ? home_env : home_from_password_database();
    if (home.empty())
      return fail("unknown path");
    base = std::filesystem::path(home) / ".local" / "share";
  }
  return base / support::kAppIdentifier;
}

} // namespace vellacorde::shell
