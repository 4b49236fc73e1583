#include "services/pending_temps.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <re2/re2.h>

#include "db/file_identity.hpp"
#include "support/fd_io.hpp"
#include "support/log.hpp"

namespace vellacorde::services {
namespace {

namespace fs = std::filesystem;

constexpr const char *kTarget = "vellacorde_lib::services";

// The completed form of a note "{pid}-{n}.note" is first written as "{pid}-{n}.note-new".
constexpr std::string_view kCompletionSuffix = ".note-new";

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
// inode of its folder and, once the file exists, of the file itself.
struct Identity {
  db::ObjectIdentity folder;
  db::ObjectIdentity file;
};
struct Note {
  fs::path file;
  std::optional<db::ObjectIdentity> folder;
  std::optional<db::ObjectIdentity> file_identity;
};

// "identity {folder device} {folder inode} {device} {inode}", a line feed, then the path; while
// the file does not exist yet, "reserved {folder device} {folder inode}", a line feed, then the
// path. An earlier release's note is the path alone, which, being absolute, never starts with
// either tag.
constexpr std::string_view kIdentityTag = "identity ";
constexpr std::string_view kReservedTag = "reserved ";

std::string note_text(const Identity &id, const fs::path &file) {
  return fmt::format("{}{} {} {} {}\n{}", kIdentityTag, id.folder.device, id.folder.inode,
                     id.file.device, id.file.inode, file.string());
}

std::string reservation_text(const db::ObjectIdentity &folder, const fs::path &file) {
  return fmt::format("{}{} {}\n{}", kReservedTag, folder.device, folder.inode, file.string());
}

std::optional<Note> parse_note(std::string_view text) {
  re2::StringPiece input(text.data(), text.size());
  Note note;
  if (text.starts_with(kIdentityTag)) {
    static const RE2 pattern(
        R"(identity ([0-9]{1,20}) ([0-9]{1,20}) ([0-9]{1,20}) ([0-9]{1,20})\n)");
    Identity id;
    if (!RE2::Consume(&input, pattern, &id.folder.device, &id.folder.inode, &id.file.device,
                      &id.file.inode))
      return std::nullopt;
    note.folder = id.folder;
    note.file_identity = id.file;
  } else if (text.starts_with(kReservedTag)) {
    static const RE2 pattern(R"(reserved ([0-9]{1,20}) ([0-9]{1,20})\n)");
    db::ObjectIdentity folder;
    if (!RE2::Consume(&input, pattern, &folder.device, &folder.inode))
      return std::nullopt;
    note.folder = folder;
  }
  note.file = fs::path(std::string(input.data(), input.size()));
  return note;
}

// The folder a note of this release names, opened as the write reached it, only while it is
// still the folder noted.
support::UniqueFd open_noted_folder(const fs::path &folder, const db::ObjectIdentity &id) {
  support::UniqueFd fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat info {};
  if (fd.fd < 0 || ::fstat(fd.fd, &info) != 0 || !S_ISDIR(info.st_mode) ||
      db::object_identity(info) != id)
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

// Whether a file noted by its name alone is still as this program created it: a kill before its
// identity was noted comes before anything is written to it, so it is empty, ours, and known by
// no other name. What someone else put at that name afterwards is none of these, or holds
// nothing that removing it could lose.
bool as_created(const struct stat &info) {
  return info.st_size == 0 && info.st_nlink == 1 && info.st_uid == ::geteuid();
}

Removal remove_noted(const Note &note, const fs::path &data) {
  const fs::path &file = note.file;
  const std::string name = file.filename().string();
  if (!file.is_absolute() || !is_own_temp_name(name))
    return Removal::kept;
  support::UniqueFd folder = note.folder ? open_noted_folder(file.parent_path(), *note.folder)
                                         : open_folder_inside(file.parent_path(), data);
  struct stat info {};
  if (folder.fd < 0 || ::fstatat(folder.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode))
    return Removal::kept;
  if (note.file_identity ? db::object_identity(info) != *note.file_identity
                         : note.folder && !as_created(info))
    return Removal::kept;
  return ::unlinkat(folder.fd, name.c_str(), 0) == 0 ? Removal::removed : Removal::failed;
}

// Writes `text` as the new note file `path` and makes it durable; false, with nothing left, when
// it cannot. `opened` is reached once the file exists, before its text.
bool write_note(const fs::path &path, std::string_view text, const fs::path &temp,
                std::optional<TempPoint> opened) {
  support::UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.fd < 0)
    return false;
  if (opened)
    reached_temp_point(*opened, temp);
  if (!support::write_all(fd.fd, text) || ::fsync(fd.fd) != 0 || !fd.close()) {
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

std::function<void(TempPoint, const fs::path &)> &point_hook() {
  static std::function<void(TempPoint, const fs::path &)> hook;
  return hook;
}

} // namespace

void set_temp_point_hook_for_tests(std::function<void(TempPoint, const fs::path &)> hook) {
  point_hook() = std::move(hook);
}

void reached_temp_point(TempPoint point, const fs::path &temp) {
  if (point_hook())
    point_hook()(point, temp);
}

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

PendingTemp::PendingTemp(const fs::path &folder, int dir, const std::string &name) {
  const fs::path notes = current_notes_dir();
  if (notes.empty())
    return;
  std::error_code ec;
  const fs::path absolute = fs::absolute(folder / name, ec);
  if (ec)
    return;
  struct stat folder_info {};
  const int folder_read = dir == AT_FDCWD ? ::stat(absolute.parent_path().c_str(), &folder_info)
                                          : ::fstat(dir, &folder_info);
  if (folder_read != 0)
    return;
  if (::mkdir(notes.c_str(), 0700) == 0)
    support::sync_folder_at(notes.parent_path());
  else if (errno != EEXIST)
    return;
  static std::atomic<unsigned> counter{0};
  const fs::path note =
      notes / fmt::format("{}-{}.note", static_cast<long>(::getpid()), counter.fetch_add(1));
  const db::ObjectIdentity folder_id = db::object_identity(folder_info);
  if (!write_note(note, reservation_text(folder_id, absolute), absolute, TempPoint::reserving))
    return;
  // The note's entry too must be on the disk before the file it names can be.
  support::sync_folder_at(notes);
  note_ = note;
  file_ = absolute;
  folder_ = folder_id;
}

void PendingTemp::created(int fd) {
  struct stat info {};
  if (note_.empty() || ::fstat(fd, &info) != 0)
    return;
  // Written whole beside the first note and moved over it, so that a kill at any moment leaves
  // one note or the other, each complete.
  const fs::path completion = fs::path(note_.string() + std::string(kCompletionSuffix));
  if (!write_note(completion, note_text(Identity{folder_, db::object_identity(info)}, file_), file_,
                  std::nullopt))
    return;
  reached_temp_point(TempPoint::completing, file_);
  if (::rename(completion.c_str(), note_.c_str()) != 0) {
    ::unlink(completion.c_str());
    return;
  }
  support::sync_folder_at(note_.parent_path());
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
    // A completion killed before it took its note's place: the note itself still stands.
    if (note_path.extension() == kCompletionSuffix) {
      ::unlink(note_path.c_str());
      continue;
    }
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
