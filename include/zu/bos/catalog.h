// Message texts by number from X/Open message catalogs (set 1), named after
// the Windows resource functions whose role they play. Without an open
// catalog, or for a number the catalog lacks, the text of a message is its
// number in decimal.
//
// Catalogs live at <installation directory>/locale/<language>/LC_MESSAGES/
// <module>.mo, with en_US as the fallback language. The language is the
// LC_MESSAGES category of the process locale; while that is "C", the
// environment's "LC_MESSAGES", then "LANG" ("C" counts as unset), then
// en_US.
#ifndef ZU_BOS_CATALOG_H
#define ZU_BOS_CATALOG_H

#include "zu/base/export.h"

#include <nl_types.h>

#include <cstdint>

// The catalog module of the library's own texts.
inline constexpr char ZU_LIBRARY_CATALOG[] = "vqutl27";

// Working areas of the catalog path.
inline constexpr uint32_t ZU_CATALOG_LANGUAGE_AREA = 256;
inline constexpr uint32_t ZU_CATALOG_PATH_AREA = 1024;

// Opens the process catalog for module when none is open (the first catalog
// opened stays until the last use is freed) and counts one use in
// *useCount (when given). ignored and handle have no effect. Always 0.
ZU_EXPORT int bosLoadResourceDLL(const char* module, int ignored, void* handle, int* useCount);
// Drops one use and closes the process catalog when none is left; without
// a use count it closes at once. Always 0.
ZU_EXPORT int bosFreeResourceDLL(void* handle, int* useCount);

// Message id of the process catalog into out (size bytes; 0: the whole
// text, the caller making sure it fits). module is not consulted. Returns
// the length of the text delivered.
ZU_EXPORT int LoadString(const char* module, int id, char* out, int size);
// The same as UTF-16 (size in units, at most 4,096), converted with ICU's
// default converter; "Failed!" when the conversion fails.
ZU_EXPORT int LoadStringW(const char* module, int id, char16_t* out, int size);

// A catalog of the caller's own, chosen as bosLoadResourceDLL chooses; a
// given fileName replaces "<module>.mo". (nl_catd)-1 on failure.
ZU_EXPORT nl_catd OpenStrings(const char* module, const char* fileName);
ZU_EXPORT int LoadStringFromOpenFile(nl_catd catalog, int id, char* out, int size);
ZU_EXPORT void CloseStrings(nl_catd catalog);

// The text of id for the host module (BZUHINST), or empty.
// REQUIRES: out holds 1,024 units (bytes).
ZU_EXPORT int winGetString(char16_t* out, int id);
ZU_EXPORT int winGetString(char* out, int id);

// Window functions of the Windows interface that have no window here.
// MessageBox prints the caption and the text to standard output; it
// returns 2.
ZU_EXPORT int MessageBox(void* owner, const char* text, const char* caption, unsigned int style);
ZU_EXPORT int guiMessageBox(void* owner, const char* text, const char* caption, unsigned int style);
ZU_EXPORT void GetWindowRect(void* window, void* rect);
ZU_EXPORT int SetWindowPos(void* window, void* after, int x, int y, int width, int height, unsigned int flags);

#endif
