// ZuQueryFile: the header, the database line, the statement and the
// sections, read through the line reader; edits kept in a temporary file
// and written out through a new file that replaces the old one.
#include "zu/parse/query_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "bos/file_internal.h"
#include "parse/hooks.h"
#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/core/str_compare.h"
#include "zu/mds/ram.h"
#include "zu/stream/tmp_file.h"

namespace {

// Buffer size passed to the line reader each time a query file is opened.
constexpr uint32_t kLineBuffer = 2048;
// Room for a path and its NUL in fullPath: a name plus its spare bytes must stay below kPathArea -
// 1, so 1023 bytes of name pass with no spare and 1022 with the one spare byte a save asks for.
constexpr uint32_t kPathArea = 1025;
// getDescription and setDescription find this key in the DEFINITION body by plain, case-sensitive
// search.
constexpr const char kDescriptionKey[] = "SET.QUERY.DESCRIPTION";
// The description line is read up to this many bytes: the key, " ('",
// at most 255 bytes of description and "')".
constexpr size_t kDescriptionLine = 281;
// Longest description setDescription accepts; 21 bytes of key, 3 of " ('", 255 of text and 2 of
// "')" add up to kDescriptionLine, 281.
constexpr uint32_t kDescriptionMaximum = 255;
// setParams writes this as the PARAMETERS body's first line; getParams skips that line when
// reading.
constexpr const char kParametersFirstLine[] = "PARAMETER.CLEAR ()";
// First argument of the ZuTmpFile that holds replaced section bodies.
constexpr uint16_t kTmpCache = 32768;
// Statements are written in lines of at most this many bytes.
constexpr uint32_t kStatementWidth = 79;
// The scramble type of saved files: every byte but the line feed inverted,
// so that the file keeps its lines.
constexpr uint16_t kScrambleLines = 2;

// Copies exactly line.length bytes, so a NUL inside the line is kept and does not end the text.
std::string viewText(const ZuSubString& line) {
  return std::string(reinterpret_cast<const char*>(line.data), line.length);
}

// The byte is taken as unsigned char so std::isspace never sees a negative value; callers cast
// before calling.
bool isBlank(unsigned char c) { return std::isspace(c) != 0; }

// Drops trailing blanks, line ends included: "abc ;\r\n" becomes "abc ;".
std::string rightTrimmed(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && isBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(0, end);
}

// "[" name "]" once trailing white space is gone; the name or false.
bool sectionHeader(const std::string& line, std::string* name) {
  std::string trimmed = rightTrimmed(line);
  // A bare "[]" is a header with an empty name; leading blanks are not trimmed, so " [X]" is no
  // header.
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return false;
  if (name != nullptr) *name = trimmed.substr(1, trimmed.size() - 2);
  return true;
}

// Lengths must match before any byte is compared; bytes are folded with std::tolower.
bool equalsCi(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The full form of a path the caller names, with room left for spare more
// bytes (the side file's "$"); 1 with an error when it is too long.
int fullPath(const char* name, size_t spare, std::string* out) {
  size_t length = std::strlen(name);
  // The test counts the spare bytes: with spare 1, a 1023-byte name is refused and a 1022-byte one
  // passes.
  if (length + spare >= kPathArea - 1) {
    bosMapError(ENAMETOOLONG, name);
    return 1;
  }
  char absolute[kPathArea];
  std::memcpy(absolute, name, length + 1);
  // bosfpath is given the local buffer; whatever it leaves there is copied out as C text.
  bosfpath(absolute);
  *out = absolute;
  return 0;
}

// The first word of a line: letters, digits, "_", "+" and "&".
std::string firstWord(const std::string& line, size_t* at) {
  // Starts at *at, skips blanks and leaves *at just past the word. Bytes of 0x80 and above also
  // count as word characters. For "  Z+U 7.0" from 0 the result is "Z+U" with *at at 5; at a
  // character such as '.' the word is empty.
  size_t i = *at;
  while (i < line.size() && isBlank(static_cast<unsigned char>(line[i]))) ++i;
  size_t start = i;
  while (i < line.size()) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (!(std::isalnum(c) || c == '_' || c == '+' || c == '&' || c >= 0x80)) break;
    ++i;
  }
  *at = i;
  return line.substr(start, i - start);
}

// A null out is a no-op that succeeds; scanSections reads the statement this way only to learn
// where it ends.
int setText(ZuString* out, const std::string& text) {
  if (out == nullptr) return 0;
  return out->initialize(reinterpret_cast<const unsigned char*>(text.c_str()),
                         static_cast<uint32_t>(text.size()), ZU_CP_ANSI);
}

// Lets the path and name setters treat a null pointer as an empty C text.
const char* orEmpty(const unsigned char* text) {
  return text == nullptr ? "" : reinterpret_cast<const char*>(text);
}

// A body as handed out: blank lines before its first text line and
// trailing white space dropped, two line breaks after any text.
std::string bodyText(const std::string& raw) {
  // start moves past each line end met before the first non-blank byte. For "\n  \nA b \n" it
  // stops at 4, the kept part "A b \n" trims to "A b" and the result is "A b\n\n". Indentation on
  // the first text line stays; an all-blank text gives an empty body with no breaks.
  size_t start = 0;
  for (size_t at = 0; at < raw.size(); ++at) {
    if (raw[at] == '\n') {
      start = at + 1;
    } else if (!isBlank(static_cast<unsigned char>(raw[at]))) {
      break;
    }
  }
  std::string body = rightTrimmed(raw.substr(start < raw.size() ? start : raw.size()));
  if (!body.empty()) body += "\n\n";
  return body;
}

// A text that becomes part of one line of the file may not end it: it
// would forge lines or sections of its own.
bool holdsLineEnd(const char* text, size_t length) {
  // Rejects both '\n' and '\r', since either can end a line when the file is read back.
  for (size_t i = 0; i < length; ++i)
    if (text[i] == '\n' || text[i] == '\r') return true;
  return false;
}

// Records the query line-end error naming what was refused and returns 1.
int refuseLineEnd(const char* what) {
  addError(ZU_ERR_QUERY_LINE_END) << what;
  return 1;
}

// Records EBADF with an empty name, for calls made while no query state exists.
int notOpen() {
  bosMapError(EBADF, "");
  return 1;
}

// The name beside path that a save writes first: its last character
// replaced by a dollar sign. A path already ending in one gets another
// added, so the copy never shares the target's name.
std::string sideName(const char* path) {
  // "/d/q.zuf" becomes "/d/q.zu$" and "/d/q.zu$" becomes "/d/q.zu$$"; the caller reserved one
  // spare byte in fullPath for the second case.
  std::string name = path;
  if (name.back() == '$') {
    name += '$';
  } else {
    name.back() = '$';
  }
  return name;
}

// Writes text, scrambled first when asked; the caller's text is left as
// it is. 0/1.
int writePart(int descriptor, std::string text, bool scramble) {
  // An empty part writes nothing and succeeds. Because text arrives by value, scrambling changes
  // only this copy.
  if (text.empty()) return 0;
  if (scramble &&
      zuLineScramble(reinterpret_cast<unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                     kScrambleLines, false) != 0)
    return 1;
  return bosFileWrite(descriptor, -1, text.data(), static_cast<uint32_t>(text.size()));
}

}  // namespace

