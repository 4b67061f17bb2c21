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

// zuIniNextHeader within [from, end), where every byte is a character of
// its own: the headers of every locale in which ASCII bytes never sit
// inside a multibyte character.
int zuIniNextHeaderBytes(const char* contents, const char* from, const char* end, const char** open,
                         const char** close);

// A section of the cache's text: its "[" and "]", and where its extent for
// listing ends (the next "[" anywhere after the "]", or the end).
struct ZuIniHeaderAt {
  const char* open;
  const char* close;
  const char* extentEnd;
};

// Called for each entry with its key's length; true stops the walk.
using ZuIniEntryVisit = bool (*)(void* context, const ZuIniEntryAt& at, size_t keyLength);
// Every entry the cache's lookups could find in [from, end), in order, as
// zuIniScanEntry with the cache's rules meets them. 0 stopped, 1 ended.
int zuIniEachEntry(const char* from, const char* end, ZuIniEntryVisit visit, void* context);
// Key and section name comparisons of the cache's lookups.
bool zuIniKeysEqual(const char* found, size_t foundLength, const char* key, size_t keyLength, unsigned int caseFlag);
bool zuIniNamesEqual(const char* a, size_t aLength, const char* b, size_t bLength);
// The rest of the line at p skipped: where a section's entries start.
const char* zuIniLineEnd(const char* p, const char* end);

// The name inside bracketedName ("[" name "]"), measured; false when it is
// not bracketed or too long for the name area (treated as missing).
bool zuIniUnbracket(const char* bracketedName, size_t* nameLength);

// The lookups of the cache, scanning the text from its start: the first
// section bracketedName names, and the first entry key after the line at
// cursor. What the index must answer alike. 0 found, 1 none.
int zuIniPlainSection(const char* contents, const char* end, const char* bracketedName, ZuIniHeaderAt* at);
int zuIniPlainEntry(const char* cursor, const char* end, const char* key, unsigned int caseFlag,
                    ZuIniEntryAt* found);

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
