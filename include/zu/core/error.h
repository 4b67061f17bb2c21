// Numbered errors in the manner of ODBC diagnostic records, kept in the
// calling thread's current error list.
#ifndef ZU_CORE_ERROR_H
#define ZU_CORE_ERROR_H

#include "zu/base/export.h"
#include "zu/base/integers.h"

#include <cstdint>

#include "zu/core/array.h"
#include "zu/core/error_numbers.h"
#include "zu/core/param_string.h"
#include "zu/core/sub_string.h"
#include "zu/core/zu_string.h"
#include "zu/base/types.h"

class ZuErrorList;
class ZuThreadInfo;
struct UConverter;

enum ErrorType : int32_t { ZU_ERROR = 0, ZU_WARNING = 1 };
enum ErrSpecialError : int32_t { ZU_MEMORY_ERROR = 1, ZU_DUMMY_ERROR = 2 };

// One diagnostic record. Owned by the list that holds it; the two static
// errors are never deleted and never change. One thread at a time.
class ZU_EXPORT ZuError : public ZuNode {
 public:
  enum Flag : uint8_t { WARNING = 0x01, STATIC = 0x02, OUT_OF_MEMORY = 0x04, DUMMY = 0x08 };

  ZuError(uint16_t number, const char16_t* text, ErrorType type, uint16_t stateId, int32_t native);
  // Byte text in cp; parameters given as bytes arrive in cp too.
  ZuError(uint16_t number, const char* text, zuCPType cp, ErrorType type, uint16_t stateId,
          int32_t native);
  // Byte text in the converter's or the numbered character set; kept as
  // UTF-8 (code page type 3).
  ZuError(uint16_t number, const char* text, UConverter* converter, ErrorType type,
          uint16_t stateId, int32_t native);
  ZuError(uint16_t number, const char* text, int32_t characterSet, ErrorType type,
          uint16_t stateId, int32_t native);
  // The two static errors; constant-initialised so that code running in
  // other static initialisers may already use them.
  constexpr explicit ZuError(ErrSpecialError kind)
      : number(kind == ZU_MEMORY_ERROR ? ZU_ERR_OUT_OF_MEMORY : 0),
        flags(kind == ZU_MEMORY_ERROR ? STATIC | OUT_OF_MEMORY : STATIC | DUMMY) {}
  ~ZuError() override = default;

  // Deletes an error that is not one of the static ones (null is fine).
  static void release(ZuError* error) {
    if (error != nullptr && (error->flags & STATIC) == 0) delete error;
  }

  uint16_t getErrorNumber() const { return number; }
  int32_t getNativeError() const { return nativeError; }
  int isWarning() const { return (flags & WARNING) != 0; }
  void setWarning();
  void resetWarning();
  const char16_t* getErrorTextW() const;
  // The text as bytes in the error's code page (type 2: the UTF-16 units),
  // owned by the error until the next call.
  const char* getErrorText();
  // The same into a caller's area, cut on a character boundary to fit and
  // terminated; returns the bytes written before the terminator.
  // REQUIRES: out holds size bytes.
  int getErrorText(char* out, uint32_t size) const;
  // Appended text is template text: the next parameter fills its first
  // placeholder. 0/1.
  int appendText(const char16_t* text);
  int appendText(const char* text);  // bytes in the error's code page
  void setState(const char16_t* state);
  void setStateId(uint16_t id);
  // The SQLSTATE with its error type: the type is the catalog id of the
  // state's text, so it becomes the state id ("01004" with 4, "22018" with
  // 41). Returns the error for further parameters.
  ZuError& setSqlState(const char16_t* state, uint16_t errorType);
  // Effective SQLSTATE (5 units and a terminator) into out: the state when
  // set, else the catalog text of the state id, else "HY001" for
  // out-of-memory and "HY000" otherwise.
  void getEffectiveState(char16_t out[6]) const;
  // The state as bytes (5 and a NUL).
  const char* getInterfaceCode();

  // The diagnostic ranking: -1 when this record comes before other.
  int compare(const ZuObject* other) const override;

  ZuError& operator<<(const char16_t* text);
  ZuError& operator<<(const char* text);
  ZuError& operator<<(const ZuSubString& view);
  ZuError& operator<<(const ZuSubStringW& view);
  ZuError& operator<<(uint32_t value);
  ZuError& operator<<(int32_t value);
  ZuError& operator<<(uint64_t value);
  ZuError& operator<<(int64_t value);
  // Every other integer type with its full value (zu/base/integers.h); a
  // char is one byte of text in the error's code page.
  template <typename T, ZuIfNumber<T> = 0>
  ZuError& operator<<(T value) { return *this << static_cast<ZuFormatInt<T>>(value); }
  ZuError& operator<<(char c) {
    const char one[2] = {c, 0};
    return *this << one;
  }
  template <typename T, ZuIfWideCharacter<T> = 0>
  ZuError& operator<<(T) = delete;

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