// Every text is checked for line ends before anything is built, so a refused parameter leaves out
// untouched.
int ZufParam::getParamLine(ZuString* out) const {
  if (out == nullptr) {
    bosMapError(EINVAL, "");
    return 1;
  }
  for (const ZuString& text : texts)
    if (text.length != 0 && holdsLineEnd(reinterpret_cast<const char*>(text.data), text.length))
      return refuseLineEnd("parameter");
  // The result has the form "PARAMETER.ITEM ('a', 'b', 'c', 'd', 7)"; each text is quoted with a
  // single quote, and initialize reads a doubled quote back as one.
  if (out->initialize("PARAMETER.ITEM (", ZU_CP_ANSI) != 0) return 1;
  for (const ZuString& text : texts) {
    if (out->addQuotedBytes(text, '\'') != 0 || out->concat(", ") != 0) return 1;
  }
  if (out->concat(number) != 0 || out->concat(')') != 0) return 1;
  // Terminates the built line so its data can also be read as C text.
  out->data[out->length] = 0;
  return 0;
}

// PARAMETER . ITEM ( 'text' , 'text' , 'text' , 'text' , number )
int ZufParam::initialize(ZuString& line) {
  // Parses the line written by getParamLine with blanks allowed between tokens; keywords are
  // letters compared without case, so "parameter . item (" is accepted.
  std::string text = viewText(line);
  size_t at = 0;
  auto skipBlanks = [&] {
    while (at < text.size() && isBlank(static_cast<unsigned char>(text[at]))) ++at;
  };
  // Skips blanks, then consumes c only if it is the next byte.
  auto take = [&](char c) {
    skipBlanks();
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
  };
  auto word = [&](const char* expected) {
    skipBlanks();
    size_t start = at;
    while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
    return equalsCi(text.substr(start, at - start), expected);
  };
  bool good = word("PARAMETER") && take('.') && word("ITEM") && take('(');
  std::string values[4];
  // Each of the four values is a quoted text followed by a comma; a doubled quote inside stands
  // for one, so 'it''s' yields it's. A line that ends inside a quote fails.
  for (int i = 0; good && i < 4; ++i) {
    good = take('\'');
    while (good) {
      if (at >= text.size()) {
        good = false;
      } else if (text[at] != '\'') {
        values[i] += text[at++];
      } else if (at + 1 < text.size() && text[at + 1] == '\'') {
        values[i] += '\'';
        at += 2;
      } else {
        ++at;
        break;
      }
    }
    good = good && take(',');
  }
  uint64_t value = 0;
  if (good) {
    skipBlanks();
    size_t digits = 0;
    // Reading stops once the value passes UINT32_MAX; the 64-bit value cannot wrap first, because
    // 4294967295 * 10 + 9 fits. "4294967296" stops after its tenth digit and fails at the next
    // test.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && value <= UINT32_MAX) {
      value = value * 10 + static_cast<uint64_t>(text[at++] - '0');
      ++digits;
    }
    // At least one digit and a closing bracket are needed; nothing after the bracket is examined.
    good = digits > 0 && value <= UINT32_MAX && take(')');
  }
  if (!good) {
    addError(ZU_ERR_QUERY_PARAMETER_LINE) << rightTrimmed(text).c_str();
    return 1;
  }
  // The texts and the number change only after the whole line has parsed.
  for (int i = 0; i < 4; ++i)
    if (setText(&texts[i], values[i]) != 0) return 1;
  number = static_cast<uint32_t>(value);
  return 0;
}

// findSection's PROBE compares names only. Otherwise sections sort by orderClass, then those with
// a file offset come before those without, and those with offsets go in file order. Two sections
// both lacking an offset compare equal.
int SectionInfo::compare(const ZuObject* other) const {
  const SectionInfo* that = static_cast<const SectionInfo*>(other);
  if (orderClass == PROBE || that->orderClass == PROBE)
    return strCompare(name.data, name.length, that->name.data, that->name.length);
  if (orderClass != that->orderClass) return orderClass < that->orderClass ? -1 : 1;
  bool here = fileOffset != 0;
  bool there = that->fileOffset != 0;
  if (here != there) return here ? -1 : 1;
  if (fileOffset != that->fileOffset) return fileOffset < that->fileOffset ? -1 : 1;
  return 0;
}

// Indexed by SectionType; the methods that take a type treat any value above USER_COMMANDS apart
// from these four.
const char* const ZuQueryFile::Sections[4] = {"PAGE_LAYOUT", "PARAMETERS", "DEFINITION", "USER COMMANDS"};

