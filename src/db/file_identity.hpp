#pragma once
// Telling this program's database file from another program's before anything is written to
// it. New files are marked with an application id in the SQLite header; files of earlier
// releases, which carry none, are known by their tables. Also which folder is which: a copy of
// a folder, or a link to one elsewhere, is told from the folder itself by device and inode, and
// across remounts by the filesystem's id and inode.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "support/result.hpp"
#include "support/sqlite.hpp"

namespace vellacorde::db {

// "VCLD" in the header's application_id field.
inline constexpr std::int32_t kApplicationId = 0x56434C44;

// Accepts an empty (new) file, a file marked as this program's and an unmarked file that has
// this program's tables; refuses any other with "{path} is not a Vellacorde database". A file
// SQLite cannot read fails with SQLite's own text. Reads only.
Status check_file_identity(sqlite::Connection &conn, const std::string &path);

// Marks the file as this program's unless it already is.
Status mark_file_identity(sqlite::Connection &conn);

// What tells one file-system object from every other while it exists.
struct ObjectIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const ObjectIdentity &) const = default;
};

// The identity of the object `info` was read from.
ObjectIdentity object_identity(const struct stat &info);
// The identity of what `path` names, links followed; the system's text when it cannot be read.
Result<ObjectIdentity> object_identity(const std::filesystem::path &path);
// "{device}:{inode}", as it is noted in settings.
std::string identity_text(const ObjectIdentity &identity);

// What names a folder for as long as it exists, remounts included. The device number is not
// enough: a USB disk, a loop or a network mount may come back under another one. The
// filesystem's id from statfs is kept by a remount where the filesystem derives it from its
// own UUID (ext4, btrfs, among others); where the filesystem derives it from the device number
// a remount still reads as another folder, as it did by device and inode. An id file kept in
// the folder was weighed and not taken: `cp -a` and a file-level restore copy it with the
// folder, so it cannot tell a copy from the folder itself, and that is what the note is for.
struct FolderIdentity {
  ObjectIdentity object;
  // statfs's f_fsid; 0 where the filesystem gives none, and then the device number serves.
  std::uint64_t filesystem = 0;
};
using FolderIdentityReader = std::function<Result<FolderIdentity>(const std::filesystem::path &)>;

// The identity of the folder `path` names, links followed; the system's text when it cannot
// be read.
Result<FolderIdentity> folder_identity(const std::filesystem::path &path);
// How the folder is noted in settings: "fsid:{filesystem id, 16 hex digits}:{inode}", or
// "{device}:{inode}" (the note of earlier releases) where the filesystem gives no id.
std::string folder_note(const FolderIdentity &folder);
// Whether `note`, in either form, names `folder`.
bool note_names_folder(std::string_view note, const FolderIdentity &folder);

} // namespace vellacorde::db
