#include "services/file_output.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "support/private_files.hpp"

namespace vellacorde::services {
namespace {

namespace fs = std::filesystem;
using support::os_error_text;

// The one unique temporary name for `target`; the form pending_temps recognises.
std::string unique_temp_name(const std::string &target) {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // Shortened so a long target name cannot push the temporary name past the name limit.
  return fmt::format(".{}.{}-{}-{}.tmp", target.substr(0, 96), static_cast<long>(::getpid()), stamp,
                     counter.fetch_add(1));
}

// A name in `folder` as `dir` takes it.
std::string at_name(int dir, const fs::path &folder, const std::string &name) {
  return dir == AT_FDCWD ? (folder / name).string() : name;
}

Status apply_mode(const TempFile &temp, int dir, const std::string &target, const FileMode &mode) {
  struct stat existing {};
  if (mode.exact) {
    if (::fchmod(temp.fd.fd, *mode.exact) != 0)
      return fail(os_error_text(errno));
  } else if (mode.keep_replaced && ::fstatat(dir, target.c_str(), &existing, 0) == 0 &&
             S_ISREG(existing.st_mode)) {
    if (::fchmod(temp.fd.fd, existing.st_mode & 07777) != 0)
      return fail(os_error_text(errno));
  }
  return {};
}

} // namespace

TempFile::TempFile(TempFile &&other) noexcept
    : dir(other.dir), at(std::exchange(other.at, {})), fd(std::move(other.fd)),
      note(std::move(other.note)), placed(other.placed) {}

TempFile::~TempFile() {
  if (!placed && !at.empty())
    ::unlinkat(dir, at.c_str(), 0);
}

Result<TempFile> create_temp_file(int dir, const fs::path &folder, const std::string &target,
                                  const FileMode &mode, TempName naming) {
  TempFile temp;
  temp.dir = dir;
  for (int attempt = 0; attempt < 100 && temp.fd.fd < 0; ++attempt) {
    const std::string name =
        naming == TempName::unique ? unique_temp_name(target) : std::string(kTempPrefix) + target;
    std::string candidate = at_name(dir, folder, name);
    std::unique_ptr<PendingTemp> note;
    if (naming == TempName::unique) {
      // A name already taken is never noted: a note must not name a file that is not ours.
      struct stat taken {};
      if (::fstatat(dir, candidate.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
        continue;
      // Noted before the file exists, so that a kill at any moment leaves a note naming it.
      note = std::make_unique<PendingTemp>(folder, dir, name);
      reached_temp_point(TempPoint::reserved, folder / name);
    }
    const int fd = ::openat(dir, candidate.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode.create);
    if (fd >= 0) {
      temp.fd.fd = fd;
      temp.at = std::move(candidate);
      if (note) {
        reached_temp_point(TempPoint::created, folder / name);
        note->created(fd);
        temp.note = std::move(note);
        reached_temp_point(TempPoint::noted, folder / name);
      }
      break;
    }
    if (errno != EEXIST)
      return fail(os_error_text(errno));
    // A leftover of a carried name is never the user's: it is from a run that ended before
    // finishing it.
    if (naming == TempName::carries_target)
      ::unlinkat(dir, candidate.c_str(), 0);
  }
  if (temp.fd.fd < 0)
    return fail(os_error_text(EEXIST));
  RETURN_IF_ERROR(apply_mode(temp, dir, at_name(dir, folder, target), mode));
  return temp;
}

Status finish_temp_file(TempFile &temp) {
  if (::fsync(temp.fd.fd) != 0)
    return fail(os_error_text(errno));
  return temp.fd.close();
}

Status place_temp_file(TempFile &temp, const std::string &target) {
  if (::renameat(temp.dir, temp.at.c_str(), temp.dir, target.c_str()) != 0)
    return fail(os_error_text(errno));
  temp.placed = true;
  return {};
}

void sync_folder(int dir) { ::fsync(dir); }

Status write_file_whole(const std::string &path, std::string_view bytes, const FileMode &mode) {
  const fs::path target(path);
  fs::path folder = target.parent_path();
  if (folder.empty())
    folder = ".";
  // Paths, not a folder descriptor: a folder the user may write to but not list still takes
  // the file.
  ASSIGN_OR_RETURN(auto temp, create_temp_file(AT_FDCWD, folder, target.filename().string(), mode));
  RETURN_IF_ERROR(support::write_all(temp.fd.fd, bytes));
  RETURN_IF_ERROR(finish_temp_file(temp));
  reached_temp_point(TempPoint::written, temp.at);
  RETURN_IF_ERROR(place_temp_file(temp, path));
  reached_temp_point(TempPoint::placed, temp.at);
  support::sync_folder_at(folder);
  return {};
}

Status write_file_atomic(const std::string &path, std::string_view bytes) {
  return write_file_whole(path, bytes, FileMode{0666, std::nullopt, true});
}

Status write_file_atomic(const std::string &path, std::string_view bytes, unsigned mode) {
  return write_file_whole(path, bytes, FileMode{mode, mode, false});
}

Status write_private_file_atomic(const std::string &path, std::string_view bytes) {
  return write_file_whole(path, bytes, FileMode{support::kPrivateFileMode, std::nullopt, true});
}

} // namespace vellacorde::services
