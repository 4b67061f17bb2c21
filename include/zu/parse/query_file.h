// ZuQueryFile: stored query files with a header naming the database type,
// an optional database line, an SQL statement and named sections of free
// text, the lines after the header optionally scrambled. Sections are found
// when first asked for; edited bodies wait in a temporary file until the
// query is saved. One thread at a time.
#ifndef ZU_PARSE_QUERY_FILE_H
#define ZU_PARSE_QUERY_FILE_H

#include "zu/base/export.h"

#include <cstdint>
#include <type_traits>

#include "zu/base/integers.h"
#include "zu/base/object.h"
#include "zu/core/array.h"
#include "zu/core/zu_string.h"
#include "zu/parse/file_by_line.h"

// One parameter of a query: four texts and a number, in the order of its
// "PARAMETER.ITEM" line. The texts are kept as they stand. One thread at a
// time.
class ZU_EXPORT ZufParam : public ZuObject {
 public:
  ZufParam() = default;
  ZufParam(const ZufParam&) = delete;
  ZufParam& operator=(const ZufParam&) = delete;

  // Reads a "PARAMETER.ITEM ('a', 'b', 'c', 'd', 1)" line. 0, or 1 with
  // error 7985 when the line has not that form.
  int initialize(ZuString& line);
  // The parameter's line without a line break, each text single-quoted
  // with inner quotes doubled. 1 with error 7984 for a text holding a line
  // end, which would forge a line of its own.
  int getParamLine(ZuString* out) const;

  ZuString texts[4];
  uint32_t number = 0;
};

// Where a section of a query file lies and where it goes when the query is
// saved.
class ZU_EXPORT SectionInfo : public ZuObject {
 public:
  enum OrderClass : uint8_t { KNOWN = 1, OTHER = 2, PROBE = 3 };
  SectionInfo() = default;
  SectionInfo(const SectionInfo&) = delete;
  SectionInfo& operator=(const SectionInfo&) = delete;
  // A probe matches by exact name; otherwise known names come first,
  // then by file offset, bodies not in the file last.
  int compare(const ZuObject* other) const override;

