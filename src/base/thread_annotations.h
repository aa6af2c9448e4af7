// Lock contracts the compiler checks: clang's thread-safety attributes under
// their usual names. `make test-thread-safety` builds the program with clang
// and -Wthread-safety -Werror, so a guarded member read without its lock, or
// a function that requires a lock called without it, stops the build. Other
// compilers (GCC, MinGW) see nothing.
//
//   CAPABILITY(name)       a class whose objects are locks
//   SCOPED_CAPABILITY      a class whose objects hold a lock for their life
//   GUARDED_BY(lock)       a member read or written only under the lock
//   REQUIRES(lock...)      a function called only under the lock
//   EXCLUDES(lock...)      a function that takes the lock itself
//   ACQUIRE / RELEASE      a function that takes / gives back the lock
//   ACQUIRED_AFTER(lock)   the lock order (checked with -Wthread-safety-beta)
#pragma once

#if defined(__clang__)
#define QINTARA_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define QINTARA_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(name) QINTARA_THREAD_ATTRIBUTE(capability(name))
#define SCOPED_CAPABILITY QINTARA_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(lock) QINTARA_THREAD_ATTRIBUTE(guarded_by(lock))
#define REQUIRES(...) QINTARA_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) QINTARA_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) QINTARA_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) QINTARA_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define ACQUIRED_AFTER(...) QINTARA_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))
