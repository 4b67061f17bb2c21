// Lock annotations for clang's thread-safety analysis (-Wthread-safety): a
// lock is a capability, the state it guards names it, and functions say which
// locks they need. Other compilers see nothing.
#ifndef ZU_BASE_THREAD_ANNOTATIONS_H
#define ZU_BASE_THREAD_ANNOTATIONS_H

#if defined(__clang__)
#define ZU_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZU_THREAD_ANNOTATION(x)
#endif

#define ZU_CAPABILITY(x) ZU_THREAD_ANNOTATION(capability(x))
#define ZU_SCOPED_CAPABILITY ZU_THREAD_ANNOTATION(scoped_lockable)
#define ZU_GUARDED_BY(x) ZU_THREAD_ANNOTATION(guarded_by(x))
#define ZU_PT_GUARDED_BY(x) ZU_THREAD_ANNOTATION(pt_guarded_by(x))
#define ZU_ACQUIRED_BEFORE(...) ZU_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ZU_ACQUIRED_AFTER(...) ZU_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define ZU_REQUIRES(...) ZU_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ZU_ACQUIRE(...) ZU_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ZU_RELEASE(...) ZU_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ZU_TRY_ACQUIRE(...) ZU_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define ZU_EXCLUDES(...) ZU_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ZU_ASSERT_CAPABILITY(x) ZU_THREAD_ANNOTATION(assert_capability(x))
#define ZU_RETURN_CAPABILITY(x) ZU_THREAD_ANNOTATION(lock_returned(x))
#define ZU_NO_THREAD_SAFETY_ANALYSIS ZU_THREAD_ANNOTATION(no_thread_safety_analysis)

#endif
