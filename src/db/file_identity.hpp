#pragma once
// Telling this program's database file from another program's before anything is written to
// it. New files are marked with an application id in the SQLite header; files of earlier
// releases, which carry none, are known by their tables. Also which folder is which: a copy of
// a folder, or a link to one elsewhere, is told from the folder itself by device and inode.
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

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

} // namespace vellacorde::db