namespace {

// The known sections, whatever their case, are saved before all others.
uint8_t orderClassOf(const std::string& name) {
  // Matches the known names without regard to case, so "page_layout" is KNOWN as well.
  for (const char* known : ZuQueryFile::Sections)
    if (equalsCi(name, known)) return SectionInfo::KNOWN;
  return SectionInfo::OTHER;
}

}  // namespace

// Everything about one open or newly built query; closeFile deletes it, so each setter goes
// through ensureState first.
struct ZuQueryFile::State {
  // The array deletes its SectionInfo objects, so deleting State frees every section.
  State() { sections.flags = ZuArray::OWNS_ELEMENTS; }
  std::string path;
  // Full path that save and saveAndClose write to instead of path, valid only while hasWriteName
  // is set.
  std::string writeName;
  bool hasWriteName = false;
  // Database type from the header, or set by setDbType; a save needs it to be non-empty.
  std::string dbType;
  std::string dbName;
  // Set when the file has a "use" line or setDbName was given non-null text; only then does a save
  // write "use name;".
  bool hasDbName = false;
  std::string stmt;
  bool hasStmt = false;  // set in memory rather than read from the file
  // Reader offset of the statement's first line; readStatement restarts the reader here every
  // time.
  int64_t stmtOffset = 0;
  // Offset of the first "[...]" line found by the scan, 0 when there is none.
  int64_t firstSectionOffset = 0;
  // Makes scanSections run at most once per open query.
  bool scanned = false;
  ZuArray sections;  // SectionInfo, in the order found or added
  // Holds bodies given by setHugeSectionChunk; each SectionInfo records where its body lies
  // (tmpOffset) and its length.
  ZuTmpFile tmp{kTmpCache, 0};
};

ZuQueryFile::ZuQueryFile() = default;

ZuQueryFile::~ZuQueryFile() { closeFile(); }

// The version goes back to 1.0.0, the same value parseHeader assumes when a header carries no
// version. The result is the reader's close status, even when no file was open.
int ZuQueryFile::closeFile() {
  int result = reader_.closeFile();
  delete state_;
  state_ = nullptr;
  version_[0] = 1;
  version_[1] = version_[2] = 0;
  ctzuf_ = false;
  modified_ = false;
  return result;
}

// Records EOVERFLOW with an empty name and returns 1.
int ZuQueryFile::refuseLength() {
  bosMapError(EOVERFLOW, "");
  return 1;
}

// Creates State on first use, so a query can be built with the setters without opening a file; a
// failed allocation records a memory error.
int ZuQueryFile::ensureState() {
  if (state_ != nullptr) return 0;
  state_ = new (std::nothrow) State;
  if (state_ != nullptr) return 0;
  ramAddMemoryError();
  return 1;
}

// The returned pointer stays valid only until the write name changes or the query closes.
const char* ZuQueryFile::getWriteFileName() const {
  return state_ == nullptr || !state_->hasWriteName ? nullptr : state_->writeName.c_str();
}

// Empty text, not null, when the state exists but no type has been read or set.
const char* ZuQueryFile::getDbType() const { return state_ == nullptr ? nullptr : state_->dbType.c_str(); }
const char* ZuQueryFile::getDbName() const {
  // Null when no database name is set, which lets a caller tell an absent "use" line from an empty
  // name.
  return state_ == nullptr || !state_->hasDbName ? nullptr : state_->dbName.c_str();
}
const char* ZuQueryFile::getPath() const { return state_ == nullptr ? nullptr : state_->path.c_str(); }

int ZuQueryFile::openFile(const unsigned char* path) {
  // The name first: it may be this query's own path, which closing frees.
  std::string absolute;
  int failed = fullPath(orEmpty(path), 0, &absolute);
  closeFile();
  if (failed != 0 || ensureState() != 0) return 1;
  state_->path = absolute;
  // The header must be the first line; on any failure the query is closed again, leaving no state.
  if (reader_.openFile(absolute.c_str(), kLineBuffer) != 0 || parseHeader() != 0) {
    closeFile();
    return 1;
  }
  ZuSubString line;
  // One "CTZUF" line and one "use" line may precede the statement, taken in order: a CTZUF after
  // the use line belongs to the statement.
  for (;;) {
    if (reader_.getNextNonBlankLine(line) != 0) {
      closeFile();
      return 1;
    }
    std::string text = viewText(line);
    size_t at = 0;
    std::string word = firstWord(text, &at);
    if (!ctzuf_ && !state_->hasDbName && equalsCi(word, "CTZUF")) {
      ctzuf_ = true;
      continue;
    }
    // "use" needs a blank after it, so "use;" or "user x" fall through to the statement.
    if (!state_->hasDbName && equalsCi(word, "use") && at < text.size() &&
        isBlank(static_cast<unsigned char>(text[at]))) {
      size_t start = at;
      while (start < text.size() && isBlank(static_cast<unsigned char>(text[start]))) ++start;
      size_t end = start;
      while (end < text.size() && !isBlank(static_cast<unsigned char>(text[end])) && text[end] != ';') ++end;
      state_->dbName = text.substr(start, end - start);
      state_->hasDbName = true;
      continue;
    }
    break;
  }
  // The statement starts at the first line that is neither.
  state_->stmtOffset = reader_.getLineOffset();
  return 0;
}

