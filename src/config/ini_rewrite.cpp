// Changing an INI file through its cache: the new contents are assembled
// from the cached ones (prefix, header, kept lines, new line, the rest of
// the file), put in place of the file, and the cache reloads them.
#include <cstdio>
#include <cstring>

#include "zu/bos/bos.h"
#include "zu/config/ini_cache.h"
#include "config/ini_rewrite.h"
#include "config/ini_support.h"
#include "zu/core/str_routines.h"

namespace {

constexpr char kPrefix[] = "PutProfileString:";

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

bool hasLineBreak(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

// No argument may bring a line, a section or an entry of its own into the
// file: a stray line end would let a value add, say, a "Driver" entry.
bool isWritable(const char* section, const char* entry, const char* value) {
  if (section == nullptr || hasLineBreak(section) || std::strchr(section, ']') != nullptr) {
    return false;
  }
  // Names the lookups would refuse could never be found again.
  if (std::strlen(section) + 3 > ZU_INI_NAME_AREA) return false;
  if (entry != nullptr) {
    if (hasLineBreak(entry) || std::strchr(entry, '=') != nullptr) return false;
    if (std::strlen(entry) >= ZU_INI_NAME_AREA) return false;
    const char* first = entry;
    while (isBlank(*first)) ++first;
    if (*first == '[' || *first == ';' || *first == '#') return false;
  }
  return value == nullptr || !hasLineBreak(value);
}

// The sections whose entries keep their place when changed or added.
bool keepsEntriesInPlace(const char* section) {
  return std::strcmp(section, "ODBC") == 0 || std::strcmp(section, "ODBC Data Sources") == 0;
}

// What the caller asked for.
struct Change {
  const char* section;
  const char* bracketed;  // "[" + section + "]"
  const char* entry;      // null: the whole section goes
  const char* value;      // null: the entry goes
  bool trace;
};

// Where the parts of the old contents begin and end.
struct Plan {
  bool sectionFound = false;
  bool entryFound = false;
  const char* cut = nullptr;         // the prefix is contents up to here
  const char* rest = nullptr;        // kept text after the change; null: none
  const char* sectionEnd = nullptr;  // where the section's lines stop
  const char* headerTail = nullptr;  // the header line after its "]"
  size_t headerTailLength = 0;
  const char* entryLine = nullptr;   // the found entry's key
};

// The start of the first line at or after from whose first character after
// blanks is "[" (where lookups end a section too), or end. Any "\r" or
// "\n" ends a line.
const char* sectionEndFrom(const char* from, const char* end) {
  const char* line = from;
  while (line < end) {
    const char* p = line;
    while (p < end && isBlank(*p)) ++p;
    if (p < end && *p == '[') return line;
    while (p < end && !isLineEnd(*p)) ++p;
    if (p < end) ++p;
    line = p;
  }
  return end;
}

// The start of the line holding key, its indentation included: blanks
// left behind would indent the next line, and an indented header is no
// header.
const char* lineWithIndent(const char* key, const char* contents) {
  while (key > contents && isBlank(key[-1])) --key;
  return key;
}

// Just past the line end at or after p ("\r\n" counts as one), or end.
const char* pastLineEnd(const char* p, const char* end) {
  while (p < end && !isLineEnd(*p)) ++p;
  if (p < end && *p == '\r' && p + 1 < end && p[1] == '\n') return p + 2;
  return p < end ? p + 1 : end;
}

// The new contents, step by step; each append may fail (out of memory).
class Builder {
 public:
  Builder(const Change& change, ZuIniText& out)
      : section_(change.section), out_(out), trace_(change.trace) {}

  // A blank line before a header that follows more than two bytes of text,
  // and at least a line end before one that follows any text.
  void header(const char* contents, const Plan& plan) {
    size_t prefixLength = static_cast<size_t>(plan.cut - contents);
    if (prefixLength > 2) {
      if (contents[prefixLength - 1] != '\n') out_.append('\n');
      if (contents[prefixLength - 2] != '\n') out_.append('\n');
    } else if (prefixLength > 0 && contents[prefixLength - 1] != '\n') {
      out_.append('\n');
    }
    // The caller's spelling of the name; any text after the "]" stays.
    out_.append('[');
    out_.append(section_);
    out_.append(']');
    if (plan.sectionFound) out_.append(plan.headerTail, plan.headerTailLength);
    if (!out_.endsWith('\n')) out_.append('\n');
  }

  void newLine(const char* entry, const char* value) {
    if (trace_) {
      std::printf("%s Entry missing adding it.\n|->%s=%s\n\n", kPrefix, entry,
                  zuIniShown(entry, value));
    }
    // An entry that ended the old text without a line end gets one first.
    if (out_.length() > 0 && !out_.endsWith('\n')) out_.append('\n');
    out_.append(entry);
    out_.append('=');
    out_.append(value);
    out_.append('\n');
  }

  // A kept stretch of the old contents; remembers whether the last one
  // written ends the file with a blank line.
  void restPart(const char* from, size_t length) {
    if (length == 0) return;
    out_.append(from, length);
    lastRestBlank_ = length > 2 && from[length - 1] == '\n' && from[length - 2] == '\n';
    lastRestAtEnd_ = true;
  }

  void other() { lastRestAtEnd_ = false; }
  bool endsInBlankRestLine() const { return lastRestBlank_ && lastRestAtEnd_; }

 private:
  const char* section_;
  ZuIniText& out_;
  bool trace_;
  bool lastRestBlank_ = false;
  bool lastRestAtEnd_ = false;
};

// Writes the text after a deleted section, [from, end), without the later
// sections of the same name: lookups would find the next one in its place.
void keepOtherSections(const Change& change, const char* contents, const char* from, const char* end,
                       Builder& build) {
  const char* open = nullptr;
  const char* close = nullptr;
  while (zuIniFindHeader(contents, from, change.bracketed, &open, &close) == 0 && open < end) {
    build.restPart(from, static_cast<size_t>(open - from));
    from = sectionEndFrom(pastLineEnd(close + 1, end), end);
  }
  build.restPart(from, static_cast<size_t>(end - from));
}

}  // namespace

// The steps of a rewrite that read the cache's contents; a friend of the
// cache, so the compiler can check that each runs under its lock.
class ZuIniRewrite {
 public:
  static Plan planChange(ZuIniFileCache& cache, const Change& change) ZU_REQUIRES(cache.lock_);
  static void keepSectionLines(ZuIniFileCache& cache, const Plan& plan, const Change& change,
                               const char* from, const char* to, Builder& build)
      ZU_REQUIRES(cache.lock_);
  static void buildContents(ZuIniFileCache& cache, Plan plan, const Change& change, Builder& build,
                            ZuIniText& text) ZU_REQUIRES(cache.lock_);
};

// Where the change cuts the cached contents and where the kept text resumes.
// REQUIRES: contents are loaded.
Plan ZuIniRewrite::planChange(ZuIniFileCache& cache, const Change& change) {
  const char* bracketed = change.bracketed;
  const char* entry = change.entry;
  bool trace = change.trace;
  const char* contents = cache.contents;
  const char* end = cache.contentsEnd();
  Plan plan;
  plan.cut = end;
  const char* open = nullptr;
  const char* ignoredEnd = nullptr;
  plan.sectionFound = cache.getSection(bracketed, &open, &ignoredEnd) == 0;
  if (trace) {
    std::printf("%s Section %s %s.\n", kPrefix, bracketed, plan.sectionFound ? "found" : "not found");
  }
  if (!plan.sectionFound) return plan;

  // The header's own "]": the name holds none, so it is the first one.
  const char* close = reinterpret_cast<const char*>(strFind(zuU(open + 1), ']', ZU_CP_ANSI));
  const char* headerEnd = pastLineEnd(close + 1, end);
  plan.headerTail = close + 1;
  plan.headerTailLength = static_cast<size_t>(headerEnd - plan.headerTail);
  plan.sectionEnd = sectionEndFrom(headerEnd, end);
  plan.cut = open;
  if (entry == nullptr) {
    if (trace) std::printf("%s Deleting section %s\n", kPrefix, bracketed);
    plan.rest = plan.sectionEnd;
    return plan;
  }
  const char* cursor = open;
  const char* valueStart = nullptr;
  const char* valueEnd = nullptr;
  plan.entryFound = cache.getEntry(entry, &cursor, &valueStart, &valueEnd, 1) == 0;
  if (!plan.entryFound) {
    plan.rest = headerEnd;
    return plan;
  }
  if (trace) {
    if (change.value != nullptr) {
      std::printf("%s %s %s\n", kPrefix, "Updating Entry Value with:",
                  zuIniShown(entry, change.value));
    } else {
      std::printf("%s %s %s\n", kPrefix, "Deleting Entry:", entry);
    }
  }
  // The whole line goes, its indentation too.
  plan.cut = lineWithIndent(cursor, contents);
  plan.rest = pastLineEnd(valueEnd, end);
  plan.entryLine = cursor;
  return plan;
}

// Writes the section's kept lines [from, to) without the later lines of
// the changed key. Lookups find a key's first line, so once the first one
// is removed or moved to the section's end, an older line further down
// would answer in its place: a change or deletion must take all of them.
void ZuIniRewrite::keepSectionLines(ZuIniFileCache& cache, const Plan& plan, const Change& change,
                                    const char* from, const char* to, Builder& build) {
  const char* cursor = plan.entryLine;
  const char* valueStart = nullptr;
  const char* valueEnd = nullptr;
  while (cursor != nullptr && cache.getEntry(change.entry, &cursor, &valueStart, &valueEnd, 1) == 0 &&
         cursor < to) {
    const char* lineStart = lineWithIndent(cursor, cache.contents);
    if (lineStart < from) lineStart = from;
    build.restPart(from, static_cast<size_t>(lineStart - from));
    from = pastLineEnd(valueEnd, cache.contentsEnd());
    if (from > to) from = to;
  }
  build.restPart(from, static_cast<size_t>(to - from));
}

// The new contents: prefix, header, kept lines, new line, the rest.
void ZuIniRewrite::buildContents(ZuIniFileCache& cache, Plan plan, const Change& change,
                                 Builder& build, ZuIniText& text) {
  const char* contents = cache.contents;
  const char* end = cache.contentsEnd();
  const char* entry = change.entry;
  const char* value = change.value;
  bool addsLine = entry != nullptr && value != nullptr;
  bool inPlace = keepsEntriesInPlace(change.section);
  text.append(contents, static_cast<size_t>(plan.cut - contents));
  if (addsLine && (!plan.sectionFound || !plan.entryFound)) {
    if (change.trace) {
      std::printf("%s Section missing adding it.\n|->%s\n", kPrefix, change.bracketed);
    }
    build.header(contents, plan);
  } else if (entry != nullptr && value == nullptr && plan.sectionFound && !plan.entryFound) {
    build.header(contents, plan);  // the cut took it away
  }
  if (addsLine && inPlace) build.newLine(entry, value);
  if (plan.rest != nullptr) {
    const char* partEnd = plan.sectionFound ? plan.sectionEnd : end;
    size_t length = partEnd > plan.rest ? static_cast<size_t>(partEnd - plan.rest) : 0;
    // The section's blank lines at its end stay after the new entry. The
    // part starts a line, so a part of blank lines only goes whole: the
    // entry is never parted from its section by them.
    while (length > 0 && plan.rest[length - 1] == '\n' &&
           (length == 1 || plan.rest[length - 2] == '\n')) {
      --length;
    }
    if (plan.entryFound) {
      keepSectionLines(cache, plan, change, plan.rest, plan.rest + length, build);
    } else {
      build.restPart(plan.rest, length);
    }
    plan.rest += length;
  }
  if (addsLine && !inPlace) {
    build.newLine(entry, value);
    build.other();
  }
  if (plan.rest == nullptr) return;
  if (entry == nullptr) {
    keepOtherSections(change, contents, plan.rest, end, build);
  } else {
    build.restPart(plan.rest, static_cast<size_t>(end - plan.rest));
  }
}

int ZuIniFileCache::bosPutProfileString(const char* section, const char* entry, const char* value) {
  if (section == nullptr) return 0;
  bool trace = BOS_RUNTIME_DEBUG.on(ZU_DEBUG_PROFILE_LIST);
  ZuSemaphoreHold hold(lock_);
  if (loaded == 0) return 0;
  if (trace) {
    std::printf("PutProfileString: File:%s Section:[%s] Entry:",
                filePath != nullptr ? filePath : "<NULL>", section);
    std::printf("%s\n", entry != nullptr ? entry : "NULL");
    std::printf("%s newStr:%s\n", kPrefix, value != nullptr ? zuIniShown(entry, value) : "NULL");
  }
  if (!isWritable(section, entry, value)) return 0;
  // A file that vanished is not made again.
  if (proFileSyncLocked() != 0 || contents == nullptr || filePath == nullptr) return 0;

  int result = rewriteLocked(section, entry, value, trace);
  // Whatever happened to the file, the next look at it reads it again.
  forgetStamp();
  proFileSyncLocked();
  if (trace && result == 1) {
    std::printf("%s Updated FileCache: Len=%d\n", kPrefix, static_cast<int>(textLength));
    if (contents == nullptr || textLength == 0) {
      std::printf("%s FileCache is empty.\n", kPrefix);
    } else {
      std::printf("%s Updated FileCache:\n|->", kPrefix);
      zuIniPrintMasked(contents);
      std::printf("\n");
    }
  }
  return result;
}

// Read, change and replace are one critical section for every writer of the
// file: the change is made to the contents read under the file's lock, and
// the lock goes only once the new file is in place.
int ZuIniFileCache::rewriteLocked(const char* section, const char* entry, const char* value,
                                  bool trace) {
  ZuIniWriteLock fileLock;
  if (zuIniLockForRewrite(filePath, &fileLock) != 0) return 0;
  if (loadContents(fileLock.held) != 0) {
    zuIniUnlock(&fileLock);
    return 0;
  }
  char bracketed[ZU_INI_NAME_AREA];
  std::snprintf(bracketed, sizeof bracketed, "[%s]", section);
  Change change{section, bracketed, entry, value, trace};
  Plan plan = ZuIniRewrite::planChange(*this, change);
  ZuIniText text;
  Builder build(change, text);
  ZuIniRewrite::buildContents(*this, plan, change, build, text);

  int result = 0;
  if (!text.failed()) {
    ZuIniReplacement replacement{text.data(),
                                 text.length(),
                                 build.endsInBlankRestLine(),
                                 modificationTime,
                                 modificationNanoseconds,
                                 fileSize,
                                 fileLock.locked};
    result = zuIniReplaceFile(filePath, fileLock.held, replacement) == 0 ? 1 : 0;
  }
  zuIniUnlock(&fileLock);
  return result;
}
