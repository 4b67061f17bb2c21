// The application code page of a connection: from its connection string,
// else from the data source's configuration in the start-up snapshot of the
// ODBC files, else ISO-8859-1.
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <atomic>
#include <cstring>

#include "zu/conv/code_pages.h"
#include "conv/hooks.h"
#include "conv/thread_converters.h"
#include "zu/mds/ram.h"

namespace {

// Default passed to every snapshot read, so that getting it back tells configured the entry was
// absent.
constexpr int32_t kMissingEntry = -666666;

// The snapshot is config's, above conv: reached through hooks config sets.
constinit std::atomic<ZuSnapshotIntHook> dataSourcesHook{nullptr};
// Both hooks are null until ucnvSetSnapshotHooks runs, and until then each lookup returns its
// default.
constinit std::atomic<ZuSnapshotIntHook> driversHook{nullptr};

int32_t snapshotInt(const std::atomic<ZuSnapshotIntHook>& hook, const char* section,
                    const char* entry, int32_t defaultValue) {
  // Acquire pairs with the release stores in ucnvSetSnapshotHooks.
  ZuSnapshotIntHook lookup = hook.load(std::memory_order_acquire);
  return lookup != nullptr ? lookup(section, entry, defaultValue) : defaultValue;
}

int32_t dataSourceInt(const char* section, const char* entry, int32_t defaultValue) {
  return snapshotInt(dataSourcesHook, section, entry, defaultValue);
}

int32_t driverInt(const char* section, const char* entry, int32_t defaultValue) {
  return snapshotInt(driversHook, section, entry, defaultValue);
}

// A view of the connection string being parsed.
struct Cursor {
  // Not owned; length counts UTF-16 units and at is the index of the next unit.
  const char16_t* text;
  int32_t length;
  int32_t at = 0;