// "Z+U" or "Z&U", an optional version, "for", the database type and an
// optional parenthesised cipher setting.
int ZuQueryFile::parseHeader() {
  // Example: "Z+U 7.0 for Oracle (2)" gives version 7.0.0, database type "Oracle" and cipher 2.
  // The version's parts are split at '.', which firstWord does not count as a word byte.
  ZuSubString line;
  if (reader_.getNextLine(line) != 0) return 1;
  std::string text = rightTrimmed(viewText(line));
  size_t at = 0;
  std::string word = firstWord(text, &at);
  bool good = equalsCi(word, "Z+U") || equalsCi(word, "Z&U");
  uint32_t version[3] = {1, 0, 0};
  if (good) {
    while (at < text.size() && isBlank(static_cast<unsigned char>(text[at]))) ++at;
    if (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      for (int part = 0; part < 3; ++part) {
        uint64_t value = 0;
        size_t digits = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
          value = value * 10 + static_cast<uint64_t>(text[at] - '0');
          // An over-long version part is clamped to UINT32_MAX rather than refused.
          if (value > UINT32_MAX) value = UINT32_MAX;
          ++at;
          ++digits;
        }
        if (digits == 0) {
          good = false;
          break;
        }
        version[part] = static_cast<uint32_t>(value);
        if (part < 2 && at < text.size() && text[at] == '.') {
          ++at;
          continue;
        }
        // After a third number one token of a single character is skipped.
        if (part == 2 && at < text.size() && !isBlank(static_cast<unsigned char>(text[at]))) ++at;
        break;
      }
    }
  }
  if (good) {
    word = firstWord(text, &at);
    good = equalsCi(word, "for");
  }
  uint16_t cipher = 0;
  if (good) {
    size_t open = text.find('(', at);
    // The type is everything between "for" and the first '(' (or the line's end), trimmed on both
    // sides.
    std::string type = rightTrimmed(text.substr(at, open == std::string::npos ? std::string::npos : open - at));
    size_t start = 0;
    while (start < type.size() && isBlank(static_cast<unsigned char>(type[start]))) ++start;
    state_->dbType = type.substr(start);
    // Callers read the type as C text: one holding a NUL would come back cut.
    good = !state_->dbType.empty() && state_->dbType.find('\0') == std::string::npos;
    if (good && open != std::string::npos) {
      size_t i = open + 1;
      uint32_t value = 0;
      size_t digits = 0;
      // Reading stops once value reaches 0xFFFF: "(65535)" passes, "(65536)" fails the range test,
      // and "(655350)" fails because a digit follows where ')' is needed.
      while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 0xFFFF) {
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
        ++i;
        ++digits;
      }
      good = digits > 0 && i < text.size() && text[i] == ')' && value <= 0xFFFF;
      cipher = static_cast<uint16_t>(value);
    }
  }
  if (!good) {
    addError(ZU_ERR_QUERY_FILE_HEADER) << state_->path.c_str();
    return 1;
  }
  // Version and cipher are stored only once the whole header is good. The number from the
  // brackets, or 0 without them, reaches the reader before any later line is read.
  std::memcpy(version_, version, sizeof version_);
  reader_.setDecryption(cipher);
  return 0;
}

// From the statement's offset up to and including the first line ending
// in a semicolon, or up to a section header or the end.
int ZuQueryFile::readStatement(ZuString* out, bool* endedBySemicolon) {
  // Lines are joined exactly as the reader returns them; the semicolon test looks at each line
  // with its trailing blanks removed.
  reader_.restartAt(state_->stmtOffset);
  ZuSubString line;
  std::string text;
  *endedBySemicolon = false;
  if (reader_.getNextLine(line) != 0) return 1;
  for (; !reader_.isEof() || line.length != 0;) {
    std::string current = viewText(line);
    if (sectionHeader(current, nullptr)) {
      // The header is given back so the next read, in scanSections, sees it again.
      reader_.ungetLine();
      break;
    }
    text += current;
    std::string trimmed = rightTrimmed(current);
    if (!trimmed.empty() && trimmed.back() == ';') {
      *endedBySemicolon = true;
      break;
    }
    if (reader_.getNextLine(line) != 0) return 1;
  }
  return setText(out, text);
}

// Finds every section header and the offset of the line after it, where the body starts. A name
// already found, compared case-sensitively, is skipped, so the first of two like headers wins.
int ZuQueryFile::scanSections() {
  if (state_ == nullptr) return notOpen();
  if (state_->scanned) return 0;
  if (!reader_.isOpen()) {  // a new query: no file to find sections in
    state_->scanned = true;
    return 0;
  }
  bool semicolon = false;
  if (readStatement(nullptr, &semicolon) != 0) return 1;
  ZuArray found;
  found.flags = ZuArray::OWNS_ELEMENTS;
  auto add = [&](const std::string& name, int64_t offset) {
    // Allocation failures are recorded where they happen.
    SectionInfo* section = new SectionInfo;
    if (section == nullptr || setText(&section->name, name) != 0 || found.add(section) != 0) {
      delete section;
      return 1;
    }
    section->fileOffset = offset;
    section->orderClass = orderClassOf(name);
    return 0;
  };
  ZuSubString line;
  // In a version 2 file, text after a statement that ends with ';' is the DEFINITION body even
  // without a header; a blank line there means none is taken.
  if (version_[0] == 2 && semicolon) {
    // The text after a version 2 statement is the definition, headerless.
    if (reader_.getNextLine(line) != 0) return 1;
    std::string first = viewText(line);
    if (!rightTrimmed(first).empty() && !sectionHeader(first, nullptr) &&
        add(Sections[DEFINITION], reader_.getLineOffset()) != 0)
      return 1;
    // The line is given back so the loop below still checks it as a possible header.
    reader_.ungetLine();
  }
  int64_t firstHeader = 0;
  for (;;) {
    if (reader_.getNextLine(line) != 0) return 1;
    if (reader_.isEof() && line.length == 0) break;
    std::string name;
    if (!sectionHeader(viewText(line), &name)) continue;
    if (firstHeader == 0) firstHeader = reader_.getLineOffset();
    bool known = false;
    for (uint32_t i = 0; i < found.getCount(); ++i)
      known = known || viewText(static_cast<SectionInfo*>(found.at(i))->name) == name;
    // getNextLineOffset is the offset of the line after the header, where readBody begins.
    if (!known && add(name, reader_.getNextLineOffset()) != 0) return 1;
  }
  // Sections added before the scan (a new query has none) go after these.
  for (uint32_t i = 0; i < state_->sections.getCount(); ++i) {
    if (found.add(state_->sections.at(i)) != 0) return 1;
    // Nulling the slot passes ownership to found, so clearing the count below frees nothing; the
    // same move then returns every section to state_->sections.
    state_->sections.items[i] = nullptr;
  }
  state_->sections.count = 0;
  for (uint32_t i = 0; i < found.getCount(); ++i) {
    if (state_->sections.add(found.at(i)) != 0) return 1;
    found.items[i] = nullptr;
  }
  found.count = 0;
  state_->firstSectionOffset = firstHeader;
  state_->scanned = true;
  return 0;
}

