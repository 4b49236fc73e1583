#include "services/backup_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "services/pending_temps.hpp"
#include "support/fd_io.hpp"

namespace vellacorde::services {
namespace {

using support::os_error_text;

constexpr const char *kNotRegular = "not a regular file";

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int value) : fd(value) {}
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  ~Fd() {
    if (fd >= 0)
      ::close(fd);
  }
};

// Copies the open regular file `source` to `name` in the folder `dir`: a temporary file
// there first, then a rename over `name`, which replaces whatever entry has that name
// instead of writing through it.
Status copy_to(int source, mode_t mode, int dir, const std::string &folder,
               const std::string &name) {
  static std::atomic<unsigned> counter{0};
  const std::string base = name.substr(0, 96);
  std::string temp_name;
  std::optional<PendingTemp> pending; // outlives the temporary file
  Fd temp;
  for (int attempt = 0; attempt < 100 && temp.fd < 0; ++attempt) {
    temp_name =
        fmt::format(".{}.{}-{}.tmp", base, static_cast<long>(::getpid()), counter.fetch_add(1));
    temp.fd =
        ::openat(dir, temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
    if (temp.fd < 0 && errno != EEXIST)
      return fail(os_error_text(errno));
  }
  if (temp.fd >= 0)
    pending.emplace(std::filesystem::path(folder) / temp_name);
  if (temp.fd < 0)
    return fail(os_error_text(EEXIST));

  auto copied = [&]() -> Status {
    if (auto read = support::read_chunks(
            source, [&](std::string_view chunk) { return support::write_all(temp.fd, chunk); });
        !read)
      return read;
    if (::fsync(temp.fd) != 0)
      return fail(os_error_text(errno));
    int fd = std::exchange(temp.fd, -1);
    if (::close(fd) != 0)
      return fail(os_error_text(errno));
    if (::renameat(dir, temp_name.c_str(), dir, name.c_str()) != 0)
      return fail(os_error_text(errno));
    return {};
  }();
  if (!copied)
    ::unlinkat(dir, temp_name.c_str(), 0);
  return copied;
}

// Opens a file already known to be regular, without blocking on a FIFO swapped in since,
// and checks it again on the open descriptor.
Result<int> open_regular(int dir, const char *path, int extra_flags, struct stat &info) {
  int fd = ::openat(dir, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extra_flags);
  if (fd < 0)
    return fail(errno == ELOOP ? kNotRegular : os_error_text(errno));
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(kNotRegular);
  }
  return fd;
}

constexpr const char *kFolderIsLink = "the documents folder is a symbolic link";

// Opens the documents folder itself, never a folder that a symbolic link of that name points
// to. On failure answers -1 with `error` set; `error` 0 means the folder is a link.
int open_folder(const std::string &folder, int &error) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0)
    return fd;
  error = errno;
  struct stat link {};
  if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
    error = 0;
  return -1;
}

} // namespace

std::string safe_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
    return {};
  std::string safe(name);
  for (char &c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || byte < 0x20 || byte == 0x7f)
      c = '_';
  }
  return safe;
}

std::string claim_copy_name(CopyNames &names, const std::string &name) {
  const std::string safe = safe_file_name(name);
  if (safe.empty())
    return {};
  if (names.taken.insert(safe).second)
    return safe;
  const std::filesystem::path path(safe);
  const std::string stem = path.stem().string();
  const std::string extension = path.extension().string();
  for (unsigned n = 2;; ++n) {
    std::string candidate = fmt::format("{} ({}){}", stem, n, extension);
    if (names.taken.insert(candidate).second)
      return candidate;
  }
}

Result<Copied> copy_into_folder(const std::string &source, const std::string &folder,
                                const std::string &name) {
  if (source.empty() || source.front() != '/')
    return fail("the path is not absolute");
  struct stat info {};
  if (::lstat(source.c_str(), &info) != 0)
    return Copied::source_absent;
  if (S_ISLNK(info.st_mode))
    return fail("the document file is a symbolic link");
  if (!S_ISREG(info.st_mode))
    return fail(kNotRegular);
  auto opened = open_regular(AT_FDCWD, source.c_str(), O_NOFOLLOW, info);
  RETURN_IF_ERROR(opened);
  Fd input(*opened);
  int error = 0;
  Fd dir(open_folder(folder, error));
  if (dir.fd < 0)
    return fail(error == 0 ? kFolderIsLink : os_error_text(error));
  RETURN_IF_ERROR(copy_to(input.fd, info.st_mode, dir.fd, folder, name));
  return Copied::done;
}

Result<Copied> copy_within_folder(const std::string &folder, const std::string &from,
                                  const std::string &to) {
  int error = 0;
  Fd dir(open_folder(folder, error));
  if (dir.fd < 0) {
    if (error == 0)
      return fail(kFolderIsLink);
    if (error == ENOENT || error == ENOTDIR)
      return Copied::source_absent;
    return fail(os_error_text(error));
  }
  struct stat info {};
  if (::fstatat(dir.fd, from.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return Copied::source_absent;
  if (!S_ISREG(info.st_mode))
    return fail(kNotRegular);
  auto opened = open_regular(dir.fd, from.c_str(), O_NOFOLLOW, info);
  RETURN_IF_ERROR(opened);
  Fd input(*opened);
  RETURN_IF_ERROR(copy_to(input.fd, info.st_mode, dir.fd, folder, to));
  return Copied::done;
}

} // namespace vellacorde::services
