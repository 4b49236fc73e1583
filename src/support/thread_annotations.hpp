#pragma once
// Clang's thread-safety attributes (-Wthread-safety): a member marked GUARDED_BY(m) may only be
// read or written while m is held, and the compiler checks it. Other compilers ignore them.
#if defined(__clang__)
#define VC_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VC_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) VC_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY VC_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) VC_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) VC_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) VC_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) VC_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VC_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) VC_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) VC_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) VC_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) VC_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS VC_THREAD_ANNOTATION(no_thread_safety_analysis)
