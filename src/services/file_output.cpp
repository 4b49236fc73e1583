#include "services/file_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "services/pending_temps.hpp"
#include "support/fd_io.hpp"
#include "support/private_files.hpp"

namespace vellacorde::services {
namespace {

using support::os_error_text;
using support::write_all;

// Closes and removes the temporary file unless it was handed over to the
// target.
struct TempFile {
  std::string path;
  int fd = -1;
  bool keep = false;
  ~TempFile() {
    if (fd >= 0)
      ::close(fd);
    if (!keep && !path.empty())
      ::unlink(path.c_str());
  }
};

} // namespace

// How the written file's permission bits are decided.
struct ModeRule {
  // The bits a new file is created with (less the process's mask).
  unsigned create = 0666;
  // Exactly these bits, whatever the target had before; otherwise a replaced file keeps its own.
  std::optional<unsigned> fixed;
};

static Status write_atomic(const std::string &path, std::string_view bytes, ModeRule rule) {
  const std::optional<unsigned> fixed_mode = rule.fixed;
  namespace fs = std::filesystem;
  const fs::path target(path);
  fs::path folder = target.parent_path();
  if (folder.empty())
    folder = ".";
  // Shortened so a long target name cannot push the temporary name past the
  // name limit.
  const std::string base = target.filename().string().substr(0, 96);

  // A name of our own in the same folder, so the final rename stays on one file
  // system.
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // Outlives the temporary file, so a kill at any point leaves it noted for the next start.
  std::optional<PendingTemp> pending;
  TempFile temp;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = fmt::format(".{}.{}-{}-{}.tmp", base, static_cast<long>(::getpid()), stamp,
                                   counter.fetch_add(1));
    std::string candidate = (folder / name).string();
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, rule.create);
    if (fd >= 0) {
      temp.path = std::move(candidate);
      temp.fd = fd;
      pending.emplace(temp.path);
      break;
    }
    if (errno != EEXIST)
      return fail(os_error_text(errno));
  }
  if (temp.fd < 0)
    return fail(os_error_text(EEXIST));

  struct stat existing {};
  if (fixed_mode) {
    if (::fchmod(temp.fd, *fixed_mode) != 0)
      return fail(os_error_text(errno));
  } else if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
    if (::fchmod(temp.fd, existing.st_mode & 07777) != 0)
      return fail(os_error_text(errno));
  }

  RETURN_IF_ERROR(write_all(temp.fd, bytes));
  if (::fsync(temp.fd) != 0)
    return fail(os_error_text(errno));
  int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0)
    return fail(os_error_text(errno));
  if (::rename(temp.path.c_str(), path.c_str()) != 0)
    return fail(os_error_text(errno));
  temp.keep = true;

  // Make the rename itself durable; the file is already complete, so a failure
  // here is not reported as a failed write.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Status write_file_atomic(const std::string &path, std::string_view bytes) {
  return write_atomic(path, bytes, ModeRule{});
}

Status write_file_atomic(const std::string &path, std::string_view bytes, unsigned mode) {
  return write_atomic(path, bytes, ModeRule{mode, mode});
}

Status write_private_file_atomic(const std::string &path, std::string_view bytes) {
  return write_atomic(path, bytes, ModeRule{support::kPrivateFileMode, std::nullopt});
}

} // namespace vellacorde::services
