#include "shell/command_worker.hpp"

#include <glib.h>

#include <utility>

namespace vellacorde::shell {

CommandWorker::CommandWorker() : thread_([this] { loop(); }) {}

CommandWorker::~CommandWorker() { finish(); }

void CommandWorker::post(std::function<void()> job) {
  {
    std::lock_guard guard(mutex_);
    if (finishing_)
      return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void CommandWorker::finish() {
  {
    std::lock_guard guard(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable())
    thread_.join();
}

void CommandWorker::loop() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock guard(mutex_);
      wake_.wait(guard, [this] { return finishing_ || !jobs_.empty(); });
      if (jobs_.empty())
        return; // finishing, and nothing left
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

void run_on_main_loop(std::function<void()> job) {
  // An idle source at default priority: it runs on the thread that iterates the default
  // context (gtk_main's), ahead of redraws, whichever thread attached it.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()> *>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(job)),
      [](gpointer data) { delete static_cast<std::function<void()> *>(data); });
}

} // namespace vellacorde::shell
