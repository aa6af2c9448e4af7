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
//   NO_THREAD_SAFETY_ANALYSIS  a function the analysis does not check; only
//                          for tests/support's access to a state no other
//                          thread uses
//   LIFETIME_BOUND         after a member function: what it returns refers
//                          into the object, so keeping it past the object's
//                          life is refused (-Wdangling, -Wreturn-stack-address)
#pragma once

#if defined(__clang__)
#define QINTARA_THREAD_ATTRIBUTE(x) __attribute__((x))
#define LIFETIME_BOUND [[clang::lifetimebound]]
#else
#define QINTARA_THREAD_ATTRIBUTE(x)
#define LIFETIME_BOUND
#endif

#define CAPABILITY(name) QINTARA_THREAD_ATTRIBUTE(capability(name))
#define SCOPED_CAPABILITY QINTARA_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(lock) QINTARA_THREAD_ATTRIBUTE(guarded_by(lock))
#define REQUIRES(...) QINTARA_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) QINTARA_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) QINTARA_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) QINTARA_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define ACQUIRED_AFTER(...) QINTARA_THREAD_ATTRIBUTE(acquired_after(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS QINTARA_THREAD_ATTRIBUTE(no_thread_safety_analysis)
