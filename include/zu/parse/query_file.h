// ZuQueryFile, reading side: stored query files with a header naming the
// database type, an optional database line, an SQL statement and named
// sections of free text, the lines after the header optionally scrambled.
// Sections are found when first asked for. One thread at a time.
#ifndef ZU_PARSE_QUERY_FILE_H
#define ZU_PARSE_QUERY_FILE_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"
#include "zu/core/zu_string.h"
#include "zu/parse/file_by_line.h"

class ZU_EXPORT ZuQueryFile : public ZuObject {
 public:
  enum SectionType : uint32_t { PAGE_LAYOUT = 0, PARAMETERS = 1, DEFINITION = 2, USER_COMMANDS = 3 };
  static const char* const Sections[4];

  ZuQueryFile();
  ~ZuQueryFile() override;
  ZuQueryFile(const ZuQueryFile&) = delete;
  ZuQueryFile& operator=(const ZuQueryFile&) = delete;

  // Opens and reads the header, the database line and, for version 2
  // files, the statement and the definition after it. 0, or 1 with the
  // file closed again (a malformed header: error 2720 with the path).
  int openFile(const unsigned char* path);
  int closeFile();

  // The statement: its lines joined, line breaks outside quotes removed,
  // trailing blanks and one final semicolon removed.
  int getSqlStmt(ZuString* out);
  // The body of a section ending in two line breaks; empty when there is
  // no such section.
  int getSectionChunk(const unsigned char* name, ZuString* out);
  int getSectionChunk(SectionType type, ZuString* out);
  // *exists receives 1 or 0.
  int doesSectionExist(const unsigned char* name, unsigned int* exists);
  int doesSectionExist(SectionType type, unsigned int* exists);
  // Offset of the first section header (0 when there is none).
  int getFirstSectionOffset(uint32_t* offset);
  // The text between the first and the last single quote of the
  // definition's description line; 1 when there is none.
  int getDescription(ZuString* out);

  const char* getDbType() const;
  const char* getDbName() const;  // null without a database line
  const char* getPath() const;
  const uint32_t* getVersion() const { return version_; }
  uint16_t getCipherSetting() const { return reader_.getDecryption(); }
  bool hasCtzufLine() const { return ctzuf_; }

 private:
  struct State;
  int parseHeader();
  int readStatement(ZuString* out, bool* endedBySection);
  int scanSections();
  int readBody(int64_t offset, ZuString* out);

  ZuFileByLine reader_;
  State* state_ = nullptr;
  uint32_t version_[3] = {1, 0, 0};
  bool ctzuf_ = false;
};

#endif
