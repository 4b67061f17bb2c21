// Conversions by character set serve core's string and error classes
// through core's hooks (core sits below conv), set during static start-up.
#include "zu/conv/byte_conversions.h"
#include "conv/conv_internal.h"
#include "core/hooks.h"

namespace {

[[maybe_unused]] const bool charsetsServed =
    (zuSetCharsetHooks(static_cast<ZuBytesFromSetHook>(&zuBytesToNewUnits),
                       static_cast<ZuBytesFromConverterHook>(&zuBytesToNewUnits)),
     true);

}  // namespace
