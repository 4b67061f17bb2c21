// Numbered errors in the manner of ODBC diagnostic records, kept in the
// calling thread's current error list.
#ifndef ZU_CORE_ERROR_H
#define ZU_CORE_ERROR_H

#include <cstdint>

#include "core/array.h"
#include "core/param_string.h"
#include "core/zu_types.h"

class ZuErrorList;
class ZuThreadInfo;

enum ErrorType : int32_t { ZU_ERROR = 0, ZU_WARNING = 1 };
enum ErrSpecialError : int32_t { ZU_MEMORY_ERROR = 1, ZU_DUMMY_ERROR = 2 };

// One diagnostic record. Owned by the list that holds it; the two static
// errors are never deleted. One thread at a time.
class ZuError : public ZuNode {
 public:
  enum Flag : uint8_t { WARNING = 0x01, STATIC = 0x02, OUT_OF_MEMORY = 0x04, DUMMY = 0x08 };

  ZuError(uint16_t number, const char16_t* text, ErrorType type, uint16_t stateId, int32_t native);
  ZuError(uint16_t number, const char* text, zuCPType cp, ErrorType type, uint16_t stateId,
          int32_t native);
  // The two static errors; constant-initialised so that code running in
  // other static initialisers may already use them.
  constexpr explicit ZuError(ErrSpecialError kind)
      : number(kind == ZU_MEMORY_ERROR ? 30190 : 0),
        flags(kind == ZU_MEMORY_ERROR ? STATIC | OUT_OF_MEMORY : STATIC | DUMMY) {}
  ~ZuError() override = default;

  uint16_t getErrorNumber() const { return number; }
  int32_t getNativeError() const { return nativeError; }
  int isWarning() const { return (flags & WARNING) != 0; }
  void setWarning();
  void resetWarning();
  const char16_t* getErrorTextW() const;
  // The text in the error's code page, cut on a character boundary to fit
  // and terminated; returns the bytes written before the terminator.
  // REQUIRES: out holds size bytes.
  int getErrorText(char* out, uint32_t size) const;
  int appendText(const char16_t* text);
  int appendText(const char* text);
  void setState(const char16_t* state);
  void setStateId(uint16_t id);
  // Effective SQLSTATE (5 units and a terminator) into out.
  void getEffectiveState(char16_t out[6]) const;

  ZuError& operator<<(const char16_t* text);
  ZuError& operator<<(const char* text);
  ZuError& operator<<(uint32_t value);
  ZuError& operator<<(int32_t value);

  ZuErrorList* owner = nullptr;
  int32_t nativeError = 0;
  uint16_t number = 0;
  uint16_t stateId = 0;
  ZuParamStringW text;
  zuCPType codePage = ZU_CP_UTF8;
  char interfaceCode[6] = {};
  char16_t state[6] = {};
  int32_t rowNumber = -1;
  int32_t columnNumber = -1;
  uint8_t flags = 0;
};

extern ZuError MemoryError;
extern ZuError DummyError;

// The errors of one thread, in order of arrival. Keeps only the first error
// (multiple == 0) or all. One thread at a time: the one it is installed on.
class ZuErrorList : public ZuSortedArray {
 public:
  ZuErrorList(void* owner, uint8_t multiple);
  ~ZuErrorList() override;

  virtual ZuError& getMemoryError() { return MemoryError; }
  virtual ZuError& getDummyError() { return DummyError; }
  // A new error, or null after recording out-of-memory.
  virtual ZuError* allocError(uint16_t number, const char16_t* text, ErrorType type,
                              uint16_t stateId, int32_t native);
  virtual ZuError* allocError(uint16_t number, const char* text, zuCPType cp, ErrorType type,
                              uint16_t stateId, int32_t native);

  int add(ZuError* error);  // 0/1; the list owns the error after 0
  // While a memory error is pending, the last error and every removal is
  // MemoryError; removed errors belong to the caller.
  ZuError* getLastError();
  ZuError* removeLastError();
  ZuError* removeFirstError();
  ZuError* removeAtIndex(uint32_t index);
  void clearLastError();
  void addMemoryError();
  int isExistingError() const { return errorCount > 0; }
  int getErrorCount() const { return errorCount; }
  int getWarningCount() const { return warningCount; }

  int32_t errorCount = 0;
  int32_t warningCount = 0;
  void* listOwner = nullptr;
  ZuErrorList* previousList = nullptr;
  ZuErrorList** slotAddress = nullptr;
  uint32_t cursor = 0;
  uint8_t multiple = 0;
  uint8_t memoryErrorPending = 0;
};

// Static operations on the calling thread's current list (thread slot 0).
class ZuErrorKeeper {
 public:
  static ZuErrorList* getErrorList();
  static ZuError* getLastError();
  static uint16_t getLastErrorNumber();
  static int32_t getLastNativeError();
  static void setLastErrorType(int32_t type);  // 1 warning, else error
  static ZuError& addError(ZuError* error);
  static ZuError& appendTextToLastError(const char* text);
  static ZuError& appendTextToLastError(const char16_t* text);
  static void clearLastError();
  static void addMemoryError();
  static int setErrorList(ZuErrorList* list);  // 0/1
  static int setErrorList(ZuErrorList* list, ZuThreadInfo* info);
  static ZuErrorList* giveUpErrorList();
  static ZuErrorList* giveUpErrorList(ZuThreadInfo* info);
  static void* getOwnerOfList();
};

// Each returns the error that further parameters go to (DummyError when the
// thread has no list or the error could not be made).
ZuError& addError(uint16_t number);
ZuError& addError(uint16_t number, const char16_t* text);
ZuError& addError(uint16_t number, const char* text);
ZuError& addWarning(uint16_t number);
ZuError& appendTextToLastError(uint16_t number);

#endif