  ZuString name;
  int64_t fileOffset = 0;   // of the body in the file read; 0: not in it
  uint32_t tmpOffset = 0;   // of a replaced body in the temporary file; 0: none
  uint32_t length = 0;      // of a replaced body, in bytes
  uint8_t orderClass = OTHER;
  bool removed = false;
};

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
  // Forgets the query: the file, its edits and the write name.
  int closeFile();

  // A new query, or a new type and statement for the open one.
  int initialize(const unsigned char* dbType, const unsigned char* stmt, uint32_t length);
  template <typename T, ZuIfNumber<T> = 0>
  int initialize(const unsigned char* dbType, const unsigned char* stmt, T length) {
    if (!fitsLength(length)) return refuseLength();
    return initialize(dbType, stmt, static_cast<uint32_t>(length));
  }
  // Types, names and section names holding a line end would forge lines of
  // the file and are refused (error 7984). Null removes the database line.
  int setDbType(const unsigned char* dbType);
  int setDbName(const unsigned char* dbName);
  int setSqlStmt(const unsigned char* stmt, uint32_t length);
  template <typename T, ZuIfNumber<T> = 0>
  int setSqlStmt(const unsigned char* stmt, T length) {
    if (!fitsLength(length)) return refuseLength();
    return setSqlStmt(stmt, static_cast<uint32_t>(length));
  }
  // Where save writes instead of the file read (made absolute); null
  // removes it.
  int setWriteFileName(const unsigned char* path);
  const char* getWriteFileName() const;
  // Whether saving scrambles the lines after the header; opening a
  // scrambled file does not set it.
  void setSaveEnciphered(bool enciphered) { saveEnciphered_ = enciphered; }
  bool getSaveEnciphered() const { return saveEnciphered_; }
  bool isModified() const { return modified_; }

  // The statement: its lines joined, line breaks outside quotes removed,
  // trailing blanks and one final semicolon removed.
  int getSqlStmt(ZuString* out);
  // The body of a section ending in two line breaks; empty when there is
  // no such section.
  int getSectionChunk(const unsigned char* name, ZuString* out);
  int getSectionChunk(SectionType type, ZuString* out);
  // The body in a new heap buffer that the caller frees (null and 0 for an
  // empty body).
  int getHugeSectionChunk(const unsigned char* name, unsigned char** out, uint32_t* length);
  int getHugeSectionChunk(SectionType type, unsigned char** out, uint32_t* length);
  // Replaces the body (adding the section when it is new, bringing back a
  // removed one); kept in the temporary file until saved.
  int setHugeSectionChunk(const unsigned char* name, const void* body, uint32_t length);
  int setHugeSectionChunk(SectionType type, const void* body, uint32_t length);
  template <typename T, ZuIfNumber<T> = 0>
  int setHugeSectionChunk(const unsigned char* name, const void* body, T length) {
    if (!fitsLength(length)) return refuseLength();
    return setHugeSectionChunk(name, body, static_cast<uint32_t>(length));
  }
  template <typename T, ZuIfNumber<T> = 0>
  int setHugeSectionChunk(SectionType type, const void* body, T length) {
    if (!fitsLength(length)) return refuseLength();
    return setHugeSectionChunk(type, body, static_cast<uint32_t>(length));
  }
  // The section is left out when the query is saved; 0 also when there is
  // no such section.
  int removeSection(const unsigned char* name);
  int removeSection(SectionType type);
  // Appends the body's non-empty lines to lines as new ZuString objects.
  int getLines(const unsigned char* name, ZuArray* lines);
  int getLines(SectionType type, ZuArray* lines);
  // *exists receives 1 or 0.
  int doesSectionExist(const unsigned char* name, unsigned int* exists);
  int doesSectionExist(SectionType type, unsigned int* exists);
  // Offset of the first section header (0 when there is none).
  int getFirstSectionOffset(uint32_t* offset);
  // The text between the first and the last single quote of the
  // definition's description line; 1 when there is none.
  int getDescription(ZuString* out);
  // Replaces or adds the definition's description line. At most 255 bytes
  // (error 7983) and no line end (error 7984).
  int setDescription(ZuString* description);
  // Appends a new ZufParam for each parameter line.
  int getParams(ZuArray* params);
  // The parameters body from the ZufParam objects of params; nothing is
  // changed when one of them is refused.
  int setParams(ZuArray* params);

  // Writes the query to path through a new file beside it that then takes
  // its place, so the old file stays whole until the new one is complete.
  // A failed replacement adds error 2721 with the path.
  int saveToFile(const unsigned char* path);
  // Saves to the write name, else over the file read; then closes.
  int saveAndClose();
  // As saveAndClose, then opens what was written (the write name is
  // cleared on success).
  int save();
  // Saves to path, then opens it.
  int saveAs(const unsigned char* path);

  const char* getDbType() const;
  const char* getDbName() const;  // null without a database line
  const char* getPath() const;
  const uint32_t* getVersion() const { return version_; }
  uint16_t getCipherSetting() const { return reader_.getDecryption(); }
  bool hasCtzufLine() const { return ctzuf_; }

 private:
  struct State;
  template <typename T>
  static bool fitsLength(T length) {
    if constexpr (std::is_signed<T>::value) {
      if (length < 0) return false;
    }
    return static_cast<uint64_t>(length) <= UINT32_MAX;
  }
  static int refuseLength();
  int ensureState();
  int parseHeader();
  int readStatement(ZuString* out, bool* endedBySection);
  int scanSections();
  int readBody(const SectionInfo& section, ZuString* out);
  SectionInfo* findSection(const char* name);
  int writeQuery(int descriptor, const unsigned char* head, uint32_t headLength);

  ZuFileByLine reader_;
  State* state_ = nullptr;
  uint32_t version_[3] = {1, 0, 0};
  bool ctzuf_ = false;
  bool modified_ = false;
  bool saveEnciphered_ = false;
};

#endif
