// What core gets from the areas above it. A lower area may not include an
// upper one, so the upper area sets these plain function pointers during
// static start-up; until then each gives the fallback described.
#ifndef ZU_CORE_HOOKS_H
#define ZU_CORE_HOOKS_H

#include <cstdint>

struct UConverter;

// Catalog text of a message number as UTF-16 into out (1,024 units, cut and
// terminated); returns its length, 0 for an empty text. Set by bos at static
// start-up and whenever it opens the process catalog. Unset: the number in
// decimal, which is bos's own answer while no catalog is open.
using ZuCatalogTextHook = int (*)(char16_t* out, int id);
void zuSetCatalogTextHook(ZuCatalogTextHook hook);
int zuCatalogText(char16_t* out, int id);

// Byte text (count bytes) in a character set named by number or by an ICU
// converter as new UTF-16 text from malloc, terminated, with its unit
// count; 0, or 1 after recording why. Set by conv at static start-up.
// Unset: error 2737 (conversion failed) is recorded and 1 returned.
using ZuBytesFromSetHook = int (*)(const char* bytes, uint32_t count, int32_t characterSet,
                                   char16_t** units, uint32_t* unitCount);
using ZuBytesFromConverterHook = int (*)(const char* bytes, uint32_t count, UConverter* converter,
                                         char16_t** units, uint32_t* unitCount);
void zuSetCharsetHooks(ZuBytesFromSetHook fromSet, ZuBytesFromConverterHook fromConverter);
int zuBytesToUnits(const char* bytes, uint32_t count, int32_t characterSet, char16_t** units,
                   uint32_t* unitCount);
int zuBytesToUnits(const char* bytes, uint32_t count, UConverter* converter, char16_t** units,
                   uint32_t* unitCount);

// Sorts count object pointers in place by the objects' compare; 0, or 1
// after recording why. Set by stream at static start-up. Unset: the slots
// are sorted here with the standard library.
using ZuObjectSortHook = int (*)(void** items, uint32_t count);
void zuSetObjectSortHook(ZuObjectSortHook hook);
int zuSortObjects(void** items, uint32_t count);

#endif
