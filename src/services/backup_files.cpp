#include "services/backup_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "support/fd_io.hpp"

namespace vellacorde::services {
namespace {

using support::os_error_text;

constexpr const char *kNotRegular = "not a regular file";
constexpr const char *kFolderIsLink = "the documents folder is a symbolic link";
// Copies hold personal data: only the user reads them (less what the mask takes away). A
// replaced file does not keep its bits: a backup's copies are all private.
constexpr FileMode kFileMode{0600, std::nullopt, false};
constexpr mode_t kFolderMode = 0700;

using Fd = support::UniqueFd;

// Opens a file already known to be regular, without blocking on a FIFO swapped in since,
// and checks it again on the open descriptor.
Result<int> open_regular(int dir, const char *path, struct stat &info) {
  int fd = ::openat(dir, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0)
    return fail(errno == ELOOP ? kNotRegular : os_error_text(errno));
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(kNotRegular);
  }
  return fd;
}

// Opens the folder itself, never a folder that a symbolic link of that name points to. On
// failure answers -1 with `error` set; `error` 0 means the folder is a link.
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

// The length of the longest prefix of `text` of at most `bytes` bytes that ends on a UTF-8
// character boundary.
std::size_t utf8_cut(std::string_view text, std::size_t bytes) {
  if (bytes >= text.size())
    return text.size();
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
    --bytes;
  return bytes;
}

// Writes through `write` into a new staged file and makes it durable; from then on the batch
// removes it unless committed.
template <class Write> Status stage_with(FileBatch &batch, const std::string &name, Write &&write) {
  ASSIGN_OR_RETURN(
      auto temp,
      create_temp_file(batch.dir, batch.folder, name, kFileMode,
                       batch.temp_names_carry_final ? TempName::carries_target : TempName::unique));
  RETURN_IF_ERROR(write(temp.fd.fd));
  RETURN_IF_ERROR(finish_temp_file(temp));
  batch.staged.emplace_back(std::move(temp), name);
  return {};
}

Status copy_fd(FileBatch &batch, int source, const std::string &name) {
  return stage_with(batch, name, [source](int out) {
    return support::read_chunks(
        source, [out](std::string_view chunk) { return support::write_all(out, chunk); });
  });
}

// Reads a whole open file.
Result<std::string> read_all(int fd) {
  std::string text;
  RETURN_IF_ERROR(support::read_chunks(fd, [&text](std::string_view chunk) -> Status {
    text.append(chunk);
    return {};
  }));
  return text;
}

} // namespace

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..")
    return false;
  for (unsigned char c : name) {
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
      return false;
  }
  return true;
}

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

std::string record_copy_name(std::string_view id, std::string_view name, std::size_t limit) {
  std::string joined = fmt::format("{}_{}", id, name);
  for (char &c : joined) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f)
      c = '_';
  }
  if (joined.size() <= limit)
    return joined;
  // The extension is what tells a reader the file's kind: it stays, the middle is cut. A
  // "extension" too long to be one is cut like the rest.
  std::string extension;
  const auto dot = joined.rfind('.');
  if (dot != std::string::npos && dot > id.size() && joined.size() - dot <= 16)
    extension = joined.substr(dot);
  std::string stem = joined.substr(0, joined.size() - extension.size());
  stem.resize(utf8_cut(stem, limit - extension.size()));
  return stem + extension;
}

FileBatch::FileBatch(FileBatch &&other) noexcept
    : folder(std::move(other.folder)), dir(std::exchange(other.dir, -1)),
      staged(std::move(other.staged)), committed(other.committed), made_folder(other.made_folder),
      temp_names_carry_final(other.temp_names_carry_final) {
  other.staged.clear();
  other.made_folder = false;
}

FileBatch::~FileBatch() {
  if (dir < 0)
    return;
  // What was staged and not committed goes (each file removes itself) while the folder is open.
  if (committed)
    for (auto &[temp, final_name] : staged)
      temp.placed = true;
  staged.clear();
  ::close(dir);
  if (!committed && made_folder)
    ::rmdir(folder.c_str()); // only when empty: nothing else is ever removed
}

Result<FileBatch> open_batch(const std::string &folder, bool temp_names_carry_final) {
  FileBatch batch;
  batch.folder = folder;
  batch.temp_names_carry_final = temp_names_carry_final;
  int error = 0;
  batch.dir = open_folder(folder, error);
  if (batch.dir < 0 && error == ENOENT) {
    std::error_code made;
    const auto parent = std::filesystem::path(folder).parent_path();
    if (!parent.empty())
      std::filesystem::create_directories(parent, made);
    if (made)
      return fail(made.message());
    if (::mkdir(folder.c_str(), kFolderMode) != 0)
      return fail(os_error_text(errno));
    batch.made_folder = true;
    batch.dir = open_folder(folder, error);
  }
  if (batch.dir < 0)
    return fail(error == 0 ? kFolderIsLink : os_error_text(error));
  return batch;
}

