// Each thread keeps a small pool of idle converters, so repeated
// conversions by number cost no ucnv_open. The pool goes with the thread.
#include "conv/thread_converters.h"

#include "zu/conv/converter_pool.h"

namespace {

ZuICUHandleCache& threadPool() {
  thread_local ZuICUHandleCache pool(ZU_POOL_SETS, ZU_SUBSTITUTE_SILENTLY, 0);
  return pool;
}

}  // namespace

ZuThreadConverter::ZuThreadConverter(int32_t characterSet)
    : characterSet_(characterSet), converter_(threadPool().getHandleForKey(characterSet, nullptr)) {}

ZuThreadConverter::~ZuThreadConverter() {
  if (converter_ == nullptr) return;
  ucnv_reset(converter_);
  threadPool().addAssoc(characterSet_, converter_, nullptr);
}
