// What mds gets from the areas above it. A lower area may not include an
// upper one, so the upper area sets these plain function pointers during
// static start-up; until then each gives the fallback described.
#ifndef ZU_MDS_HOOKS_H
#define ZU_MDS_HOOKS_H

// Records the out-of-memory error on the calling thread's error list. Set
// by core (ZuErrorKeeper), also whenever it installs an error list. Unset:
// nothing is recorded, as no thread can hold an error list yet.
using ZuMemoryErrorHook = void (*)();
void mdsSetMemoryErrorHook(ZuMemoryErrorHook hook);

#endif
