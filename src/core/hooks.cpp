// The hooks through which upper areas serve core, and their fallbacks.
// Constant-initialised, so a call during static start-up, before the upper
// area has set its hook, sees null and falls back.
#include "core/hooks.h"

#include <algorithm>
#include <atomic>

#include "zu/base/object.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/core/number_format.h"

namespace {

// Release on store and acquire on load, so a thread that sees a hook also sees what its setter
// wrote before setting it.
constinit std::atomic<ZuCatalogTextHook> catalogTextHook{nullptr};
constinit std::atomic<ZuBytesFromSetHook> fromSetHook{nullptr};
constinit std::atomic<ZuBytesFromConverterHook> fromConverterHook{nullptr};
constinit std::atomic<ZuObjectSortHook> objectSortHook{nullptr};

// Meets the hooks' failure rule: the reason is recorded and 1 returned.
int conversionUnavailable() {
  addError(ZU_ERR_CONVERT_FAILED);
  return 1;
}

}  // namespace

void zuSetCatalogTextHook(ZuCatalogTextHook hook) {
  catalogTextHook.store(hook, std::memory_order_release);
}

int zuCatalogText(char16_t* out, int id) {
  if (ZuCatalogTextHook hook = catalogTextHook.load(std::memory_order_acquire)) return hook(out, id);
  // Without a catalog, the message number itself is written in decimal, terminated, and its length
  // returned.
  return convert(static_cast<int32_t>(id), out);
}

void zuSetCharsetHooks(ZuBytesFromSetHook fromSet, ZuBytesFromConverterHook fromConverter) {
  fromSetHook.store(fromSet, std::memory_order_release);
  fromConverterHook.store(fromConverter, std::memory_order_release);
}

int zuBytesToUnits(const char* bytes, uint32_t count, int32_t characterSet, char16_t** units,
                   uint32_t* unitCount) {
  ZuBytesFromSetHook hook = fromSetHook.load(std::memory_order_acquire);
  return hook != nullptr ? hook(bytes, count, characterSet, units, unitCount) : conversionUnavailable();
}

int zuBytesToUnits(const char* bytes, uint32_t count, UConverter* converter, char16_t** units,
                   uint32_t* unitCount) {
  ZuBytesFromConverterHook hook = fromConverterHook.load(std::memory_order_acquire);
  return hook != nullptr ? hook(bytes, count, converter, units, unitCount) : conversionUnavailable();
}

void zuSetObjectSortHook(ZuObjectSortHook hook) { objectSortHook.store(hook, std::memory_order_release); }

int zuSortObjects(void** items, uint32_t count) {
  if (ZuObjectSortHook hook = objectSortHook.load(std::memory_order_acquire)) return hook(items, count);
  auto** objects = reinterpret_cast<ZuObject**>(items);
  // The result of compare is narrowed to 16 bits and only its sign orders the pointers; zero or
  // one items leave the slots as they are.
  std::sort(objects, objects + count, [](const ZuObject* a, const ZuObject* b) {
    return static_cast<int16_t>(a->compare(b)) < 0;
  });
  return 0;
}
