#pragma once
// One thread that runs the page's commands, one at a time in the order they arrive, so
// that a long command (an unlock, a passphrase change over many records, a large backup)
// never stops the window from drawing. Results go back to the main loop.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vellacorde::shell {

class CommandWorker {
public:
  CommandWorker();
  ~CommandWorker(); // as finish()
  CommandWorker(const CommandWorker &) = delete;
  CommandWorker &operator=(const CommandWorker &) = delete;

  // Queues `job` behind every job posted before it.
  void post(std::function<void()> job);
  // Runs what is queued to the end and stops the thread; later posts are dropped. Called
  // when the window has closed, before the database goes away, so no command is cut short.
  void finish();

private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool finishing_ = false;
  std::thread thread_;
};

// Runs `job` on the main loop's thread (the default main context), from any thread.
void run_on_main_loop(std::function<void()> job);

} // namespace vellacorde::shell
