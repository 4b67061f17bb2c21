// The process catalog and the catalogs opened by callers.
//
// Locks: CritOpen serialises opening and closing the process catalog (and
// guards the installation directory the path starts with); CritCatalog
// guards every use of a descriptor. A close takes CritCatalog inside
// CritOpen to retire the descriptor, so no lookup can read from a catalog
// being closed. Nothing done under CritCatalog adds an error or takes
// CritOpen, so lookups may run from anywhere, also while bosSetInstallDir
// holds CritOpen and records an error.
#include "zu/bos/catalog.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zu/base/thread_annotations.h"
#include "zu/bos/bos.h"
#include "core/hooks.h"
#include "zu/mds/critical_section.h"

namespace {

// Core's catalog texts come from here (core sits below bos): set at static
// start-up, and again when the process catalog opens, so an open catalog
// is never bypassed.
void serveCatalogTexts() {
  zuSetCatalogTextHook(static_cast<int (*)(char16_t*, int)>(&winGetString));
}
[[maybe_unused]] const bool catalogTextsServed = (serveCatalogTexts(), true);

const nl_catd kNoCatalog = reinterpret_cast<nl_catd>(-1);

// The process catalog. Written only while CritOpen is held as well, so
// opening and closing it are serialised.
nl_catd CatFD ZU_GUARDED_BY(CritCatalog) = kNoCatalog;

bool tracing() { return BOS_RUNTIME_DEBUG.on(ZU_DEBUG_CATALOG); }

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// The message language into language (ZU_CATALOG_LANGUAGE_AREA bytes).
// Returns false when it does not fit: only the fallback is tried then.
bool chooseLanguage(const char* module, char* language) {
  const char* category = std::setlocale(LC_MESSAGES, nullptr);
  if (tracing()) {
    printf("OpenStrings: HINST=%s\n", orEmpty(module));
    printf("OpenStrings: Default LC_MESSAGES=%s\n", orEmpty(category));
  }
  const char* chosen = category != nullptr && category[0] != 0 ? category : "en_US";
  if (category != nullptr && std::strcmp(category, "C") == 0) {
    const char* fromEnv = std::getenv("LC_MESSAGES");
    if (fromEnv == nullptr || std::strcmp(fromEnv, "C") == 0) fromEnv = std::getenv("LANG");
    chosen = fromEnv != nullptr && std::strcmp(fromEnv, "C") != 0 ? fromEnv : "en_US";
    if (tracing()) printf("OpenStrings: Using LC_MESSAGES=%s\n", chosen);
  }
  size_t length = std::strlen(chosen);
  if (length >= ZU_CATALOG_LANGUAGE_AREA) {
    language[0] = 0;
    return false;
  }
  std::memcpy(language, chosen, length + 1);
  return true;
}

// installDir/locale/<language>/LC_MESSAGES/<file> into path; false when it
// does not fit the area.
bool buildPath(char* path, const char* language, const char* module, const char* fileName)
    ZU_REQUIRES(CritOpen) {
  const char* name = fileName != nullptr ? fileName : orEmpty(module);
  const char* suffix = fileName != nullptr ? "" : ".mo";
  int n = snprintf(path, ZU_CATALOG_PATH_AREA, "%s/locale/%s/LC_MESSAGES/%s%s", InstallDirLocation,
                   language, name, suffix);
  return n >= 0 && static_cast<uint32_t>(n) < ZU_CATALOG_PATH_AREA;
}

// The catalog in the user's language, else in en_US.
nl_catd openCatalog(const char* module, const char* fileName) ZU_REQUIRES(CritOpen) {
  char language[ZU_CATALOG_LANGUAGE_AREA];
  char path[ZU_CATALOG_PATH_AREA];
  nl_catd catalog = kNoCatalog;
  if (chooseLanguage(module, language) && buildPath(path, language, module, fileName)) {
    catalog = catopen(path, 0);
  }
  if (catalog == kNoCatalog && buildPath(path, "en_US", module, fileName)) {
    catalog = catopen(path, 0);
  }
  return catalog;
}

// Steps 1 to 5 of every lookup.
int lookup(nl_catd catalog, int id, char* out, int size) ZU_REQUIRES(CritCatalog) {
  char decimal[16];
  snprintf(decimal, sizeof decimal, "%d", id);
  const char* text = catalog != kNoCatalog ? catgets(catalog, 1, id, decimal) : decimal;
  size_t length = 0;
  if (out != nullptr && size >= 0) {
    length = std::strlen(text);
    if (size > 0 && length > static_cast<size_t>(size) - 1) length = static_cast<size_t>(size) - 1;
    std::memcpy(out, text, length);
    out[length] = 0;
    text = out;
  }
  if (tracing()) {
    printf("LoadStringFromOpenFile: idResource=%s\n", decimal);
    printf("LoadStringFromOpenFile: Lookup returns: %s\n", text);
    fflush(stdout);
  }
  return static_cast<int>(length);
}

// Stays true under CritOpen: only its holders open or close the catalog.
bool processCatalogOpen() ZU_REQUIRES(CritOpen) {
  ZuCriticalSectionHold hold(CritCatalog);
  return CatFD != kNoCatalog;
}

void closeProcessCatalog() ZU_REQUIRES(CritOpen) {
  nl_catd old;
  {
    ZuCriticalSectionHold retire(CritCatalog);
    old = CatFD;
    CatFD = kNoCatalog;
  }
  if (old != kNoCatalog) catclose(old);
}

}  // namespace

int bosLoadResourceDLL(const char* module, int, void*, int* useCount) {
  serveCatalogTexts();
  ZuCriticalSectionHold hold(CritOpen);
  if (useCount != nullptr) ++*useCount;
  if (processCatalogOpen()) return 0;
  nl_catd opened = openCatalog(module, nullptr);
  ZuCriticalSectionHold publish(CritCatalog);
  CatFD = opened;
  return 0;
}

int bosFreeResourceDLL(void*, int* useCount) {
  ZuCriticalSectionHold hold(CritOpen);
  if (useCount != nullptr) {
    if (*useCount > 0) --*useCount;
    if (*useCount != 0) return 0;
  }
  closeProcessCatalog();
  return 0;
}

nl_catd OpenStrings(const char* module, const char* fileName) {
  ZuCriticalSectionHold hold(CritOpen);
  return openCatalog(module, fileName);
}

void CloseStrings(nl_catd catalog) {
  if (catalog == kNoCatalog) return;
  ZuCriticalSectionHold hold(CritCatalog);
  catclose(catalog);
}

int LoadString(const char*, int id, char* out, int size) {
  ZuCriticalSectionHold hold(CritCatalog);
  return lookup(CatFD, id, out, size);
}

int LoadStringFromOpenFile(nl_catd catalog, int id, char* out, int size) {
  ZuCriticalSectionHold hold(CritCatalog);
  return lookup(catalog, id, out, size);
}