// Linear search by name alone; removed sections are found too, and callers check removed. state_
// must exist, which the callers' scanSections ensures.
SectionInfo* ZuQueryFile::findSection(const char* name) {
  SectionInfo probe;
  probe.orderClass = SectionInfo::PROBE;
  if (setText(&probe.name, name) != 0) return nullptr;
  for (uint32_t i = 0; i < state_->sections.getCount(); ++i) {
    SectionInfo* section = static_cast<SectionInfo*>(state_->sections.at(i));
    if (section->compare(&probe) == 0) return section;
  }
  return nullptr;
}

// A replaced body from the temporary file; otherwise every line from the
// body's offset up to the next header or the end.
int ZuQueryFile::readBody(const SectionInfo& section, ZuString* out) {
  // In order of precedence: a removed section is empty, a replaced body comes from the temporary
  // file, a section never read from the file is empty, and otherwise the file is read. The first
  // two texts both pass through bodyText, so a stored "x" comes back as "x\n\n".
  std::string raw;
  if (section.removed) return setText(out, raw);
  if (section.tmpOffset != 0) {
    raw.resize(section.length);
    if (section.length != 0 && state_->tmp.readHuge(section.tmpOffset, raw.data(), section.length) != 0)
      return 1;
    return setText(out, bodyText(raw));
  }
  if (section.fileOffset == 0) return setText(out, raw);
  reader_.restartAt(section.fileOffset);
  ZuSubString line;
  for (;;) {
    if (reader_.getNextLine(line) != 0) return 1;
    if (reader_.isEof() && line.length == 0) break;
    std::string current = viewText(line);
    if (sectionHeader(current, nullptr)) break;
    raw += current;
  }
  return setText(out, bodyText(raw));
}

int ZuQueryFile::getSqlStmt(ZuString* out) {
  if (state_ == nullptr) return notOpen();
  // A statement set in memory, or one for a new query, comes back exactly as set.
  if (state_->hasStmt || !reader_.isOpen()) return setText(out, state_->stmt);
  bool semicolon = false;
  ZuString text(ZU_CP_ANSI);
  if (readStatement(&text, &semicolon) != 0) return 1;
  // Line breaks are removed with ' and " passed as the quote characters; a final ';' and the
  // blanks around it are then dropped.
  if (text.length != 0 && text.removeLineBreaks('\'', '"', 0) != 0) return 1;
  std::string statement = rightTrimmed(viewText(text));
  if (!statement.empty() && statement.back() == ';') statement = rightTrimmed(statement.substr(0, statement.size() - 1));
  return setText(out, statement);
}

// An unknown name is not an error: the result is an empty text.
int ZuQueryFile::getSectionChunk(const unsigned char* name, ZuString* out) {
  if (scanSections() != 0) return 1;
  SectionInfo* section = findSection(orEmpty(name));
  if (section != nullptr) return readBody(*section, out);
  return setText(out, std::string());
}

int ZuQueryFile::getSectionChunk(SectionType type, ZuString* out) {
  // An out-of-range type looks up the empty name, which matches only a section whose name is
  // empty, such as one from a "[]" header.
  if (type > USER_COMMANDS) return getSectionChunk(reinterpret_cast<const unsigned char*>(""), out);
  return getSectionChunk(reinterpret_cast<const unsigned char*>(Sections[type]), out);
}

// The copy comes from std::malloc, so the caller frees it with free; it is NUL-terminated but
// *length leaves the NUL out. An empty or missing section gives null and 0 with success.
int ZuQueryFile::getHugeSectionChunk(const unsigned char* name, unsigned char** out, uint32_t* length) {
  if (out == nullptr || length == nullptr) {
    bosMapError(EINVAL, "");
    return 1;
  }
  *out = nullptr;
  *length = 0;
  ZuString body(ZU_CP_ANSI);
  if (getSectionChunk(name, &body) != 0) return 1;
  if (body.length == 0) return 0;
  unsigned char* copy = static_cast<unsigned char*>(std::malloc(body.length + 1));
  if (copy == nullptr) {
    ramAddMemoryError();
    return 1;
  }
  std::memcpy(copy, body.data, body.length);
  copy[body.length] = 0;
  *out = copy;
  *length = body.length;
  return 0;
}

int ZuQueryFile::getHugeSectionChunk(SectionType type, unsigned char** out, uint32_t* length) {
  if (type > USER_COMMANDS) return getHugeSectionChunk(reinterpret_cast<const unsigned char*>(""), out, length);
  return getHugeSectionChunk(reinterpret_cast<const unsigned char*>(Sections[type]), out, length);
}

