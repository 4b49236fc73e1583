#pragma once
// A std::mutex the thread-safety analysis knows, and its scoped guard: state marked
// GUARDED_BY one of these is only touched while it is held (checked under clang).
#include <mutex>

#include "support/thread_annotations.hpp"

namespace vellacorde::support {

class CAPABILITY("mutex") Mutex {
public:
  Mutex() = default;
  Mutex(const Mutex &) = delete;
  Mutex &operator=(const Mutex &) = delete;
  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }
  // For a holder the analysis cannot follow (a movable guard): states that it is held here.
  void assert_held() const ASSERT_CAPABILITY(this) {}

private:
  std::mutex mutex_;
};

class SCOPED_CAPABILITY MutexLock {
public:
  explicit MutexLock(Mutex &mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() RELEASE() { mutex_.unlock(); }
  MutexLock(const MutexLock &) = delete;
  MutexLock &operator=(const MutexLock &) = delete;

private:
  Mutex &mutex_;
};

} // namespace vellacorde::support
