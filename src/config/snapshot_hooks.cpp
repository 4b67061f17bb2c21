// The start-up snapshot serves conv's application code page through conv's
// hooks (conv sits below config), set during static start-up.
#include "conv/hooks.h"
#include "zu/config/ucnv_ini.h"

namespace {

[[maybe_unused]] const bool snapshotServed =
    (ucnvSetSnapshotHooks(&ucnvGetProfileInt, &ucnvGetProfileIntInst), true);

}  // namespace