bool batch_entry_exists(const FileBatch &batch, const std::string &name) {
  struct stat info {};
  return ::fstatat(batch.dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool same_file_content(const FileBatch &batch, const std::string &name, const std::string &source) {
  struct stat info {};
  auto existing = open_regular(batch.dir, name.c_str(), info);
  if (!existing)
    return false;
  Fd existing_fd(*existing);
  struct stat source_info {};
  auto original = open_regular(AT_FDCWD, source.c_str(), source_info);
  if (!original)
    return false;
  Fd original_fd(*original);
  if (info.st_size != source_info.st_size)
    return false;
  auto a = read_all(existing_fd.fd);
  auto b = read_all(original_fd.fd);
  return a && b && *a == *b;
}

Result<SourceState> stage_copy(FileBatch &batch, const std::string &source, const std::string &name,
                               std::string &why) {
  if (source.empty() || source.front() != '/') {
    why = "the path is not absolute";
    return SourceState::refused;
  }
  struct stat info {};
  if (::lstat(source.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      return SourceState::absent;
    return fail(os_error_text(errno));
  }
  if (S_ISLNK(info.st_mode)) {
    why = "the document file is a symbolic link";
    return SourceState::refused;
  }
  if (!S_ISREG(info.st_mode)) {
    why = kNotRegular;
    return SourceState::refused;
  }
  ASSIGN_OR_RETURN(auto opened, open_regular(AT_FDCWD, source.c_str(), info));
  Fd input(opened);
  RETURN_IF_ERROR(copy_fd(batch, input.fd, name));
  return SourceState::copied;
}

Result<SourceState> stage_copy_from_folder(FileBatch &batch, const std::string &source_folder,
                                           const std::string &from, const std::string &name,
                                           std::string &why) {
  int error = 0;
  Fd dir(open_folder(source_folder, error));
  if (dir.fd < 0) {
    if (error == 0) {
      why = kFolderIsLink;
      return SourceState::refused;
    }
    if (error == ENOENT || error == ENOTDIR)
      return SourceState::absent;
    return fail(os_error_text(error));
  }
  struct stat info {};
  if (::fstatat(dir.fd, from.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG)
      return SourceState::absent;
    return fail(os_error_text(errno));
  }
  if (!S_ISREG(info.st_mode)) {
    why = kNotRegular;
    return SourceState::refused;
  }
  auto opened = open_regular(dir.fd, from.c_str(), info);
  if (!opened) {
    why = opened.error().text;
    return SourceState::refused;
  }
  Fd input(*opened);
  RETURN_IF_ERROR(copy_fd(batch, input.fd, name));
  return SourceState::copied;
}

Status stage_bytes(FileBatch &batch, std::string_view bytes, const std::string &name) {
  return stage_with(batch, name, [bytes](int out) { return support::write_all(out, bytes); });
}

Status commit(FileBatch &batch, bool undo_on_failure) {
  std::size_t done = 0;
  Status placed;
  for (; done < batch.staged.size(); ++done) {
    auto &[temp, final_name] = batch.staged[done];
    placed = place_temp_file(temp, final_name);
    if (!placed)
      break;
  }
  if (!placed) {
    if (!undo_on_failure) {
      batch.committed = true; // what is left stays for finish_leftovers
      return placed;
    }
    // Those renamed so far were new: they go, and the rest goes with the batch.
    for (std::size_t i = 0; i < done; ++i)
      ::unlinkat(batch.dir, batch.staged[i].second.c_str(), 0);
    return placed;
  }
  batch.committed = true;
  sync_folder(batch.dir);
  return {};
}

void undo_commit(FileBatch &batch) {
  if (!batch.committed)
    return;
  for (auto &[temp, final_name] : batch.staged) {
    ::unlinkat(batch.dir, final_name.c_str(), 0);
    temp.placed = true; // a temporary file still there is a leftover for finish_leftovers
  }
  batch.staged.clear();
  batch.committed = false;
}

std::vector<std::string> staged_leftovers(const std::string &folder) {
  std::vector<std::string> names;
  int error = 0;
  int fd = open_folder(folder, error);
  if (fd < 0)
    return names;
  DIR *listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return names;
  }
  while (const dirent *entry = ::readdir(listing)) {
    std::string_view name(entry->d_name);
    if (name.starts_with(kTempPrefix) && name.size() > kTempPrefix.size())
      names.emplace_back(name);
  }
  ::closedir(listing);
  std::sort(names.begin(), names.end());
  return names;
}

void finish_leftover(const std::string &folder, const std::string &temp_name, bool keep) {
  int error = 0;
  Fd dir(open_folder(folder, error));
  if (dir.fd < 0)
    return;
  struct stat info {};
  if (::fstatat(dir.fd, temp_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode))
    return;
  const std::string final_name = temp_name.substr(kTempPrefix.size());
  if (keep && ::renameat(dir.fd, temp_name.c_str(), dir.fd, final_name.c_str()) == 0)
    return;
  ::unlinkat(dir.fd, temp_name.c_str(), 0);
}

} // namespace vellacorde::services
