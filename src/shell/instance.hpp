#pragma once
// One running instance per data directory, and per database file. Two processes on one
// database could each write values under a data key the other has just replaced, so the app
// (and the test harness) holds an exclusive lock on the directory and one on the database file
// itself from before the database is opened until it ends: another folder whose vellacorde.db
// links to this one's (or is a hard link of it) is refused too. A second start on the same
// folder asks the running instance to show its window and then stops.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "support/result.hpp"

namespace vellacorde::shell {

inline constexpr const char *kAlreadyRunning = "Vellacorde is already running";

// An exclusive lock (on DIR/vellacorde.lock, or on the database file), released when this goes
// (or the process ends).
class InstanceLock {
public:
  InstanceLock(InstanceLock &&other) noexcept;
  InstanceLock &operator=(InstanceLock &&other) noexcept;
  InstanceLock(const InstanceLock &) = delete;
  InstanceLock &operator=(const InstanceLock &) = delete;
  ~InstanceLock();

private:
  friend Result<std::optional<InstanceLock>> lock_data_dir(const std::filesystem::path &dir);
  friend Result<std::optional<InstanceLock>> lock_database_file(const std::filesystem::path &path,
                                                                std::chrono::milliseconds patience);
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The lock, nullopt when another process holds it, or the system's error text.
Result<std::optional<InstanceLock>> lock_data_dir(const std::filesystem::path &dir);

// The lock on the database file that `path` names (links followed; created, readable by its
// owner alone, when missing), nullopt when another process holds it, or the system's error
// text. Whatever folder or name reaches the file, its holders exclude each other. Take it after
// the folder's lock: a holder that is ending lets go of it first, but a process that is killed
// may let go of the folder's first, so a held lock is tried again for up to `patience`.
Result<std::optional<InstanceLock>> lock_database_file(const std::filesystem::path &path,
                                                       std::chrono::milliseconds patience);

// The lock on the database file of the data folder `dir`, as every process on a data folder
// takes it once it holds the folder's: fails with kAlreadyRunning (code already_running) while
// another process holds it, else with "Failed to lock database file: {}".
Result<InstanceLock> lock_folder_database(const std::filesystem::path &dir);

// A second start's request, as the running instance receives it: the launch's startup
// notification id (DESKTOP_STARTUP_ID or XDG_ACTIVATION_TOKEN; empty when the start had none)
// and how to answer. `answer(true)` once the window has been shown (the asker then ends);
// `answer(false)` when it cannot be (the window is closing: the asker waits for the lock).
using ShowRequest =
    std::function<void(const std::string &startup_id, std::function<void(bool shown)> answer)>;

// The launch's startup notification id from the environment, or empty. Read it before GTK
// starts, which takes it out of the environment.
std::string launch_startup_id();

// Asks the instance holding `dir` to bring its window to the front, handing it `startup_id`,
// and waits until `deadline` for its answer. True only when it answered that the window is
// shown; false when none serves, or the one that does is closing (no answer before it lets
// go of its connections).
bool ask_running_instance_to_show(const std::filesystem::path &dir, const std::string &startup_id,
                                  std::chrono::steady_clock::time_point deadline);

// The lock, or nullopt once the instance holding it has shown its window. A holder that does
// not answer is still starting or is ending after its window closed: it is given up to
// `patience` to serve or let go, so closing the app and opening it again at once opens it.
Result<std::optional<InstanceLock>> lock_or_show_running(const std::filesystem::path &dir,
                                                         const std::string &startup_id,
                                                         std::chrono::milliseconds patience);

// While the lock is held: runs `show` on the main loop whenever a second start asks.
// Best effort: where the desktop or the path does not allow it, nothing is served.
void serve_show_requests(const std::filesystem::path &dir, ShowRequest show);

// As the window closes, before the loop ends: no request is answered from now on; those
// waiting are let go at once and the socket is removed, so a start from now on waits for the
// lock instead of asking a window that is going away to show itself.
void stop_serving_show_requests(const std::filesystem::path &dir);

} // namespace vellacorde::shell
