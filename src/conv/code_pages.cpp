// Lookups in the character-set tables: binary searches over constant data.
#include <unicode/ucnv.h>

#include "zu/conv/code_pages.h"
#include "zu/conv/converter_pool.h"
#include "conv/conv_internal.h"

namespace {

// Folds only ASCII A–Z; bytes of 0x80 and up are compared as they are.
unsigned char foldAscii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The row whose key equals the wanted one, or null.
template <typename Row, typename Compare>
const Row* search(const Row* table, uint32_t rows, Compare compareWithRow) {
  // Plain binary search over a half-open range. The comparer returns a negative value when the
  // wanted key sorts before the row, so each table must be sorted in that same order. With 5 rows:
  // middle is 2; if order is negative, high becomes 2 and middle is 1.
  if (table == nullptr || rows == 0) return nullptr;
  uint32_t low = 0;
  uint32_t high = rows;  // one past the range still open
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    int order = compareWithRow(table[middle]);
    if (order == 0) return &table[middle];
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return nullptr;
}

int compareIds(int32_t wanted, int32_t key) { return wanted < key ? -1 : wanted > key ? 1 : 0; }

}  // namespace

extern "C" {

// Null counts as the empty name. Bytes are compared after folding until they differ or both end:
// "UTF-8" and "utf-8" give 0, while "abc" against "ab" compares 'c' with NUL and gives 1.
int ucnvCompareNames(const char* a, const char* b) {
  const auto* left = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
  const auto* right = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
  for (;; ++left, ++right) {
    unsigned char l = foldAscii(*left);
    unsigned char r = foldAscii(*right);
    if (l != r) return l < r ? -1 : 1;
    if (l == 0) return 0;
  }
}

const char* ucnvMapToName(int32_t id, const ZuIdToName* table, uint32_t rows) {
  const ZuIdToName* row =
      search(table, rows, [id](const ZuIdToName& r) { return compareIds(id, r.id); });
  return row != nullptr ? row->name : nullptr;
}

int32_t ucnvMapToID(const char* name, const ZuNameToId* table, uint32_t rows) {
  // A null name gets the same ZU_CS_DEFAULT as a name that is not in the table.
  if (name == nullptr) return ZU_CS_DEFAULT;
  const ZuNameToId* row =
      search(table, rows, [name](const ZuNameToId& r) { return ucnvCompareNames(name, r.name); });
  return row != nullptr ? row->id : ZU_CS_DEFAULT;
}

int32_t ucnvMapToIANAID(int32_t id, const ZuIdToId* table, uint32_t rows) {
  const ZuIdToId* row =
      search(table, rows, [id](const ZuIdToId& r) { return compareIds(id, r.from); });
  return row != nullptr ? row->to : ZU_CS_NO_MAPPING;
}

const char* ucnvIANAidToICUname(int32_t id) {
  return ucnvMapToName(id, IANAtoICUTable, IANAtoICUTableRows);
}

// The export table overrides; ids it lacks fall back to the main table.
const char* ucnvIANAidToICUnameExport(int32_t id) {
  const char* name = ucnvMapToName(id, IANAtoICUTableExport, IANAtoICUTableExportRows);
  return name != nullptr ? name : ucnvIANAidToICUname(id);
}

// ZU_CS_DEFAULT marks "not found", so the second table is also searched when the documented table
// maps a name to that value.
int32_t ucnvICUnameToIANAid(const char* name) {
  int32_t id = ucnvMapToID(name, DocumentedICUtoIANATable, DocumentedICUtoIANATableRows);
  if (id != ZU_CS_DEFAULT) return id;
  return ucnvMapToID(name, ICUtoIANATable, ICUtoIANATableRows);
}

int32_t ucnvTesseraToIANA(int32_t legacy) {
  return ucnvMapToIANAID(legacy, TesseraToIANATable, TesseraToIANATableRows);
}

int32_t ucnvWindowsToIANA(int32_t windowsCodePage) {
  return ucnvMapToIANAID(windowsCodePage, WindowsToIANATable, WindowsToIANATableRows);
}

// Returns 1 when the set can be opened; the converter is closed at once, and a failure is not
// recorded.
int VerifyCodePage(int32_t id) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = zuOpenConverterForSet(id, &status);
  if (converter == nullptr) return 0;
  ucnv_close(converter);
  return 1;
}

}  // extern "C"
