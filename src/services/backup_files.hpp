#pragma once
// Document-file copies of the full backup. A backup folder may come from anywhere, so
// names taken from a backup are used only as single plain file names, only regular files
// are copied (never through a symbolic link, FIFO or device), and every copy is written
// to a temporary file first and renamed into place only once the whole batch is written, so
// an existing file is never written through or left half-replaced, and a batch that fails
// leaves nothing of itself behind. Every file written is private to the user (0600 and
// folders 0700, never wider than the process's file-creation mask allows).
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "services/file_output.hpp"
#include "support/result.hpp"

namespace vellacorde::services {

// The longest file name the copies are given: the common file-system limit, in bytes.
inline constexpr std::size_t kMaxFileName = 255;

// One plain component: not empty, not "." or "..", no "/" or "\\", no control characters.
bool is_plain_file_name(std::string_view name);

// The name older backups stored a document's copy under: `name` with each backslash and
// control character replaced by "_"; empty when `name` cannot name a file in the folder at
// all (empty, "." or "..", or holding a "/").
std::string safe_file_name(std::string_view name);

// The copy names older backups handed out during one export. Equally named documents got
// distinct copies: the first keeps the name, each later one gets " (2)", " (3)", ... before
// its extension, in document order; the import of such a file finds each copy by the same
// rule.
struct CopyNames {
  std::set<std::string, std::less<>> taken;
};

// The old rule's copy name of the next document called `name`; empty when `name` has no safe
// file name.
std::string claim_copy_name(CopyNames &names, const std::string &name);

// The copy name of record `id`'s file called `name`: the id, "_" and the name, with every
// "/", "\\" and control character made "_", cut (at a character boundary, keeping the
// extension) to at most `limit` bytes. Never empty, never "." or "..", unique per id.
std::string record_copy_name(std::string_view id, std::string_view name,
                             std::size_t limit = kMaxFileName);

// How a source file was found.
enum class SourceState { copied, absent, refused };

// A batch of files written into one folder: each is staged under a temporary name and only
// commit() renames them all into place. Whatever the batch wrote and did not commit is removed
// when it goes away, so a failure at any point leaves the folder as it was.
struct FileBatch {
  std::string folder;
  int dir = -1;
  // The staged files and their final names, in staging order.
  std::vector<std::pair<TempFile, std::string>> staged;
  bool committed = false;
  // Whether the folder was made by this batch (removed again, when empty, on failure).
  bool made_folder = false;
  // Whether each temporary name carries its final name (TempName::carries_target), so that a
  // run killed between its own commit and the batch's can be finished later (finish_leftovers).
  bool temp_names_carry_final = false;

  FileBatch() = default;
  FileBatch(const FileBatch &) = delete;
  FileBatch &operator=(const FileBatch &) = delete;
  FileBatch(FileBatch &&other) noexcept;
  FileBatch &operator=(FileBatch &&) = delete;
  ~FileBatch();
};

// Opens `folder` for a batch, making it (0700) when it does not exist; the folder itself must
// not be a symbolic link.
Result<FileBatch> open_batch(const std::string &folder, bool temp_names_carry_final = false);

// Whether `name` already names an entry of the batch's folder.
bool batch_entry_exists(const FileBatch &batch, const std::string &name);

// Whether the folder's entry `name` is a regular file with exactly the bytes of the file at
// the absolute path `source` (neither followed through a link).
bool same_file_content(const FileBatch &batch, const std::string &name, const std::string &source);

// Stages a copy of the file at the absolute path `source` under `name`. A source that does not
// exist gives `absent`, one that is a symbolic link, not a regular file or not an absolute path
// gives `refused` (with `why` set); reading or writing failures are errors with the system's
// text.
Result<SourceState> stage_copy(FileBatch &batch, const std::string &source, const std::string &name,
                               std::string &why);

// As stage_copy, with the source `from` in the folder `source_folder`, which must not be a
// symbolic link itself (then every source is refused); a folder that does not exist gives
// `absent`.
Result<SourceState> stage_copy_from_folder(FileBatch &batch, const std::string &source_folder,
                                           const std::string &from, const std::string &name,
                                           std::string &why);

// Stages `bytes` under `name`.
Status stage_bytes(FileBatch &batch, std::string_view bytes, const std::string &name);

// Renames every staged file into place, in staging order, then makes the renames durable. On a
// failure, with `undo_on_failure`, the files renamed so far are removed again (they were new)
// and the rest is dropped; without it everything is left as it is (a later finish_leftovers
// completes a batch whose temporary names carry their final names). The error is the system's
// text.
Status commit(FileBatch &batch, bool undo_on_failure = true);

// Removes again what a committed batch renamed into place (and its folder, when the batch made
// it and it is empty again): for a batch whose companion could not be committed.
void undo_commit(FileBatch &batch);

// The temporary names that carry their final names start with kTempPrefix, which no copy name
// does, so leftovers of a killed run are told apart from the folder's own files.
// The longest final name a batch whose temporary names carry it can stage.
inline constexpr std::size_t kMaxCarriedName = kMaxFileName - kTempPrefix.size();

// What a killed run left in `folder` (a batch whose temporary names carry their final names):
// each leftover whose final name `keep` answers true for is renamed into place, every other
// one removed. An absent folder has none. Nothing but the batch's own temporary files is
// touched.
template <class Keep> void finish_leftovers(const std::string &folder, Keep &&keep);
std::vector<std::string> staged_leftovers(const std::string &folder);
void finish_leftover(const std::string &folder, const std::string &temp_name, bool keep);

template <class Keep> void finish_leftovers(const std::string &folder, Keep &&keep) {
  for (const auto &temp : staged_leftovers(folder))
    finish_leftover(folder, temp, keep(temp.substr(kTempPrefix.size())));
}

} // namespace vellacorde::services
