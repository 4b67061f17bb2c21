// Connection-string parsers: ZuValueParser (byte text) and ZuValueParserW
// (UTF-16 text) read "keyword=value" attributes separated by a separator
// (normally ";") into an insertion-ordered, case-insensitive dictionary,
// record which attributes the caller used, edit the list and write it back.
// "DSN" and "DRIVER" exclude each other (the first in the text wins), values
// may be enclosed in braces ("}}" inside stands for "}"), and credentials
// ("PWD", "PASSWORD", "UID", "LOGONID") never stay in the clear: the byte
// parser keeps them in wiping strings, the wide parser enciphered.
#ifndef ZU_PARSE_VALUE_PARSER_H
#define ZU_PARSE_VALUE_PARSER_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"
#include "zu/base/types.h"
#include "zu/core/bit_array.h"
#include "zu/core/seq_dictionary.h"
#include "zu/core/sub_string.h"
#include "zu/core/zu_string.h"
#include "zu/parse/scanner.h"

class ZuMemoryBuffer;
struct ZuValueCore;

// Parse states: which of "DSN" and "DRIVER" came first, if either.
enum ZuValueParseState : int32_t {
  ZU_VP_START = 1,   // before the first attribute
  ZU_VP_DSN = 2,     // the first attribute was "DSN": "DRIVER" is dropped
  ZU_VP_DRIVER = 3,  // the first attribute was "DRIVER": "DSN" is dropped
};

// One value of the wide parser: a plain string, or an enciphered buffer for
// a credential. Exactly one is set once filled. One thread at a time.
class ZU_EXPORT AttributeObject : public ZuObject {
 public:
  AttributeObject() = default;
  ~AttributeObject() override;
  AttributeObject(const AttributeObject&) = delete;
  AttributeObject& operator=(const AttributeObject&) = delete;

  // Each replaces what was held. 0/1 (the object then holds nothing).
  int setString(const char16_t* text, uint32_t count);
  // count units enciphered with the 8-byte key.
  int setBuffer(const char16_t* text, uint32_t count, const unsigned char* key);
  // A copy of an enciphered buffer.
  int setBuffer(const ZuMemoryBuffer& source);

  ZuStringW* getString() const { return string_; }
  ZuMemoryBuffer* getBuffer() const { return buffer_; }

 private:
  void clear();

  ZuStringW* string_ = nullptr;
  ZuMemoryBuffer* buffer_ = nullptr;
};

// The byte parser. The connection string must outlive the parser: keys
// found by parsing are views into it. One thread at a time.
class ZU_EXPORT ZuValueParser : public ZuObject {
 public:
  // context (NUL-terminated, may be null) is named in parse errors; with
  // allowRepeats a keyword may appear again (its first value stays).
  ZuValueParser(const ZuSubString& text, unsigned char separator, const char* context, int32_t allowRepeats);
  ZuValueParser(const ZuSubString* text, unsigned char separator, const char* context, int32_t allowRepeats);
  ~ZuValueParser() override;
  ZuValueParser(const ZuValueParser&) = delete;
  ZuValueParser& operator=(const ZuValueParser&) = delete;

  // Parses the whole text once; every attribute starts unused. 0, or 1
  // after a parse error or out-of-memory.
  int initialize();

  // The scanner's quote characters (0 switches one off).
  void setQuotingChars(uint16_t quote1, uint16_t quote2, uint16_t quote3);
  // Extra characters allowed in keywords (appended; NUL-terminated). 0/1.
  int setValidChars(const char* chars);
  void resetValidChars();
  // Brace mode 1 (the default) unescapes "{...}" values and doubles "}"
  // when writing; 0 takes values as they stand.
  void setBraceMode(int32_t mode);
  int32_t getBraceMode() const { return scanner_.getBraceMode(); }

  // The attribute's value, or null when absent; a found one is marked used.
  const ZuSubString* getAttributeValue(const ZuSubString& keyword);
  const ZuSubString* getAttributeValue(const char* keyword);
  // Two synonymous keywords: both present is a parse error (1); otherwise
  // value is the one present (first keyword first) or null, marked used. 0/1.
  int getAttributeValue(const char* first, const char* second, const ZuSubString*& value);
  // 1 when the attribute exists; does not mark it used.
  int isAttributeValue(const ZuSubString& keyword) const;
  int isAttributeValue(const char* keyword) const;
  // The keyword at index, or null past the end.
  const ZuSubString* getAttributeKey(uint32_t index) const;
  uint32_t getAttributeCount() const { return attributes_.getCount(); }

  uint32_t getUnusedCount() const;
  // The keyword of the next unused attribute from the cursor (which moves
  // past it), or null at the end.
  const ZuSubString* getUnusedAttribute();
  // Every attribute unused again and the cursor at 0. 0/1.
  int resetUnused();

  // Removes the attribute and its value; nothing when absent.
  void removeAttribute(const ZuSubString& keyword);
  void removeAttribute(const char* keyword);
  // Sets keyword to value, replacing the attribute of keyword, else of
  // alternative (which keeps its name), else appending a new one. A value
  // holding an apostrophe, a double quote or the separator is stored
  // quoted with apostrophes. Lengths are bytes; alternative may be null.
  // 0/1.
  int addAttribute(const char* keyword, uint32_t keywordLength, const char* value, uint32_t valueLength,
                   const char* alternative, uint32_t alternativeLength);
  int addAttribute(const char* keyword, const char* value, const char* alternative);

