/*
 * Removes permission bits from an existing path, calling chmod only when some bit has to go.
 */
#include "support/private_files.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "support/fd_io.hpp"

namespace vellacorde::support {

Status narrow_mode(const std::string &path, mode_t allowed) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT ? Status{} : fail(os_error_text(errno));
  const mode_t current = st.st_mode & 07777;
  // With 0600 allowed, 0644 becomes 0600 and 0400 stays 0400.
  const mode_t narrowed = current & allowed;
  if (narrowed == current)
    return {};
  if (::chmod(path.c_str(), narrowed) != 0)
    return fail(os_error_text(errno));
  return {};
}

} // namespace vellacorde::support
