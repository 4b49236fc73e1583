/*
 * Decides whether an SQLite file belongs to this program and gives folders an identity that can be
 * kept as text and compared later. The file check reads the application id first and turns to the
 * table names only when the id is not this program's. Marking the file lets later checks end at
 * that first test. Folder identities join stat's device and inode with the filesystem id from
 * statfs.
 */
#include "db/file_identity.hpp"

#include <sys/vfs.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include <set>
#include <string_view>

#include "support/fd_io.hpp"

namespace vellacorde::db {
namespace {

Result<std::int32_t> application_id(sqlite::Connection &conn) {
  ASSIGN_OR_RETURN(auto query, conn.prepare("PRAGMA application_id"));
  return sqlite::query_one(query, [](sqlite::Statement &s) { return s.int32(0); });
}

Result<std::set<std::string>> table_names(sqlite::Connection &conn) {
  ASSIGN_OR_RETURN(auto query, conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table'"));
  std::set<std::string> names;
  while (true) {
    ASSIGN_OR_RETURN(auto row, query.step());
    // A false row means the result is exhausted; an error returns earlier, so a partly read list
    // is not mistaken for a full one.
    if (!row)
      break;
    ASSIGN_OR_RETURN(auto name, query.text(0));
    names.insert(std::move(name));
  }
  return names;
}

} // namespace

Status check_file_identity(sqlite::Connection &conn, const std::string &path) {
  ASSIGN_OR_RETURN(auto id, application_id(conn));
  if (id == kApplicationId)
    return {};
  ASSIGN_OR_RETURN(auto tables, table_names(conn));
  // Zero is what SQLite reports for a file without an application id. Any other foreign id is
  // refused whatever its tables are.
  if (id == 0) {
    if (tables.empty())
      return {};
    // Every release has created these three in its first schema batch.
    bool ours = true;
    // All three tables are required: an unmarked file with trusts and settings but no templates is
    // refused.
    for (std::string_view table : {"trusts", "templates", "settings"})
      ours = ours && tables.count(std::string(table)) != 0;
    if (ours)
      return {};
  }
  return fail(fmt::format("{} is not a Vellacorde database", path));
}

Status mark_file_identity(sqlite::Connection &conn) {
  ASSIGN_OR_RETURN(auto id, application_id(conn));
  if (id == kApplicationId)
    return {};
  return conn.exec(fmt::format("PRAGMA application_id = {}", kApplicationId));
}

ObjectIdentity object_identity(const struct stat &info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

Result<ObjectIdentity> object_identity(const std::filesystem::path &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return fail(support::os_error_text(errno));
  return object_identity(info);
}

std::string identity_text(const ObjectIdentity &identity) {
  return fmt::format("{}:{}", identity.device, identity.inode);
}

Result<FolderIdentity> folder_identity(const std::filesystem::path &path) {
  ASSIGN_OR_RETURN(auto object, object_identity(path));
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0)
    return fail(support::os_error_text(errno));
  // glibc gives fsid_t's two halves reserved names only: read its bytes.
  std::uint32_t halves[2] = {};
  // Stops the build where fsid_t is not eight bytes, since the copy below relies on equal sizes.
  static_assert(sizeof(halves) == sizeof(info.f_fsid));
  std::memcpy(halves, &info.f_fsid, sizeof(halves));
  // The second half becomes the upper 32 bits: halves of 2 and 1 give 0x0000000100000002. Stored
  // notes contain this number, so changing the order would stop them matching.
  const std::uint64_t filesystem = (static_cast<std::uint64_t>(halves[1]) << 32) | halves[0];
  return FolderIdentity{object, filesystem};
}

std::string folder_note(const FolderIdentity &folder) {
  if (folder.filesystem == 0)
    return identity_text(folder.object);
  // A filesystem id of 0x2a and inode 7 give "fsid:000000000000002a:7". The device number is left
  // out because a remount may change it.
  return fmt::format("fsid:{:016x}:{}", folder.filesystem, folder.object.inode);
}

bool note_names_folder(std::string_view note, const FolderIdentity &folder) {
  // The prefix tells which form the note has. A note without it is compared by device and inode
  // even when the folder now has a filesystem id, so notes in the older form still match.
  if (note.starts_with("fsid:"))
    return folder.filesystem != 0 && note == folder_note(folder);
  return note == identity_text(folder.object);
}

} // namespace vellacorde::db
