#include "services/pending_temps.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <system_error>

#include <fmt/format.h>
#include <re2/re2.h>

#include "support/fd_io.hpp"
#include "support/log.hpp"

namespace vellacorde::services {
namespace {

namespace fs = std::filesystem;

constexpr const char *kTarget = "vellacorde_lib::services";

std::mutex dir_mutex;
fs::path &notes_dir() {
  static fs::path dir;
  return dir;
}

fs::path current_notes_dir() {
  std::lock_guard<std::mutex> guard(dir_mutex);
  return notes_dir();
}

std::string read_note(const fs::path &note) {
  int fd = ::open(note.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return {};
  std::string text;
  auto read = support::read_chunks(fd, [&](std::string_view chunk) -> Status {
    text.append(chunk);
    if (text.size() > 8192)
      return fail("note too long");
    return {};
  });
  ::close(fd);
  return read ? text : std::string();
}

} // namespace

void set_pending_temps_dir(const fs::path &dir) {
  std::lock_guard<std::mutex> guard(dir_mutex);
  notes_dir() = dir;
}

bool is_own_temp_name(std::string_view name) {
  // The one form written now (services/file_output).
  static const RE2 current(R"(\..+\.[0-9]+-[0-9]+-[0-9]+\.tmp)");
  // The form earlier releases gave document copies: a run of one killed mid-copy may have left
  // a file and its note behind.
  static const RE2 earlier(R"(\.vellacorde-staged\.[0-9]+-[0-9]+\.tmp)");
  return RE2::FullMatch(name, current) || RE2::FullMatch(name, earlier);
}

PendingTemp::PendingTemp(const fs::path &temp_path) {
  const fs::path dir = current_notes_dir();
  if (dir.empty())
    return;
  std::error_code ec;
  const fs::path absolute = fs::absolute(temp_path, ec);
  if (ec)
    return;
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return;
  static std::atomic<unsigned> counter{0};
  const fs::path note =
      dir / fmt::format("{}-{}.note", static_cast<long>(::getpid()), counter.fetch_add(1));
  int fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return;
  const bool written = support::write_all(fd, absolute.string()).has_value();
  ::close(fd);
  if (!written) {
    ::unlink(note.c_str());
    return;
  }
  note_ = note;
}

PendingTemp::~PendingTemp() {
  if (!note_.empty())
    ::unlink(note_.c_str());
}

std::size_t remove_leftover_temps() {
  const fs::path dir = current_notes_dir();
  std::size_t removed = 0;
  std::error_code ec;
  if (dir.empty() || !fs::is_directory(fs::symlink_status(dir, ec)))
    return 0;
  for (const auto &entry : fs::directory_iterator(dir, ec)) {
    const fs::path note = entry.path();
    if (note.extension() != ".note")
      continue;
    const fs::path temp = read_note(note);
    struct stat info {};
    if (temp.is_absolute() && is_own_temp_name(temp.filename().string()) &&
        ::lstat(temp.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      if (::unlink(temp.c_str()) == 0)
        ++removed;
      else
        log::warn(kTarget, "Could not remove a leftover temporary file: {}",
                  support::os_error_text(errno));
    }
    ::unlink(note.c_str());
  }
  if (removed > 0)
    log::info(kTarget, "Removed {} temporary file(s) left by an interrupted write", removed);
  return removed;
}

} // namespace vellacorde::services
