// In-place rewriters: a scanner reads a string left to right through the
// rewriter's view and writes a transformed copy into the same buffer, which
// may grow on the way (ZuReplaceString for bytes, ZuReplaceStringW for
// UTF-16).
#ifndef ZU_CORE_REPLACE_STRING_H
#define ZU_CORE_REPLACE_STRING_H

#include "zu/base/export.h"

#include <cstdint>
#include <type_traits>

#include "zu/core/sub_string.h"
#include "zu/core/zu_string.h"

// The target's buffer holds the output (0 to writePos), a gap, the unread
// rest (readPos, the view's length) and free room. The view always names
// the unread rest. The target belongs to the rewriter until it is
// destroyed, which commits the result. One thread at a time.
template <class View, class Target>
class ZU_EXPORT ZuReplaceStringOf : public View {
 public:
  using Unit = std::remove_const_t<std::remove_pointer_t<decltype(View::data)>>;
  // Room added beyond each request when the gap is widened.
  static constexpr uint32_t kSlack = 512;

  explicit ZuReplaceStringOf(Target& t);
  ~ZuReplaceStringOf() override;
  ZuReplaceStringOf(const ZuReplaceStringOf&) = delete;
  ZuReplaceStringOf& operator=(const ZuReplaceStringOf&) = delete;

  // Appends count units to the output. The source may lie anywhere in the
  // target (the unread rest, the gap or the output). 0/1; nothing is copied
  // on failure.
  int concat(const Unit* source, uint32_t count);
  // Takes count units of the unread rest without writing them.
  void skip(uint32_t count);
  // Copies count units of the unread rest to the output.
  int keep(uint32_t count);

  Target* target;
  uint32_t writePos = 0;
  uint32_t readPos = 0;

 protected:
  // Appends the quoted literal: quote, the text with each quote character
  // doubled, quote. chars are whole characters (units stepped by the
  // derived class). 0/1.
  template <class Step>
  int quoted(const Unit* source, uint32_t count, Unit quote, Step step);

 private:
  // Makes the gap at least count units wide. 0/1.
  int widen(uint32_t count);
  void put(const Unit* source, uint32_t count);
};

class ZU_EXPORT ZuReplaceString : public ZuReplaceStringOf<ZuSubString, ZuString> {
 public:
  explicit ZuReplaceString(ZuString& t) : ZuReplaceStringOf(t) { codePage = t.codePage; }
  // A literal between quotes with inner quotes doubled; characters are
  // stepped in the target's code page. 0/1.
  int addQuotedBytes(const unsigned char* source, uint32_t count, unsigned char quote);
};

class ZU_EXPORT ZuReplaceStringW : public ZuReplaceStringOf<ZuSubStringW, ZuStringW> {
 public:
  using ZuReplaceStringOf::ZuReplaceStringOf;
  // As addQuotedBytes; a surrogate pair cut by count writes nothing and
  // adds error 2737 with state "01004". 0/1.
  int addQuotedChars(const char16_t* source, uint32_t count, char16_t quote);
};

#endif
