// Small helpers shared by the INI cache's files: trace masking and a mark
// on the thread's error list.
#ifndef ZU_CONFIG_INI_SUPPORT_H
#define ZU_CONFIG_INI_SUPPORT_H

#include <cstddef>
#include <cstdint>

class ZuError;
class ZuErrorList;

// True when key names a secret ("PWD" or "PASSWORD" in any case).
bool zuIniIsSecretKey(const char* key);
bool zuIniIsSecretKey(const char* key, size_t length);
// text, or "****" when key names a secret, for diagnostic lines.
const char* zuIniShown(const char* key, const char* text);

// Finds the next section header at or after from: a "[" at the very start
// of contents or just after "\n", and the first "]" after it. A "[" that does
// not start a line is passed over by one byte, so it cannot hide a header
// that follows. 0 found (*open, *close set), 1 none.
int zuIniNextHeader(const char* contents, const char* from, const char** open, const char** close);
// The next header at or after from whose bracketed name equals
// bracketedName ignoring case, as section lookups match it. 0 found, 1 none.
int zuIniFindHeader(const char* contents, const char* from, const char* bracketedName, const char** open,
                    const char** close);

// The calling thread's error list as it stands now, so that a caller can
// later remove only an error that its own step added. One thread.
class ZuErrorMark {
 public:
  ZuErrorMark();
  ZuErrorList* list() const { return list_; }
  bool addedSince() const;
  // Clears the list's last error when it arrived after the mark.
  void clearAdded() const;

 private:
  ZuErrorList* list_;
  ZuError* last_;
  uint32_t count_;
};

#endif