int ZuQueryFile::setHugeSectionChunk(const unsigned char* name, const void* body, uint32_t length) {
  if (name == nullptr || (body == nullptr && length != 0)) {
    bosMapError(EINVAL, "");
    return 1;
  }
  const char* wanted = reinterpret_cast<const char*>(name);
  // A name holding a line end would write a header that reads back as different lines.
  if (holdsLineEnd(wanted, std::strlen(wanted))) return refuseLineEnd("section name");
  if (scanSections() != 0) return 1;
  SectionInfo* section = findSection(wanted);
  SectionInfo* added = nullptr;
  // A new section is added at the end of the list; its place in a saved file comes from compare,
  // not from this order.
  if (section == nullptr) {
    added = new SectionInfo;
    if (added == nullptr || setText(&added->name, wanted) != 0) {
      delete added;
      return 1;
    }
    added->orderClass = orderClassOf(wanted);
    section = added;
  }
  // Space for at least one byte, so that an empty body still has an
  // offset that says it was replaced.
  uint32_t space = length == 0 ? 1 : length;
  uint32_t offset = 0;
  if (state_->tmp.tmpFindSpace(space, &offset) != 0 ||
      (length != 0 && state_->tmp.writeHuge(offset, body, length) != 0)) {
    // Space is given back only if it was taken, that is, if the offset was set.
    if (offset != 0) state_->tmp.tmpFreeSpace(offset, space);
    delete added;
    return 1;
  }
  if (added != nullptr && state_->sections.add(added) != 0) {
    state_->tmp.tmpFreeSpace(offset, space);
    delete added;
    return 1;
  }
  // The old body's space is freed only once the new body is stored, sized by the same rule: an
  // empty old body gives back 1 byte.
  if (section->tmpOffset != 0) state_->tmp.tmpFreeSpace(section->tmpOffset, section->length == 0 ? 1 : section->length);
  section->tmpOffset = offset;
  section->length = length;
  // Storing a body brings a removed section back.
  section->removed = false;
  modified_ = true;
  return 0;
}

int ZuQueryFile::setHugeSectionChunk(SectionType type, const void* body, uint32_t length) {
  if (type > USER_COMMANDS) {
    bosMapError(EINVAL, "");
    return 1;
  }
  return setHugeSectionChunk(reinterpret_cast<const unsigned char*>(Sections[type]), body, length);
}

// Only the removed flag is set: the entry and any temporary space stay. An unknown name succeeds
// and changes nothing.
int ZuQueryFile::removeSection(const unsigned char* name) {
  if (scanSections() != 0) return 1;
  SectionInfo* section = findSection(orEmpty(name));
  if (section != nullptr && !section->removed) {
    section->removed = true;
    modified_ = true;
  }
  return 0;
}

int ZuQueryFile::removeSection(SectionType type) {
  // An out-of-range type has nothing to remove and succeeds.
  if (type > USER_COMMANDS) return 0;
  return removeSection(reinterpret_cast<const unsigned char*>(Sections[type]));
}

// The body is split by ZuString::getLines; an empty or missing section leaves lines as it was.
int ZuQueryFile::getLines(const unsigned char* name, ZuArray* lines) {
  if (lines == nullptr) {
    bosMapError(EINVAL, "");
    return 1;
  }
  ZuString body(ZU_CP_ANSI);
  if (getSectionChunk(name, &body) != 0) return 1;
  if (body.length == 0) return 0;
  return body.getLines(*lines);
}

int ZuQueryFile::getLines(SectionType type, ZuArray* lines) {
  if (type > USER_COMMANDS) return getLines(reinterpret_cast<const unsigned char*>(""), lines);
  return getLines(reinterpret_cast<const unsigned char*>(Sections[type]), lines);
}

// A removed section counts as absent; exists may be null when only the status is wanted.
int ZuQueryFile::doesSectionExist(const unsigned char* name, unsigned int* exists) {
  if (scanSections() != 0) return 1;
  SectionInfo* section = findSection(orEmpty(name));
  if (exists != nullptr) *exists = section != nullptr && !section->removed ? 1 : 0;
  return 0;
}

int ZuQueryFile::doesSectionExist(SectionType type, unsigned int* exists) {
  if (type > USER_COMMANDS) {
    if (exists != nullptr) *exists = 0;
    return 0;
  }
  return doesSectionExist(reinterpret_cast<const unsigned char*>(Sections[type]), exists);
}

// The offset of the first header line in the file, 0 for a new query or a file without headers.
int ZuQueryFile::getFirstSectionOffset(uint32_t* offset) {
  if (scanSections() != 0) return 1;
  if (offset != nullptr) *offset = static_cast<uint32_t>(state_->firstSectionOffset);
  return 0;
}

// Takes the text between the first and last single quote of the description line, read to its line
// end and capped at 281 bytes: "SET.QUERY.DESCRIPTION ('Sales by month')" gives "Sales by month".
// A missing key or fewer than two quotes returns 1.
int ZuQueryFile::getDescription(ZuString* out) {
  ZuString body(ZU_CP_ANSI);
  if (getSectionChunk(DEFINITION, &body) != 0) return 1;
  std::string text = viewText(body);
  size_t at = text.find(kDescriptionKey);
  if (at == std::string::npos) return 1;
  size_t end = text.find('\n', at);
  std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  if (line.size() > kDescriptionLine) line.resize(kDescriptionLine);
  size_t first = line.find('\'');
  size_t last = line.rfind('\'');
  if (first == std::string::npos || last == first) return 1;
  return setText(out, line.substr(first + 1, last - first - 1));
}

// Quotes inside the text are not doubled; the read side's first-and-last-quote rule still returns
// them whole.
int ZuQueryFile::setDescription(ZuString* description) {
  if (description == nullptr) {
    bosMapError(EINVAL, "");
    return 1;
  }
  std::string wanted = viewText(*description);
  if (wanted.size() > kDescriptionMaximum) {
    addError(ZU_ERR_QUERY_DESCRIPTION_LONG) << wanted.size() << kDescriptionMaximum;
    return 1;
  }
  if (holdsLineEnd(wanted.data(), wanted.size())) return refuseLineEnd("description");
  ZuString current(ZU_CP_ANSI);
  if (getSectionChunk(DEFINITION, &current) != 0) return 1;
  std::string body = viewText(current);
  std::string line = std::string(kDescriptionKey) + " ('" + wanted + "')";
  size_t at = body.find(kDescriptionKey);
  // Without an existing key the line goes first; otherwise it replaces just the old line, up to
  // its line end.
  if (at == std::string::npos) {
    body = line + "\n" + body;
  } else {
    size_t end = body.find('\n', at);
    body.replace(at, end == std::string::npos ? std::string::npos : end - at, line);
  }
  body = rightTrimmed(body);
  return setHugeSectionChunk(DEFINITION, body.data(), static_cast<uint32_t>(body.size()));
}

