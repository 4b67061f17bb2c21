// What conv gets from the areas above it. A lower area may not include an
// upper one, so the upper area sets these plain function pointers during
// static start-up; until then each gives the fallback described.
#ifndef ZU_CONV_HOOKS_H
#define ZU_CONV_HOOKS_H

#include <cstdint>

// A value's leading decimal number from the start-up snapshot of the
// data-source file or of the driver file, else defaultValue (the contract
// of ucnvGetProfileInt). Set by config at static start-up. Unset: the
// default, as for an entry the snapshot lacks.
using ZuSnapshotIntHook = int32_t (*)(const char* section, const char* entry, int32_t defaultValue);
void ucnvSetSnapshotHooks(ZuSnapshotIntHook dataSources, ZuSnapshotIntHook drivers);

#endif
