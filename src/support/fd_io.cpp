/*
 * Carries out the descriptor calls whose failures are reported as the system's text, except for
 * the folder sync, which reports nothing.
 */
#include "support/fd_io.hpp"

#include <fcntl.h>

#include <system_error>

namespace vellacorde::support {

std::string os_error_text(int code) { return std::system_category().message(code); }

Status UniqueFd::close() {
  // The descriptor is given up before closing, so the destructor cannot close the same number
  // again, even after a failure.
  const int owned = std::exchange(fd, -1);
  if (owned >= 0 && ::close(owned) != 0)
    return fail(os_error_text(errno));
  return {};
}

void sync_folder_at(const std::string &path) {
  UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd >= 0)
    ::fsync(dir.fd);
}

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return fail(os_error_text(errno));
    }
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

} // namespace vellacorde::support
