// Helpers shared by the INI files: trace masking, the scanner of sections
// and entries (for the cache and the start-up snapshot) and a mark on the
// thread's error list.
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

// How a scan reads sections. The cache's lookups take the defaults; the
// start-up snapshot, read before any cache exists, differs in each rule.
struct ZuIniScanRules {
  // Section and key names fold ASCII letters only; otherwise as
  // strCompareCi folds them (keys by the lookup's case flag).
  bool asciiNames = false;
  // The key is everything before the "=", blanks included, running on over
  // lines without one (never into the next section); otherwise the words
  // before the blanks that precede "=", and a line without "=" is no entry.
  bool keyToEquals = false;
  // A line ends at "\n"; a value ends at "\r\n" when the section's header
  // line holds a "\r" (the "\r" is not part of it), else at "\n".
  // Otherwise lines and values end at "\r" or "\n".
  bool lineEndFromHeader = false;
};

// An entry found by zuIniScanEntry: the start of its line and its value.
struct ZuIniEntryAt {
  const char* line;
  const char* value;
  const char* valueEnd;
};

// The next header in [from, end) (up to the NUL when end is null) whose
// name equals name[0, nameLength) by the rules' folding; its "[" and "]"
// in *open and *close. Headers are found as zuIniNextHeader finds them.
// 0 found, 1 none.
int zuIniFindSection(const char* contents, const char* from, const char* end, const char* name,
                     size_t nameLength, const ZuIniScanRules& rules, const char** open, const char** close);
// True when the header line that starts at open holds a "\r" before its "\n".
bool zuIniHeaderLineHasCr(const char* open, const char* end);
// The first entry key[0, keyLength) at or after from, a position at the
// start of a line or at a line end, up to the next section or end.
// caseFlag 1 folds keys, else they compare exactly (unless asciiNames).
// crlf: the header line held a "\r" (used by lineEndFromHeader). 0 found.
int zuIniScanEntry(const char* from, const char* end, const char* key, size_t keyLength, unsigned int caseFlag,
                   const ZuIniScanRules& rules, bool crlf, ZuIniEntryAt* found);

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