// Parameters are appended to params, which then owns them; on a failure the ones already added
// stay there.
int ZuQueryFile::getParams(ZuArray* params) {
  if (params == nullptr) {
    bosMapError(EINVAL, "");
    return 1;
  }
  ZuArray lines;
  lines.flags = ZuArray::OWNS_ELEMENTS;
  if (getLines(PARAMETERS, &lines) != 0) return 1;
  // The first line clears the parameters of the tool that reads the file.
  for (uint32_t i = 1; i < lines.getCount(); ++i) {
    ZufParam* param = new ZufParam;
    if (param == nullptr) return 1;
    if (param->initialize(*static_cast<ZuString*>(lines.at(i))) != 0) {
      delete param;
      return 1;
    }
    if (params->add(param) != 0) {
      delete param;
      return 1;
    }
  }
  return 0;
}

// Every element must be a ZufParam, or the call fails before anything is stored. Two parameters
// give three lines: the clearing line and one PARAMETER.ITEM line each.
int ZuQueryFile::setParams(ZuArray* params) {
  if (params == nullptr) {
    bosMapError(EINVAL, "");
    return 1;
  }
  std::string body = std::string(kParametersFirstLine) + "\n";
  ZuString line(ZU_CP_ANSI);
  for (uint32_t i = 0; i < params->getCount(); ++i) {
    const ZufParam* param = dynamic_cast<const ZufParam*>(params->at(i));
    if (param == nullptr) {
      bosMapError(EINVAL, "");
      return 1;
    }
    if (param->getParamLine(&line) != 0) return 1;
    body += viewText(line) + "\n";
  }
  return setHugeSectionChunk(PARAMETERS, body.data(), static_cast<uint32_t>(body.size()));
}

// A null statement with length 0 sets an empty one; the type is stored even when the statement
// then fails.
int ZuQueryFile::initialize(const unsigned char* dbType, const unsigned char* stmt, uint32_t length) {
  if (stmt == nullptr && length != 0) {
    bosMapError(EINVAL, "");
    return 1;
  }
  if (setDbType(dbType) != 0) return 1;
  return setSqlStmt(stmt, length);
}

// A database type is required, as it is the word the header names after "for".
int ZuQueryFile::setDbType(const unsigned char* dbType) {
  const char* type = orEmpty(dbType);
  size_t length = std::strlen(type);
  // The header needs a type to name.
  if (length == 0) {
    bosMapError(EINVAL, "");
    return 1;
  }
  if (holdsLineEnd(type, length)) return refuseLineEnd("database type");
  if (ensureState() != 0) return 1;
  state_->dbType = type;
  modified_ = true;
  return 0;
}

// Null clears the use line; an empty non-null name still writes "use ;".
int ZuQueryFile::setDbName(const unsigned char* dbName) {
  const char* name = orEmpty(dbName);
  if (holdsLineEnd(name, std::strlen(name))) return refuseLineEnd("database name");
  if (ensureState() != 0) return 1;
  state_->dbName = name;
  state_->hasDbName = dbName != nullptr;
  modified_ = true;
  return 0;
}

int ZuQueryFile::setSqlStmt(const unsigned char* stmt, uint32_t length) {
  if (stmt == nullptr && length != 0) {
    bosMapError(EINVAL, "");
    return 1;
  }
  if (ensureState() != 0) return 1;
  // Exactly length bytes are kept, NUL bytes included, and getSqlStmt returns them unchanged.
  state_->stmt.assign(reinterpret_cast<const char*>(orEmpty(stmt)), length);
  state_->hasStmt = true;
  modified_ = true;
  return 0;
}

// Null clears the write name; otherwise it is stored in full form, and an over-long path leaves
// the old name in place.
int ZuQueryFile::setWriteFileName(const unsigned char* path) {
  if (ensureState() != 0) return 1;
  if (path == nullptr) {
    state_->writeName.clear();
    state_->hasWriteName = false;
    return 0;
  }
  if (fullPath(reinterpret_cast<const char*>(path), 0, &state_->writeName) != 0) return 1;
  state_->hasWriteName = true;
  return 0;
}

// The header and blank line, the database line, the statement, then the
// sections in their order; everything after the header line scrambled when
// asked. head is the part up to the sections, already scrambled.
int ZuQueryFile::writeQuery(int descriptor, const unsigned char* head, uint32_t headLength) {
  // head goes out as given; section parts are scrambled one at a time by writePart.
  if (bosFileWrite(descriptor, -1, head, headLength) != 0) return 1;
  // The sorted array orders the sections with SectionInfo::compare; its count is cleared on every
  // return so it deletes none of them.
  ZuSortedArray order;  // borrows the sections
  for (uint32_t i = 0; i < state_->sections.getCount(); ++i) {
    SectionInfo* section = static_cast<SectionInfo*>(state_->sections.at(i));
    if (section->removed) continue;
    if (order.add(section) != 0) {
      order.count = 0;
      return 1;
    }
  }
  int failed = 0;
  ZuString body(ZU_CP_ANSI);
  for (uint32_t i = 0; failed == 0 && i < order.getCount(); ++i) {
    SectionInfo* section = static_cast<SectionInfo*>(order.at(i));
    failed = readBody(*section, &body);
    if (failed != 0) break;
    std::string part(1, '[');
    part.append(reinterpret_cast<const char*>(section->name.data), section->name.length);
    part += "]\n";
    // An empty body is written as one blank line after its header.
    part += body.length == 0 ? std::string("\n") : viewText(body);
    failed = writePart(descriptor, std::move(part), saveEnciphered_);
  }
  order.count = 0;  // the sections stay with the query
  return failed;
}

