// Character sets by number: IANA MIBenums, and 2,000,000,000 + n for sets
// the registry does not number. Maps numbers to ICU converter names and
// back, the legacy and Windows numberings to IANA numbers, and decides the
// application code page of a connection. The tables are constant: any
// thread may use them.
#ifndef ZU_CONV_CODE_PAGES_H
#define ZU_CONV_CODE_PAGES_H

#include "zu/base/export.h"

#include <cstdint>

constexpr int32_t ZU_CS_US_ASCII = 3;
constexpr int32_t ZU_CS_ISO_8859_1 = 4;
constexpr int32_t ZU_CS_UTF8 = 106;
constexpr int32_t ZU_CS_UTF16BE = 1013;
constexpr int32_t ZU_CS_UTF16LE = 1014;
constexpr int32_t ZU_CS_UTF16 = 1015;
// No particular set (ICU's default converter); also a name lookup's miss.
constexpr int32_t ZU_CS_DEFAULT = 2000000000;
// No mapping: the miss of the number-to-number lookups.
constexpr int32_t ZU_CS_NO_MAPPING = INT32_MIN;

struct ZU_EXPORT ZuIdToName {
  int32_t id;
  const char* name;
};
struct ZU_EXPORT ZuNameToId {
  const char* name;
  int32_t id;
};
struct ZU_EXPORT ZuIdToId {
  int32_t from;
  int32_t to;
};

// Sorted by number, or by name under ucnvCompareNames.
extern ZU_EXPORT const ZuIdToName IANAtoICUTable[];
extern ZU_EXPORT const uint32_t IANAtoICUTableRows;
extern ZU_EXPORT const ZuIdToName IANAtoICUTableExport[];  // the documented names
extern ZU_EXPORT const uint32_t IANAtoICUTableExportRows;
extern ZU_EXPORT const ZuNameToId ICUtoIANATable[];
extern ZU_EXPORT const uint32_t ICUtoIANATableRows;
extern ZU_EXPORT const ZuNameToId DocumentedICUtoIANATable[];
extern ZU_EXPORT const uint32_t DocumentedICUtoIANATableRows;
extern ZU_EXPORT const ZuIdToId TesseraToIANATable[];  // the library's legacy numbers
extern ZU_EXPORT const uint32_t TesseraToIANATableRows;
extern ZU_EXPORT const ZuIdToId WindowsToIANATable[];
extern ZU_EXPORT const uint32_t WindowsToIANATableRows;

extern "C" {

// The order of the name-keyed tables: only "A" to "Z" fold (to lower
// case); other bytes compare as unsigned values. -1, 0 or 1.
ZU_EXPORT int ucnvCompareNames(const char* a, const char* b);

// Binary searches; misses give null, ZU_CS_DEFAULT and ZU_CS_NO_MAPPING.
ZU_EXPORT const char* ucnvMapToName(int32_t id, const ZuIdToName* table, uint32_t rows);
ZU_EXPORT int32_t ucnvMapToID(const char* name, const ZuNameToId* table, uint32_t rows);
ZU_EXPORT int32_t ucnvMapToIANAID(int32_t id, const ZuIdToId* table, uint32_t rows);

// Null for an unknown number.
ZU_EXPORT const char* ucnvIANAidToICUname(int32_t id);
// The documented name, else the ICU name.
ZU_EXPORT const char* ucnvIANAidToICUnameExport(int32_t id);
// Documented names first, then ICU names; ZU_CS_DEFAULT when unknown.
ZU_EXPORT int32_t ucnvICUnameToIANAid(const char* name);
ZU_EXPORT int32_t ucnvTesseraToIANA(int32_t legacy);
ZU_EXPORT int32_t ucnvWindowsToIANA(int32_t windowsCodePage);

// 1 when a converter opens for the number (the table's converter, or the
// one ICU resolves for the set; 0 and 2,000,000,000: ICU's default
// converter), else 0.
ZU_EXPORT int VerifyCodePage(int32_t id);

// The application code page named by a connection string ("IANAAppCodePage"
// or "IACP", else "AppCodePage" or "ACP" as a legacy number), or
// ZU_CS_NO_MAPPING. When dsn is given, *dsn receives the value of the
// string's "DSN" attribute in new memory (release with ucnv_free), or null.
ZU_EXPORT int32_t ucnvUnicodeIANAAppCodePage(const char16_t* connect, int32_t length, char16_t** dsn);
ZU_EXPORT int32_t ucnvAnsiIANAAppCodePage(const char* connect, int32_t length, char** dsn);
// The data source's configured code page (null dsn: the "ODBC" sections
// only), else 4.
ZU_EXPORT int32_t ucnvGetAppCodePageFromDSN(const char* dsn);
// The connection string's code page, else that of the data source it
// names, else 4. *dsn as above.
ZU_EXPORT int32_t ucnvGetAppCodePage(const char* connect, int32_t length, char** dsn);
ZU_EXPORT int32_t ucnvGetAppCodePageW(const char16_t* connect, int32_t length, char16_t** dsn);
// Releases a name handed out above (nothing for null).
ZU_EXPORT void ucnv_free(void* name);

}  // extern "C"

#endif
