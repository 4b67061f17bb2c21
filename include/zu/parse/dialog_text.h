// Accelerator markers of dialog and menu texts, and the truth test of
// configuration values. The marker characters are the catalog text
// ZU_MSG_MENU_ACCELERATOR ("&" in English). Any thread.
#ifndef ZU_PARSE_DIALOG_TEXT_H
#define ZU_PARSE_DIALOG_TEXT_H

#include "zu/base/export.h"

#include <cstdint>

// The set of accelerator keys in use: bit c % 8 of byte c / 8.
inline constexpr uint32_t ZU_ACCELERATOR_SET_SIZE = 32;

// 1 when text begins with "1", "T" or "t", or "ON" in any case; else 0
// (null included).
ZU_EXPORT int isTrueStr(const char* text);

// The first place in text holding a marker character (the marker characters
// tried one after the other), or null when there is none or the catalog
// gives no marker text.
ZU_EXPORT const unsigned char* findMenuAccelerator(const unsigned char* text);

// Marks the lower-cased character after text's marker in usedKeys (32
// bytes); nothing when text holds no marker.
ZU_EXPORT void setAcceleratorKey(unsigned char* usedKeys, const unsigned char* text);

// Formats text (size bytes, NUL-terminated) in place: with an argument the
// first "%s" becomes the argument, "%%" becomes "%" and any other "%"
// sequence stays as it is; without one the text stays. A text without a
// marker then gets the first marker character before its first character
// that is not white space and whose key is not yet used (before the whole
// text when there is none), and its key is recorded. An empty marker text
// adds no marker. 0, or 1 with the text unchanged and error 7982 when the
// result does not fit.
ZU_EXPORT int makeDialogText(unsigned char* usedKeys, unsigned char* text, uint32_t size,
                             const unsigned char* argument);

// The marker text into out (size bytes, NUL-terminated, cut to fit); its
// length. Empty when the catalog gives none.
ZU_EXPORT uint32_t getMenuAccelerator(unsigned char* out, uint32_t size);

#endif