 private:
  ZuError& fillConverted(int result, char16_t* units, uint32_t count);
};

extern ZU_EXPORT ZuError MemoryError;
extern ZU_EXPORT ZuError DummyError;

// The errors of one thread, in order of arrival. Keeps only the first error
// (multiple == 0) or all; a pending memory error counts as an error without
// being an element. One thread at a time: the one it is installed on.
class ZU_EXPORT ZuErrorList : public ZuSortedArray {
 public:
  ZuErrorList(void* owner, uint8_t multiple);
  ~ZuErrorList() override;

  virtual ZuError& getMemoryError() { return MemoryError; }
  virtual ZuError& getDummyError() { return DummyError; }
  // A new error, or null after recording out-of-memory.
  virtual ZuError* allocError(uint16_t number, const char* text, zuCPType cp, ErrorType type,
                              uint16_t stateId, int32_t native);
  virtual ZuError* allocError(uint16_t number, const char* text, int32_t characterSet,
                              ErrorType type, uint16_t stateId, int32_t native);
  virtual ZuError* allocError(uint16_t number, const char* text, UConverter* converter,
                              ErrorType type, uint16_t stateId, int32_t native);
  virtual ZuError* allocError(uint16_t number, const char16_t* text, ErrorType type,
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
  int isWarningOnly() const { return errorCount == 0 && warningCount > 0; }
  // 0 nothing, 1 errors and warnings, 2 errors only, 3 warnings only.
  int getErrorsMix() const;
  int getErrorCount() const { return errorCount; }
  int getWarningCount() const { return warningCount; }

  // Appends each error's byte text to out, separated by separator. 0/1.
  int concatErrors(ZuString& out, char separator);
  void setWarningAfterPos(uint32_t position);  // those after it, not at it
  void changeErrorsToWarnings();
  void appendTextStartingAtPos(const char16_t* text, uint32_t position);
  void appendTextStartingAtPos(const char* text, uint32_t position);
  void moveLastErrorToPos(uint32_t position);

  ZuError* getFirstNode();
  ZuError* getNextNode();
  ZuError* getNodeAtPos(uint32_t position);

  // Take over (move) or copy other's errors, after its pending memory
  // error. 0/1; a failure leaves the errors not yet taken in other.
  int moveErrorsFromList(ZuErrorList& other);
  int copyErrorsFromList(const ZuErrorList& other);

  int32_t errorCount = 0;
  int32_t warningCount = 0;
  void* listOwner = nullptr;
  ZuErrorList* previousList = nullptr;
  ZuErrorList** slotAddress = nullptr;
  uint32_t cursor = 0;
  uint8_t multiple = 0;
  uint8_t memoryErrorPending = 0;

 private:
  ZuError* errorAt(uint32_t index) const { return static_cast<ZuError*>(ZuArray::at(index)); }
  void takeMemoryErrorOf(ZuErrorList& other);
};

// Static operations on the calling thread's current list (thread slot 0).
class ZU_EXPORT ZuErrorKeeper {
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
  // Installs list on the calling thread (registering it), or on the thread
  // of info (already registered). 0/1.
  static int setErrorList(ZuErrorList* list);
  static int setErrorList(ZuErrorList* list, ZuThreadInfo* info);
  static ZuErrorList* giveUpErrorList();
  static ZuErrorList* giveUpErrorList(ZuThreadInfo* info);
  static void* getOwnerOfList();
};

// Each returns the error that further parameters go to (DummyError when the
// thread has no list or the error could not be made).
ZU_EXPORT ZuError& addError(uint16_t number);                        // catalog text
ZU_EXPORT ZuError& addError(uint16_t number, const char16_t* text);
ZU_EXPORT ZuError& addError(uint16_t number, const char* text);      // locale bytes
ZU_EXPORT ZuError& addWarning(uint16_t number);
ZU_EXPORT ZuError& addDatabaseError(uint16_t number, int32_t native, const char* text, ErrorType type,
                          zuCPType cp);
ZU_EXPORT ZuError& appendTextToLastError(uint16_t number);           // catalog text
ZU_EXPORT ZuError& appendTextToErrorAtPos(uint16_t number, uint32_t position);

#endif