int ZuQueryFile::saveToFile(const unsigned char* path) {
  if (state_ == nullptr) return notOpen();
  const char* name = orEmpty(path);
  if (name[0] == 0) {
    bosMapError(ENOENT, name);
    return 1;
  }
  // Without a database type the header could not be read back.
  if (state_->dbType.empty()) {
    bosMapError(EINVAL, name);
    return 1;
  }
  std::string targetPath;
  if (fullPath(name, 1, &targetPath) != 0) return 1;  // room for the side file's "$"
  const char* target = targetPath.c_str();

  // Everything before the sections, scrambled now: a statement the
  // scrambler refuses fails the save before any file is touched.
  std::string header = "Z+U 7.0 for " + state_->dbType + (saveEnciphered_ ? " (2)" : "") + "\n";
  std::string rest = "\n";
  if (state_->hasDbName) rest += "use " + state_->dbName + ";\n";
  ZuString statement(ZU_CP_ANSI);
  if (getSqlStmt(&statement) != 0) return 1;
  std::string stmt = rightTrimmed(viewText(statement));
  // A final ';' is ensured because readStatement ends the statement at the first line ending in
  // one: "select 1" becomes "select 1;".
  if (stmt.empty() || stmt.back() != ';') stmt += ';';
  if (setText(&statement, stmt) != 0) return 1;
  // Lines are broken at 79 bytes, with ' and " passed as quote characters.
  statement.insertLineBreaks(kStatementWidth, '\'', '"', 0);
  rest += viewText(statement) + "\n\n";
  if (saveEnciphered_ &&
      zuLineScramble(reinterpret_cast<unsigned char*>(rest.data()), static_cast<uint32_t>(rest.size()),
                     kScrambleLines, false) != 0)
    return 1;
  std::string head = header + rest;
  // Every section of the old file is known before the new one is begun.
  if (scanSections() != 0) return 1;

  // The new file takes the mode of the file it replaces or copies.
  struct stat original;
  // The mode comes from the opened file or, failing that, from an existing target.
  const bool haveSource = reader_.isOpen() && stat(state_->path.c_str(), &original) == 0;
  const bool haveMode = haveSource || stat(target, &original) == 0;
  std::string side = sideName(target);
  // A copy left by an interrupted save is removed; anything else of that
  // name (a link above all, or the very file being read) stays, and the
  // exclusive create refuses it.
  struct stat stale;
  if (lstat(side.c_str(), &stale) == 0 && S_ISREG(stale.st_mode) &&
      !(haveSource && original.st_dev == stale.st_dev && original.st_ino == stale.st_ino))
    bosFileDelete(side.c_str());
  // O_EXCL with O_NOFOLLOW refuses any name that exists, links included. The file starts at 0600
  // when fchmod will set a mode later, else 0666 under the umask.
  int descriptor = bosOpenDescriptor(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, haveMode ? 0600 : 0666);
  if (descriptor < 0) {
    bosMapError(errno, side.c_str());
    return 1;
  }
  int failed = writeQuery(descriptor, reinterpret_cast<const unsigned char*>(head.data()),
                          static_cast<uint32_t>(head.size()));
  // Only the permission bits 0777 are copied; bits above them are dropped.
  if (failed == 0 && haveMode && fchmod(descriptor, original.st_mode & 0777) != 0) {
    bosMapError(errno, side.c_str());
    failed = 1;
  }
  // The data is flushed before the rename, so the target is replaced only by a complete file.
  if (failed == 0 && fsync(descriptor) != 0) {
    bosMapError(errno, side.c_str());
    failed = 1;
  }
  // Closed on every path; a close failure also fails the save.
  if (bosFileClose(descriptor) != 0) failed = 1;
  if (failed == 0 && rename(side.c_str(), target) != 0) {
    bosMapError(errno, target);
    addError(ZU_ERR_QUERY_FILE_REPLACE) << target;
    failed = 1;
  }
  // On any failure the side file is deleted and the target is left as it was.
  if (failed != 0) {
    bosFileDelete(side.c_str());
    return 1;
  }
  modified_ = false;
  return 0;
}

// Writes to the write name when one is set, else to the opened path, then closes; a failed save
// leaves the query open.
int ZuQueryFile::saveAndClose() {
  if (state_ == nullptr) return notOpen();
  std::string target = state_->hasWriteName ? state_->writeName : state_->path;
  if (saveToFile(reinterpret_cast<const unsigned char*>(target.c_str())) != 0) return 1;
  return closeFile();
}

int ZuQueryFile::save() {
  if (state_ == nullptr) return notOpen();
  // saveAs reopens from the write name, which drops State and with it the write name.
  if (state_->hasWriteName) {
    std::string name = state_->writeName;
    if (saveAs(reinterpret_cast<const unsigned char*>(name.c_str())) == 0) return 0;
    // When saveAs fails after its reopen has created a fresh State, the write name is put back so
    // that a retry aims at the same file.
    if (state_ != nullptr && !state_->hasWriteName) {
      state_->writeName = name;
      state_->hasWriteName = true;
    }
    return 1;
  }
  // Without a write name the query is saved in place, then reopened so later reads come from the
  // new file.
  std::string path = state_->path;
  if (saveAndClose() != 0) return 1;
  return openFile(reinterpret_cast<const unsigned char*>(path.c_str()));
}

// After a save the query reopens from path, which becomes its own path; the write name and edits
// held in memory are gone.
int ZuQueryFile::saveAs(const unsigned char* path) {
  if (saveToFile(path) != 0) return 1;
  return openFile(path);
}