  bool atEnd() const { return at >= length; }
  char16_t unit() const { return text[at]; }
  void skipBlanks() {
    while (!atEnd() && u_isWhitespace(unit())) ++at;
  }
  // Consumes word when the text continues with it in either case; a high
  // surrogate never matches.
  bool take(const char* word) {
    // Works on a local index, so a failed match leaves at unchanged; only ASCII letters are
    // folded. No word boundary is checked: "DSNAME=x" matches "DSN", then takeDsn finds "A" and
    // gives no name.
    int32_t i = at;
    for (; *word != 0; ++word, ++i) {
      if (i >= length || U16_IS_LEAD(text[i])) return false;
      char16_t c = text[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
      char w = *word >= 'A' && *word <= 'Z' ? static_cast<char>(*word + ('a' - 'A')) : *word;
      if (c != static_cast<unsigned char>(w)) return false;
    }
    at = i;
    return true;
  }
  // "= [-]digits" after the name; false when the "=" or the value is
  // missing. No digits read as 0.
  bool number(int32_t* value) {
    skipBlanks();
    if (atEnd() || unit() != u'=') return false;
    ++at;
    skipBlanks();
    if (atEnd()) return false;
    bool negative = unit() == u'-';
    if (negative) ++at;
    uint32_t magnitude = 0;
    for (; !atEnd() && unit() >= u'0' && unit() <= u'9'; ++at) {
      // Digits beyond 32 bits wrap modulo 2^32 rather than stopping, and "ACP=;" reads as 0.
      magnitude = magnitude * 10 + static_cast<uint32_t>(unit() - u'0');
    }
    *value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
    return true;
  }
  void skipPastSemicolon() {
    while (!atEnd() && unit() != u';') ++at;
    if (!atEnd()) ++at;
  }
};

char16_t* copyUnits(const char16_t* units, int32_t count) {
  // count units plus a terminator, from ramAllocC; the caller frees it with ramFreeC.
  auto* copy = static_cast<char16_t*>(ramAllocC((static_cast<size_t>(count) + 1) * sizeof(char16_t)));
  if (copy == nullptr) return nullptr;
  memcpy(copy, units, static_cast<size_t>(count) * sizeof(char16_t));
  copy[count] = 0;
  return copy;
}

// The data source name after "DSN": "= value" up to the next ";".
char16_t* takeDsn(Cursor* cursor) {
  cursor->skipBlanks();
  if (cursor->atEnd() || cursor->unit() != u'=') return nullptr;
  ++cursor->at;
  cursor->skipBlanks();
  int32_t start = cursor->at;
  while (!cursor->atEnd() && cursor->unit() != u';') ++cursor->at;
  return copyUnits(cursor->text + start, cursor->at - start);
}

// The last "AppCodePage" or "ACP" wins, each mapped from the legacy numbering, but the first
// "IANAAppCodePage" or "IACP" with a value ends the scan at once. A key without "=" is skipped to
// the next ";".
int32_t parseConnectString(const char16_t* connect, int32_t length, char16_t** dsn) {
  Cursor cursor{connect, length};
  int32_t result = ZU_CS_NO_MAPPING;
  while (!cursor.atEnd()) {
    // A surrogate pair is stepped over whole, since take refuses a lead unit.
    if (U16_IS_LEAD(cursor.unit()) && cursor.at + 1 < length &&
        U16_IS_TRAIL(connect[cursor.at + 1])) {
      cursor.at += 2;
    }
    cursor.skipBlanks();
    int32_t value = 0;
    if (cursor.take("IANAAppCodePage") || cursor.take("IACP")) {
      // Returned unmapped, and any "DSN" after it is not read.
      if (cursor.number(&value)) return value;
    } else if (cursor.take("AppCodePage") || cursor.take("ACP")) {
      if (cursor.number(&value)) result = ucnvTesseraToIANA(value);
    } else if (cursor.take("DSN")) {
      // Only the first name is kept; when takeDsn gives none, a later "DSN" may still fill it.
      if (dsn != nullptr && *dsn == nullptr) *dsn = takeDsn(&cursor);
    }
    cursor.skipPastSemicolon();
  }
  return result;
}

// UTF-16 to bytes with ICU's default converter (the one that decodes the
// application's byte strings); null on failure.
char* defaultBytes(const char16_t* units) {
  ZuThreadConverter converter(ZU_CS_DEFAULT);
  if (converter.get() == nullptr) return nullptr;
  int32_t count = u_strlen(units);
  // Room for the worst case of count units in this converter, plus one byte for the terminator;
  // written >= room means that byte is gone.
  int32_t room = UCNV_GET_MAX_BYTES_FOR_STRING(count, ucnv_getMaxCharSize(converter.get())) + 1;
  auto* bytes = static_cast<char*>(ramAllocC(static_cast<size_t>(room)));
  if (bytes == nullptr) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = ucnv_fromUChars(converter.get(), bytes, room, units, count, &status);
  if (U_FAILURE(status) || written >= room) {
    ramFreeC(bytes);
    return nullptr;
  }
  bytes[written] = 0;
  return bytes;
}

// A configured code page: "IANAAppCodePage", else "AppCodePage" mapped from
// the legacy numbering; -666,666 and -1 mean unset.
bool configured(int32_t (*getInt)(const char*, const char*, int32_t), const char* section,
                int32_t* result) {
  // The IANA entry is taken as it stands; only the legacy one is mapped.
  int32_t value = getInt(section, "IANAAppCodePage", kMissingEntry);
  if (value != kMissingEntry && value != -1) {
    *result = value;
    return true;
  }
  value = getInt(section, "AppCodePage", kMissingEntry);
  if (value == kMissingEntry || value == -1) return false;
  int32_t mapped = ucnvTesseraToIANA(value);
  if (mapped == ZU_CS_NO_MAPPING) return false;
  *result = mapped;
  return true;
}

template <typename Unit>
void handOut(Unit* name, Unit** dsn) {
  if (dsn != nullptr) {
    *dsn = name;
  } else {
    // Freed when the caller did not ask for the name.
    ramFreeC(name);
  }
}

}  // namespace

void ucnvSetSnapshotHooks(ZuSnapshotIntHook dataSources, ZuSnapshotIntHook drivers) {
  // Two separate stores: a reader in between may see the data-source hook set and the driver hook
  // still null.
  dataSourcesHook.store(dataSources, std::memory_order_release);
  driversHook.store(drivers, std::memory_order_release);
}

extern "C" {

int32_t ucnvUnicodeIANAAppCodePage(const char16_t* connect, int32_t length, char16_t** dsn) {
  // Cleared first so every return leaves *dsn defined.
  if (dsn != nullptr) *dsn = nullptr;
  if (connect == nullptr) return ZU_CS_NO_MAPPING;
  // A negative length means the text is zero-terminated.
  if (length < 0) length = u_strlen(connect);
  return parseConnectString(connect, length, dsn);
}

int32_t ucnvAnsiIANAAppCodePage(const char* connect, int32_t length, char** dsn) {
  if (dsn != nullptr) *dsn = nullptr;
  if (connect == nullptr) return ZU_CS_NO_MAPPING;
  if (length < 0) length = static_cast<int32_t>(strlen(connect));
  ZuThreadConverter converter(ZU_CS_DEFAULT);
  if (converter.get() == nullptr) return ZU_CS_NO_MAPPING;
  // Two units per byte hold any decoding of the bytes.
  size_t room = static_cast<size_t>(length) * 2 + 1;
  auto* units = static_cast<char16_t*>(ramAllocC(room * sizeof(char16_t)));
  if (units == nullptr) return ZU_CS_NO_MAPPING;
  UErrorCode status = U_ZERO_ERROR;
  int32_t count = ucnv_toUChars(converter.get(), units, static_cast<int32_t>(room), connect, length,
                                &status);
  int32_t result = ZU_CS_NO_MAPPING;
  char16_t* name = nullptr;
  if (U_SUCCESS(status)) {
    // The name is only collected when the caller asked for one.
    result = parseConnectString(units, count, dsn != nullptr ? &name : nullptr);
  }
  // The string may carry a password.
  explicit_bzero(units, room * sizeof(char16_t));
  ramFreeC(units);
  if (name != nullptr) {
    *dsn = defaultBytes(name);
    ramFreeC(name);
  }
  return result;
}

int32_t ucnvGetAppCodePageFromDSN(const char* dsn) {
  int32_t result = 0;
  // Order: the data source's own section, then "ODBC" in the data-source file, then "ODBC" in the
  // driver file, else ISO-8859-1; a null name skips the first.
  if (dsn != nullptr && configured(dataSourceInt, dsn, &result)) return result;
  if (configured(dataSourceInt, "ODBC", &result)) return result;
  if (configured(driverInt, "ODBC", &result)) return result;
  return ZU_CS_ISO_8859_1;
}

int32_t ucnvGetAppCodePage(const char* connect, int32_t length, char** dsn) {
  char* name = nullptr;
  int32_t result = ucnvAnsiIANAAppCodePage(connect, length, &name);
  // The snapshot is read only when the connection string gives no code page.
  if (result == ZU_CS_NO_MAPPING) result = ucnvGetAppCodePageFromDSN(name);
  handOut(name, dsn);
  return result;
}

int32_t ucnvGetAppCodePageW(const char16_t* connect, int32_t length, char16_t** dsn) {
  char16_t* name = nullptr;
  int32_t result = ucnvUnicodeIANAAppCodePage(connect, length, &name);
  if (result == ZU_CS_NO_MAPPING) {
    // The name is converted to bytes only for the snapshot lookup; the caller still receives the
    // UTF-16 name.
    char* bytes = name != nullptr ? defaultBytes(name) : nullptr;
    result = ucnvGetAppCodePageFromDSN(bytes);
    ramFreeC(bytes);
  }
  handOut(name, dsn);
  return result;
}

// Frees names handed out through the dsn parameters above.
void ucnv_free(void* name) { ramFreeC(name); }

}  // extern "C"
