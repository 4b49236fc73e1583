#pragma once
// Document-file copies of the full backup. A backup folder may come from anywhere, so
// names taken from a backup are used only as single plain file names, only regular files
// are copied (never through a symbolic link, FIFO or device), and every copy is written
// to a temporary file and renamed into place, so an existing file is never written
// through or left half-replaced.
#include <set>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace vellacorde::services {

// The name a document's copy is stored under: `name` with each backslash and control character
// replaced by "_"; empty when `name` cannot name a file in the folder at all (empty, "." or
// "..", or holding a "/"). Export and import derive it alike, so the import finds the copy.
std::string safe_file_name(std::string_view name);

// The copy names handed out during one export or import. Equally named documents get
// distinct copies: the first keeps the name, each later one gets " (2)", " (3)", ...
// before its extension. Export and import hand names out in the same document order,
// so the import finds each document's own copy; a backup whose names are all distinct
// uses the plain names.
struct CopyNames {
  std::set<std::string, std::less<>> taken;
};

// The copy name of the next document called `name` (its safe file name, made distinct);
// empty when `name` has no safe file name.
std::string claim_copy_name(CopyNames &names, const std::string &name);

// What became of one copy: the source was absent (nothing done), or it was copied.
enum class Copied { source_absent, done };

// Export: copies the file at the absolute path `source` to `folder`/`name`, replacing a
// file of that name. A relative source is refused, never resolved against the working
// directory, and so is a source that is a symbolic link or a `folder` that is one; a source
// that does not exist gives source_absent.
Result<Copied> copy_into_folder(const std::string &source, const std::string &folder,
                                const std::string &name);

// Import: copies `folder`/`from` to `folder`/`to`. `folder` itself must not be a
// symbolic link and `from` must be a regular file there; when `from` does not exist
// the result is source_absent.
Result<Copied> copy_within_folder(const std::string &folder, const std::string &from,
                                  const std::string &to);

} // namespace vellacorde::services
