#pragma once
// Whole-file writes that never leave a half-written document behind: the bytes go to a
// temporary file in the target's folder, reach the disk, and only then replace the target; the
// folder is then synced so the rename itself survives a crash. Every file the application
// writes whole goes through here, so there is one temporary name scheme and one cleanup.
#include <fcntl.h>
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/pending_temps.hpp"
#include "support/fd_io.hpp"
#include "support/result.hpp"

namespace vellacorde::services {

// How the written file's permission bits are decided; the caller chooses.
struct FileMode {
  // The bits the temporary file is created with, less the process's mask.
  mode_t create = 0666;
  // Exactly these bits, whatever the mask and whatever the target had before.
  std::optional<mode_t> exact;
  // Whether a replaced regular file keeps its own bits (the user may have set them on purpose).
  bool keep_replaced = false;
};

// The temporary name of a write whose name carries its target, so that a run killed between
// its steps can be finished later: this text and the target's name.
inline constexpr std::string_view kTempPrefix = ".vellacorde-staged-";

// How a temporary file is named.
enum class TempName {
  // ".{target}.{pid}-{time}-{n}.tmp", unique, noted (pending_temps) from before it is created
  // until it is gone, so that the next start removes it when this run is killed.
  unique,
  // kTempPrefix and the target's name; a leftover of that name is replaced.
  carries_target,
};

// A temporary file beside its target. It is closed, and removed unless placed, when it goes
// away; so a failure at any step leaves nothing of it behind.
struct TempFile {
  // The folder's descriptor (not owned), or AT_FDCWD with `at` a path.
  int dir = AT_FDCWD;
  // The temporary file's name in `dir`.
  std::string at;
  support::UniqueFd fd;
  std::unique_ptr<PendingTemp> note;
  bool placed = false;

  TempFile() = default;
  TempFile(TempFile &&other) noexcept;
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  TempFile &operator=(TempFile &&) = delete;
  ~TempFile();
};

// Creates the temporary file for `target` (a name in `folder`, open as `dir`, or AT_FDCWD) with
// the bits `mode` asks for. The error is the system's text.
Result<TempFile> create_temp_file(int dir, const std::filesystem::path &folder,
                                  const std::string &target, const FileMode &mode,
                                  TempName naming = TempName::unique);

// Makes what was written to `temp` durable and closes it.
Status finish_temp_file(TempFile &temp);

// Renames a finished `temp` over `target` (a name in the same folder as `temp`).
Status place_temp_file(TempFile &temp, const std::string &target);

// Makes the renames into the folder `dir` durable. The files are already complete, so a
// failure here is not reported as a failed write.
void sync_folder(int dir);

// Writes `bytes` as the whole file at `path`. On failure the target is as it was before, no
// temporary file remains, and the error is the operating system's text (for example "No such
// file or directory").
Status write_file_whole(const std::string &path, std::string_view bytes, const FileMode &mode);

// A new file gets the permission bits 0666 less the process's mask; a replaced file keeps its
// own.
Status write_file_atomic(const std::string &path, std::string_view bytes);
// The file always ends up with exactly the permission bits `mode` (a replaced file's bits are
// not kept): for files only the user may read.
Status write_file_atomic(const std::string &path, std::string_view bytes, unsigned mode);
// For files that hold personal data (exports, backups): a new file, and the temporary file
// before it takes the target's place, get 0600 less the process's mask, so no other account
// can read it at any moment. A replaced file keeps its own bits: the user may have widened
// them on purpose.
Status write_private_file_atomic(const std::string &path, std::string_view bytes);

} // namespace vellacorde::services