  // out becomes the attributes as a connection string; a value that could
  // be read otherwise is written in braces. 0/1.
  int buildString(ZuString& out, unsigned char separator);

  // Posts the parse error for the current token (2705 with the context
  // text, else 2704).
  void raiseParseError();

  int32_t getState() const { return state_; }

 private:
  friend struct ZuValueCore;

  ZuScanner scanner_;
  unsigned char separator_;
  ZuString context_;
  ZuSeqDictionary attributes_;
  ZuToken token_;
  ZuSubString* pending_ = nullptr;
  zuCPType codePage_;
  ZuBitArray used_;
  uint32_t unusedCursor_ = 0;
  int32_t allowRepeats_;
  int32_t state_ = ZU_VP_START;
};

// The UTF-16 parser; its values are AttributeObject objects, credentials
// enciphered with the key given to initialize. One thread at a time.
class ZU_EXPORT ZuValueParserW : public ZuObject {
 public:
  ZuValueParserW(const ZuSubStringW& text, char16_t separator, const char16_t* context, int32_t allowRepeats);
  ZuValueParserW(const ZuSubStringW* text, char16_t separator, const char16_t* context, int32_t allowRepeats);
  ~ZuValueParserW() override;
  ZuValueParserW(const ZuValueParserW&) = delete;
  ZuValueParserW& operator=(const ZuValueParserW&) = delete;

  // key: the 8 bytes that encipher the credentials; the caller keeps it
  // (buildString and getAttributeValue callers need it to decipher). 0/1.
  int initialize(const unsigned char* key);

  void setQuotingChars(uint16_t quote1, uint16_t quote2, uint16_t quote3);
  int setValidChars(const char16_t* chars);
  void resetValidChars();
  void setBraceMode(int32_t mode);
  int32_t getBraceMode() const { return scanner_.getBraceMode(); }

  // A plain value, or null when absent or a credential; a found attribute
  // is marked used.
  const ZuStringW* getAttributeValue(const ZuSubStringW& keyword);
  const ZuStringW* getAttributeValue(const char16_t* keyword);
  // A credential: found 1 and buffer a copy of the enciphered value; found
  // 0 when absent. A plain value here is error 2808 (1). 0/1.
  int getAttributeValue(const ZuSubStringW& keyword, int& found, ZuMemoryBuffer& buffer);
  // The attribute's index, or -1 when absent; marks nothing.
  int32_t getAttributeValue(const char16_t* keyword, uint32_t length) const;
  // The synonym rule of the byte parser, for plain values and credentials.
  int getAttributeValue(const char16_t* first, const char16_t* second, const ZuStringW*& value);
  int getAttributeValue(const char16_t* first, const char16_t* second, int& found, ZuMemoryBuffer& buffer);
  int isAttributeValue(const ZuSubStringW& keyword) const;
  int isAttributeValue(const char16_t* keyword) const;
  const ZuSubStringW* getAttributeKey(uint32_t index) const;
  // The value at index, or null past the end.
  const AttributeObject* getAttributeObject(uint32_t index) const;
  uint32_t getAttributeCount() const { return attributes_.getCount(); }

  uint32_t getUnusedCount() const;
  const ZuSubStringW* getUnusedAttribute();
  int resetUnused();
  // The used set becomes count bits, keeping those that remain. 0/1.
  int resizeUnused(uint32_t count);

  void removeAttribute(const ZuSubStringW& keyword);
  void removeAttribute(const char16_t* keyword);
  // As the byte parser; lengths are units. The value is kept as a string.
  int addAttribute(const char16_t* keyword, uint32_t keywordLength, const char16_t* value, uint32_t valueLength,
                   const char16_t* alternative, uint32_t alternativeLength);
  int addAttribute(const char16_t* keyword, const char16_t* value, const char16_t* alternative);
  // Adds or replaces a credential with a copy of the enciphered buffer.
  int addAttribute(const char16_t* keyword, uint32_t keywordLength, const ZuMemoryBuffer& buffer);

  // Without a key a credential cannot be written: error 2807 (1). With the
  // key credentials are deciphered into wiped temporaries and written like
  // other values. 0/1.
  int buildString(ZuStringW& out, char16_t separator);
  int buildString(ZuStringW& out, const unsigned char* key, char16_t separator);

  void raiseParseError();

  int32_t getState() const { return state_; }

 private:
  friend struct ZuValueCore;

  ZuScannerW scanner_;
  char16_t separator_;
  ZuStringW context_;
  ZuSeqDictionaryW attributes_;
  ZuTokenW token_;
  ZuSubStringW* pending_ = nullptr;
  const unsigned char* key_ = nullptr;  // set only while initialize runs
  ZuBitArray used_;
  uint32_t unusedCursor_ = 0;
  int32_t allowRepeats_;
  int32_t state_ = ZU_VP_START;
};

#endif
