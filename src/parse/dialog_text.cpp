// Accelerator markers of dialog and menu texts, and isTrueStr.
#include "zu/parse/dialog_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zu/bos/catalog.h"
#include "zu/core/char_stepping.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/core/str_search.h"

namespace {

// Size of each buffer that receives the catalog's marker text.
constexpr uint32_t kCatalogArea = 1024;

// The marker text, or empty. Without a catalog the loader hands back the
// message number itself, which is no marker text.
void markerText(char (&out)[kCatalogArea]) {
  winGetString(out, ZU_MSG_MENU_ACCELERATOR);
  char number[16];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(ZU_MSG_MENU_ACCELERATOR));
  // A loader answer equal to the message number in decimal is treated as no marker.
  if (std::strcmp(out, number) == 0) out[0] = 0;
}

// usedKeys is a bit set over byte values: key 97 is bit 1 of byte 12, so the array needs 32 bytes.
bool keyUsed(const unsigned char* usedKeys, unsigned char key) {
  return (usedKeys[key / 8] & (1u << (key % 8))) != 0;
}

unsigned char lowerKey(unsigned char c) { return static_cast<unsigned char>(std::tolower(c)); }

// The first of the marker characters found in text, or null.
const unsigned char* findMarker(const unsigned char* text, const char* markers) {
  // Markers are tried in their own order; an earlier marker wins even when a later one appears
  // sooner in the text.
  for (const char* m = markers; *m != 0; ++m) {
    const unsigned char* hit = strFind(text, static_cast<unsigned char>(*m), ZU_CP_ANSI);
    if (hit != nullptr) return hit;
  }
  return nullptr;
}

void markKeyAfter(unsigned char* usedKeys, const unsigned char* marker) {
  // A marker at the very end has no key after it.
  if (marker == nullptr || marker[1] == 0) return;
  unsigned char key = lowerKey(marker[1]);
  usedKeys[key / 8] = static_cast<unsigned char>(usedKeys[key / 8] | (1u << (key % 8)));
}

}  // namespace

// True for a leading '1', 'T' or 't', or a leading "on" in any case: "true" gives 1, "Off" gives
// 0.
int isTrueStr(const char* text) {
  if (text == nullptr) return 0;
  if (text[0] == '1' || text[0] == 'T' || text[0] == 't') return 1;
  return (text[0] == 'O' || text[0] == 'o') && (text[1] == 'N' || text[1] == 'n') ? 1 : 0;
}

const unsigned char* findMenuAccelerator(const unsigned char* text) {
  if (text == nullptr) return nullptr;
  char markers[kCatalogArea];
  markerText(markers);
  return findMarker(text, markers);
}

void setAcceleratorKey(unsigned char* usedKeys, const unsigned char* text) {
  markKeyAfter(usedKeys, findMenuAccelerator(text));
}

// Expands the text, adds a marker if it has none, copies it back into text when it fits, and
// records the key after the marker in usedKeys.
int makeDialogText(unsigned char* usedKeys, unsigned char* text, uint32_t size,
                   const unsigned char* argument) {
  if (text == nullptr || size == 0) return 0;
  const char* source = reinterpret_cast<const char*>(text);
  // The text may lack a terminator inside size; strnlen stops at size.
  size_t sourceLength = strnlen(source, size);
  std::string result;
  if (argument == nullptr) {
    result.assign(source, sourceLength);
  } else {
    bool replaced = false;
    for (size_t i = 0; i < sourceLength; ++i) {
      if (source[i] == '%' && i + 1 < sourceLength) {
        if (source[i + 1] == '%') {
          result += '%';
          ++i;
          continue;
        }
        // Only the first %s takes the argument; later ones are copied as they stand.
        if (source[i + 1] == 's' && !replaced) {
          result += reinterpret_cast<const char*>(argument);
          replaced = true;
          ++i;
          continue;
        }
      }
      result += source[i];
    }
  }
  char markers[kCatalogArea];
  markerText(markers);
  const unsigned char* formatted = reinterpret_cast<const unsigned char*>(result.c_str());
  // Nothing is inserted when no marker text exists or the text already carries one.
  if (markers[0] != 0 && findMarker(formatted, markers) == nullptr) {
    size_t at = result.size();
    // The marker goes before the first non-space character whose lowercase key is still free.
    for (const unsigned char* p = formatted; *p != 0; p = zuCharNext(p, ZU_CP_ANSI)) {
      if (!std::isspace(*p) && !keyUsed(usedKeys, lowerKey(*p))) {
        at = static_cast<size_t>(p - formatted);
        break;
      }
    }
    // When every character is blank or already used, the marker goes at the front.
    if (at == result.size()) at = 0;
    result.insert(at, 1, markers[0]);
  }
  // The terminator needs room too; on failure text is left unchanged.
  if (result.size() + 1 > size) {
    addError(ZU_ERR_DIALOG_TEXT_TOO_LONG) << size;
    return 1;
  }
  std::memcpy(text, result.c_str(), result.size() + 1);
  // Searches the copy, so the recorded key is the one the final text shows.
  markKeyAfter(usedKeys, findMarker(text, markers));
  return 0;
}

uint32_t getMenuAccelerator(unsigned char* out, uint32_t size) {
  if (out == nullptr || size == 0) return 0;
  char markers[kCatalogArea];
  markerText(markers);
  size_t length = std::strlen(markers);
  // Cut to size - 1 bytes so the terminator always fits; the return value is the count copied.
  if (length >= size) length = size - 1;
  std::memcpy(out, markers, length);
  out[length] = 0;
  return static_cast<uint32_t>(length);
}
