#pragma once
// Temporary files written beside a target (an export, a document copy) are renamed over the
// target when complete and removed when the write fails; a process that is killed in between
// leaves one behind. A note kept in a folder of the application's own names each such file
// from before it is created until it is gone, so that the next start can remove exactly those
// files: only files it noted, only while they still carry one of the temporary names it gives,
// and only while their folder is still the one written (its device and inode, kept in the note)
// and the file is still the one created (its device and inode, added to the note once it
// exists; until then, only an empty file of ours that nothing else links to).
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "db/file_identity.hpp"

namespace vellacorde::services {

// Where the notes are kept, in the data folder; set once at start-up. Until then nothing is
// noted.
void set_pending_temps_dir(const std::filesystem::path &dir);

// Whether `name` (a file name, no folder) has the form of our temporary names:
// ".{target}.{pid}-{n}-{n}.tmp", or ".vellacorde-staged.{pid}-{n}.tmp" as earlier releases wrote.
bool is_own_temp_name(std::string_view name);

// Notes, on the disk, that a temporary file called `name` is about to be created in `folder`
// (open as `dir`, or AT_FDCWD), so that a kill at any moment after leaves a note naming it;
// created() then adds the file's own identity. The note goes when this goes. A note that
// cannot be written is skipped (the write it guards goes on).
class PendingTemp {
public:
  PendingTemp(const std::filesystem::path &folder, int dir, const std::string &name);
  ~PendingTemp();
  PendingTemp(const PendingTemp &) = delete;
  PendingTemp &operator=(const PendingTemp &) = delete;

  // The file is created, open as `fd`: the note now names it by its identity.
  void created(int fd);

private:
  std::filesystem::path note_;
  std::filesystem::path file_; // absolute
  db::ObjectIdentity folder_;
};

// The points of a temporary file's life at which a test can stop the process as a kill would.
enum class TempPoint {
  reserving,  // the note's own file exists, its text not yet written
  reserved,   // the note names the folder and the name, on the disk; no file yet
  created,    // the file exists, empty, noted by its name alone
  completing, // the note naming the file's identity is written, not yet in the first one's place
  noted,      // the note names the file by its identity too
  written,    // the bytes are in the file and on the disk
  placed,     // the file has taken the target's place; its note is not yet removed
};
// Called with the temporary file's path at each point while set; tests only.
void set_temp_point_hook_for_tests(
    std::function<void(TempPoint, const std::filesystem::path &temp)> hook);
// Tells the hook, when one is set, that `point` is reached for the file at `temp`.
void reached_temp_point(TempPoint point, const std::filesystem::path &temp);

// Removes every noted file that still exists as a regular file with one of our temporary
// names, in its noted folder, both still the ones noted (a file noted by its name alone only
// while it is empty, ours, and linked nowhere else); then the notes. A note of an earlier
// release names only a path: its file is removed only when it lies inside the data folder the
// notes folder belongs to, reached from there without a symbolic link. Run at start-up, while
// this process alone uses the data folder. Answers how many files were removed.
std::size_t remove_leftover_temps();

} // namespace vellacorde::services
