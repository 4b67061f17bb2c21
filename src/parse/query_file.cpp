// ZuQueryFile, reading side: the header, the database line, the statement
// and the sections, read through the line reader.
#include "zu/parse/query_file.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"

namespace {

constexpr uint32_t kLineBuffer = 2048;
constexpr uint32_t kPathArea = 1025;
constexpr const char kDescriptionKey[] = "SET.QUERY.DESCRIPTION";
// The description line is read up to this many bytes: the key, " ('",
// at most 255 bytes of description and "')".
constexpr size_t kDescriptionLine = 281;

std::string viewText(const ZuSubString& line) {
  return std::string(reinterpret_cast<const char*>(line.data), line.length);
}

bool isBlank(unsigned char c) { return std::isspace(c) != 0; }

std::string rightTrimmed(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && isBlank(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(0, end);
}

// "[" name "]" once trailing white space is gone; the name or false.
bool sectionHeader(const std::string& line, std::string* name) {
  std::string trimmed = rightTrimmed(line);
  if (trimmed.size() < 2 || trimmed.front() != '[' || trimmed.back() != ']') return false;
  if (name != nullptr) *name = trimmed.substr(1, trimmed.size() - 2);
  return true;
}

bool equalsCi(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The first word of a line: letters, digits, "_", "+" and "&".
std::string firstWord(const std::string& line, size_t* at) {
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

int setText(ZuString* out, const std::string& text) {
  if (out == nullptr) return 0;
  return out->initialize(reinterpret_cast<const unsigned char*>(text.c_str()),
                         static_cast<uint32_t>(text.size()), ZU_CP_ANSI);
}

}  // namespace

const char* const ZuQueryFile::Sections[4] = {"PAGE_LAYOUT", "PARAMETERS", "DEFINITION", "USER COMMANDS"};

struct ZuQueryFile::State {
  struct Section {
    std::string name;
    int64_t offset;  // of the body in the file
  };
  std::string path;
  std::string dbType;
  std::string dbName;
  bool hasDbName = false;
  int64_t stmtOffset = 0;
  int64_t firstSectionOffset = 0;
  bool scanned = false;
  std::vector<Section> sections;
};

ZuQueryFile::ZuQueryFile() = default;

ZuQueryFile::~ZuQueryFile() { closeFile(); }

int ZuQueryFile::closeFile() {
  int result = reader_.closeFile();
  delete state_;
  state_ = nullptr;
  version_[0] = 1;
  version_[1] = version_[2] = 0;
  ctzuf_ = false;
  return result;
}

const char* ZuQueryFile::getDbType() const { return state_ == nullptr ? nullptr : state_->dbType.c_str(); }
const char* ZuQueryFile::getDbName() const {
  return state_ == nullptr || !state_->hasDbName ? nullptr : state_->dbName.c_str();
}
const char* ZuQueryFile::getPath() const { return state_ == nullptr ? nullptr : state_->path.c_str(); }

int ZuQueryFile::openFile(const unsigned char* path) {
  closeFile();
  const char* name = reinterpret_cast<const char*>(path == nullptr ? reinterpret_cast<const unsigned char*>("") : path);
  size_t length = std::strlen(name);
  if (length >= kPathArea - 1) {
    bosMapError(ENAMETOOLONG, name);
    return 1;
  }
  char absolute[kPathArea];
  std::memcpy(absolute, name, length + 1);
  bosfpath(absolute);
  state_ = new (std::nothrow) State;
  if (state_ == nullptr) {
    ramAddMemoryError();
    return 1;
  }
  state_->path = absolute;
  if (reader_.openFile(absolute, kLineBuffer) != 0 || parseHeader() != 0) {
    closeFile();
    return 1;
  }
  ZuSubString line;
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
    std::string type = rightTrimmed(text.substr(at, open == std::string::npos ? std::string::npos : open - at));
    size_t start = 0;
    while (start < type.size() && isBlank(static_cast<unsigned char>(type[start]))) ++start;
    state_->dbType = type.substr(start);
    good = !state_->dbType.empty();
    if (good && open != std::string::npos) {
      size_t i = open + 1;
      uint32_t value = 0;
      size_t digits = 0;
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
  std::memcpy(version_, version, sizeof version_);
  reader_.setDecryption(cipher);
  return 0;
}

// From the statement's offset up to and including the first line ending
// in a semicolon, or up to a section header or the end.
int ZuQueryFile::readStatement(ZuString* out, bool* endedBySemicolon) {
  reader_.restartAt(state_->stmtOffset);
  ZuSubString line;
  std::string text;
  *endedBySemicolon = false;
  if (reader_.getNextLine(line) != 0) return 1;
  for (; !reader_.isEof() || line.length != 0;) {
    std::string current = viewText(line);
    if (sectionHeader(current, nullptr)) {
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

int ZuQueryFile::scanSections() {
  if (state_ == nullptr) {
    bosMapError(EBADF, "");
    return 1;
  }
  if (state_->scanned) return 0;
  bool semicolon = false;
  if (readStatement(nullptr, &semicolon) != 0) return 1;
  std::vector<State::Section> found;
  ZuSubString line;
  if (version_[0] == 2 && semicolon) {
    // The text after a version 2 statement is the definition, headerless.
    if (reader_.getNextLine(line) != 0) return 1;
    std::string first = viewText(line);
    if (!rightTrimmed(first).empty() && !sectionHeader(first, nullptr))
      found.push_back({Sections[DEFINITION], reader_.getLineOffset()});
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
    for (const State::Section& s : found) known = known || s.name == name;
    if (!known) found.push_back({name, reader_.getNextLineOffset()});
  }
  state_->sections.swap(found);
  state_->firstSectionOffset = firstHeader;
  state_->scanned = true;
  return 0;
}

// Every line from offset up to the next header or the end; blank lines
// before the first text line are not part of it.
int ZuQueryFile::readBody(int64_t offset, ZuString* out) {
  reader_.restartAt(offset);
  ZuSubString line;
  std::string body;
  for (;;) {
    if (reader_.getNextLine(line) != 0) return 1;
    if (reader_.isEof() && line.length == 0) break;
    std::string current = viewText(line);
    if (sectionHeader(current, nullptr)) break;
    if (body.empty() && rightTrimmed(current).empty()) continue;
    body += current;
  }
  body = rightTrimmed(body);
  if (!body.empty()) body += "\n\n";
  return setText(out, body);
}

int ZuQueryFile::getSqlStmt(ZuString* out) {
  if (state_ == nullptr) {
    bosMapError(EBADF, "");
    return 1;
  }
  bool semicolon = false;
  ZuString text(ZU_CP_ANSI);
  if (readStatement(&text, &semicolon) != 0) return 1;
  if (text.length != 0 && text.removeLineBreaks('\'', '"', 0) != 0) return 1;
  std::string statement = rightTrimmed(viewText(text));
  if (!statement.empty() && statement.back() == ';') statement = rightTrimmed(statement.substr(0, statement.size() - 1));
  return setText(out, statement);
}

int ZuQueryFile::getSectionChunk(const unsigned char* name, ZuString* out) {
  if (scanSections() != 0) return 1;
  const char* wanted = reinterpret_cast<const char*>(name == nullptr ? reinterpret_cast<const unsigned char*>("") : name);
  for (const State::Section& s : state_->sections)
    if (s.name == wanted) return readBody(s.offset, out);
  return setText(out, std::string());
}

int ZuQueryFile::getSectionChunk(SectionType type, ZuString* out) {
  if (type > USER_COMMANDS) return getSectionChunk(reinterpret_cast<const unsigned char*>(""), out);
  return getSectionChunk(reinterpret_cast<const unsigned char*>(Sections[type]), out);
}

int ZuQueryFile::doesSectionExist(const unsigned char* name, unsigned int* exists) {
  if (scanSections() != 0) return 1;
  const char* wanted = reinterpret_cast<const char*>(name == nullptr ? reinterpret_cast<const unsigned char*>("") : name);
  unsigned int result = 0;
  for (const State::Section& s : state_->sections) result = result != 0 || s.name == wanted ? 1 : 0;
  if (exists != nullptr) *exists = result;
  return 0;
}

int ZuQueryFile::doesSectionExist(SectionType type, unsigned int* exists) {
  if (type > USER_COMMANDS) {
    if (exists != nullptr) *exists = 0;
    return 0;
  }
  return doesSectionExist(reinterpret_cast<const unsigned char*>(Sections[type]), exists);
}

int ZuQueryFile::getFirstSectionOffset(uint32_t* offset) {
  if (scanSections() != 0) return 1;
  if (offset != nullptr) *offset = static_cast<uint32_t>(state_->firstSectionOffset);
  return 0;
}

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
