#include "services/pending_temps.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>

#include <fmt/format.h>
#include <re2/re2.h>

#include "db/file_identity.hpp"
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

// What a note says: the file's absolute path and, in notes of this release, the device and
// inode of its folder and of the file itself.
struct Identity {
  db::ObjectIdentity folder;
  db::ObjectIdentity file;
};
struct Note {
  fs::path file;
  std::optional<Identity> identity;
};

// "identity {folder device} {folder inode} {device} {inode}", a line feed, then the path. An
// earlier release's note is the path alone, which, being absolute, never starts with the tag.
constexpr std::string_view kIdentityTag = "identity ";

std::string note_text(const Identity &id, const fs::path &file) {
  return fmt::format("{}{} {} {} {}\n{}", kIdentityTag, id.folder.device, id.folder.inode,
                     id.file.device, id.file.inode, file.string());
}

std::optional<Note> parse_note(std::string_view text) {
  if (!text.starts_with(kIdentityTag))
    return Note{fs::path(text), std::nullopt};
  static const RE2 pattern(R"(identity ([0-9]{1,20}) ([0-9]{1,20}) ([0-9]{1,20}) ([0-9]{1,20})\n)");
  re2::StringPiece input(text.data(), text.size());
  Identity id;
  if (!RE2::Consume(&input, pattern, &id.folder.device, &id.folder.inode, &id.file.device,
                    &id.file.inode))
    return std::nullopt;
  return Note{fs::path(std::string(input.data(), input.size())), id};
}

// The folder a note of this release names, opened as the write reached it, only while it is
// still the folder noted.
support::UniqueFd open_noted_folder(const fs::path &folder, const Identity &id) {
  support::UniqueFd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat info {};
  if (fd.fd < 0 || ::fstat(fd.fd, &info) != 0 || !S_ISDIR(info.st_mode) ||
      db::object_identity(info) != id.folder)
    return support::UniqueFd();
  return fd;
}

// The part of `path` below `base`, when `path` lies inside it.
std::optional<fs::path> below(const fs::path &path, const fs::path &base) {
  auto [at_base, at_path] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  if (at_base != base.end())
    return std::nullopt;
  fs::path rest;
  for (; at_path != path.end(); ++at_path)
    rest /= *at_path;
  return rest;
}

// The folder an earlier release's note names, opened by walking down from the data folder
// (the notes folder's parent) without following a symbolic link; nothing when it lies
// elsewhere. Such a note says nothing else about the file, so only the data folder's own
// files are taken on its word.
support::UniqueFd open_folder_inside(const fs::path &folder, const fs::path &data) {
  if (!folder.is_absolute() || folder.lexically_normal() != folder)
    return support::UniqueFd();
  std::error_code ec;
  std::optional<fs::path> rest = below(folder, data);
  if (!rest) {
    // Earlier releases noted some paths with the data folder's links resolved.
    const fs::path resolved = fs::canonical(data, ec);
    if (ec || !(rest = below(folder, resolved)))
      return support::UniqueFd();
  }
  support::UniqueFd at(::open(data.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (const auto &part : *rest) {
    if (at.fd < 0)
      break;
    support::UniqueFd next(
        ::openat(at.fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (next.fd >= 0 && (::fstat(next.fd, &info) != 0 || !S_ISDIR(info.st_mode)))
      return support::UniqueFd();
    std::swap(at.fd, next.fd);
  }
  return at;
}

enum class Removal { removed, kept, failed };

Removal remove_noted(const Note &note, const fs::path &data) {
  const fs::path &file = note.file;
  const std::string name = file.filename().string();
  if (!file.is_absolute() || !is_own_temp_name(name))
    return Removal::kept;
  support::UniqueFd folder = note.identity ? open_noted_folder(file.parent_path(), *note.identity)
                                           : open_folder_inside(file.parent_path(), data);
  struct stat info {};
  if (folder.fd < 0 || ::fstatat(folder.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode))
    return Removal::kept;
  if (note.identity && db::object_identity(info) != note.identity->file)
    return Removal::kept;
  return ::unlinkat(folder.fd, name.c_str(), 0) == 0 ? Removal::removed : Removal::failed;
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

PendingTemp::PendingTemp(const fs::path &temp_path, int dir, int fd) {
  const fs::path notes = current_notes_dir();
  if (notes.empty())
    return;
  std::error_code ec;
  const fs::path absolute = fs::absolute(temp_path, ec);
  if (ec)
    return;
  struct stat file {};
  struct stat folder {};
  const int folder_read =
      dir == AT_FDCWD ? ::stat(absolute.parent_path().c_str(), &folder) : ::fstat(dir, &folder);
  if (::fstat(fd, &file) != 0 || folder_read != 0)
    return;
  const Identity id{db::object_identity(folder), db::object_identity(file)};
  if (::mkdir(notes.c_str(), 0700) != 0 && errno != EEXIST)
    return;
  static std::atomic<unsigned> counter{0};
  const fs::path note =
      notes / fmt::format("{}-{}.note", static_cast<long>(::getpid()), counter.fetch_add(1));
  int note_fd = ::open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (note_fd < 0)
    return;
  const bool written = support::write_all(note_fd, note_text(id, absolute)).has_value();
  ::close(note_fd);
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
  const fs::path data = dir.parent_path();
  for (const auto &entry : fs::directory_iterator(dir, ec)) {
    const fs::path note_path = entry.path();
    if (note_path.extension() != ".note")
      continue;
    if (auto note = parse_note(read_note(note_path))) {
      switch (remove_noted(*note, data)) {
      case Removal::removed:
        ++removed;
        break;
      case Removal::failed:
        log::warn(kTarget, "Could not remove a leftover temporary file: {}",
                  support::os_error_text(errno));
        break;
      case Removal::kept:
        break;
      }
    }
    ::unlink(note_path.c_str());
  }
  if (removed > 0)
    log::info(kTarget, "Removed {} temporary file(s) left by an interrupted write", removed);
  return removed;
}

} // namespace vellacorde::services
