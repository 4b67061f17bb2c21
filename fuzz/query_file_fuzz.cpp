// The query file reader on arbitrary files: every operation answers 0 or
// 1, a failure always says why, and texts handed back are well formed. A
// saved copy reads back with the same names, and with the same statement
// where no line of it could be taken for a section or its end.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "zu/core/error.h"
#include "zu/parse/query_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::string& path = zufuzz::inputAsFile(data, size);

  ZuErrorList errors(nullptr, 1);
  zufuzz::check(ZuErrorKeeper::setErrorList(&errors) == 0);
  {
    ZuQueryFile query;
    int opened = query.openFile(reinterpret_cast<const unsigned char*>(path.c_str()));
    zufuzz::checkResult(opened, errors);
    if (opened == 0) {
      zufuzz::check(query.getDbType() != nullptr && query.getDbType()[0] != 0);
      ZuString text(ZU_CP_ANSI);
      zufuzz::checkResult(query.getSqlStmt(&text), errors);
      for (uint32_t type = 0; type < 4; ++type) {
        int result = query.getSectionChunk(static_cast<ZuQueryFile::SectionType>(type), &text);
        zufuzz::checkResult(result, errors);
        if (result == 0 && text.length != 0) {
          zufuzz::check(text.length >= 2 && text.data[text.length - 1] == '\n' &&
                        text.data[text.length - 2] == '\n');
        }
      }
      unsigned int exists = 2;
      zufuzz::checkResult(query.doesSectionExist(reinterpret_cast<const unsigned char*>("x"), &exists), errors);
      uint32_t offset = 0;
      zufuzz::checkResult(query.getFirstSectionOffset(&offset), errors);
      zufuzz::check(offset <= size);
      ZuString description(ZU_CP_ANSI);
      if (query.getDescription(&description) == 0) zufuzz::check(description.length <= 281);

      std::string saved = path + ".saved";
      std::string stmt;
      if (query.getSqlStmt(&text) == 0) stmt.assign(reinterpret_cast<const char*>(text.data), text.length);
      int wrote = query.saveToFile(reinterpret_cast<const unsigned char*>(saved.c_str()));
      zufuzz::checkResult(wrote, errors);
      zufuzz::check(access((path + ".save$").c_str(), F_OK) != 0);
      if (wrote == 0) {
        ZuQueryFile reread;
        zufuzz::check(reread.openFile(reinterpret_cast<const unsigned char*>(saved.c_str())) == 0);
        zufuzz::check(std::strcmp(reread.getDbType(), query.getDbType()) == 0);
        zufuzz::check((reread.getDbName() == nullptr) == (query.getDbName() == nullptr));
        if (query.getDbName() != nullptr) zufuzz::check(std::strcmp(reread.getDbName(), query.getDbName()) == 0);
        // A statement line ending in a semicolon or looking like a section
        // header would end the statement early; text holds no NUL.
        if (query.getDbName() != nullptr && stmt.find_first_of(std::string(";[\0", 3)) == std::string::npos) {
          zufuzz::check(reread.getSqlStmt(&text) == 0);
          zufuzz::check(std::string(reinterpret_cast<const char*>(text.data), text.length) == stmt);
        }
        std::remove(saved.c_str());
      }
    }
  }
  ZuErrorKeeper::setErrorList(nullptr);
  return 0;
}
