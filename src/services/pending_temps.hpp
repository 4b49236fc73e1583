#pragma once
// Temporary files written beside a target (an export, a document copy) are renamed over the
// target when complete and removed when the write fails; a process that is killed in between
// leaves one behind. While such a file exists, a note naming it is kept in a folder of the
// application's own, so that the next start can remove exactly those files: only files it
// noted, only while they still carry one of the temporary names it gives, and only while the
// file and its folder are still the ones written (their device and inode, kept in the note).
#include <filesystem>
#include <string>
#include <string_view>

namespace vellacorde::services {

// Where the notes are kept, in the data folder; set once at start-up. Until then nothing is
// noted.
void set_pending_temps_dir(const std::filesystem::path &dir);

// Whether `name` (a file name, no folder) has the form of our temporary names:
// ".{target}.{pid}-{n}-{n}.tmp", or ".vellacorde-staged.{pid}-{n}.tmp" as earlier releases wrote.
bool is_own_temp_name(std::string_view name);

// Notes the temporary file at `temp_path`, open as `fd` in the folder open as `dir` (or
// AT_FDCWD), for as long as it lives; a note that cannot be written is skipped (the write it
// guards goes on).
class PendingTemp {
public:
  PendingTemp(const std::filesystem::path &temp_path, int dir, int fd);
  ~PendingTemp();
  PendingTemp(const PendingTemp &) = delete;
  PendingTemp &operator=(const PendingTemp &) = delete;

private:
  std::filesystem::path note_;
};

// Removes every noted file that still exists as a regular file with one of our temporary
// names, in its noted folder, both still the ones noted; then the notes. A note of an earlier
// release names only a path: its file is removed only when it lies inside the data folder the
// notes folder belongs to, reached from there without a symbolic link. Run at start-up, while
// this process alone uses the data folder. Answers how many files were removed.
std::size_t remove_leftover_temps();

} // namespace vellacorde::services
