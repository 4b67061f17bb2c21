// ZuValueParser and ZuValueParserW: connection strings into attributes and
// back. The logic is written once in ZuValueCore over the two parsers; the
// traits below hold what differs between byte and UTF-16 text.
#include "zu/parse/value_parser.h"

#include <new>

#include "mds/wipe.h"
#include "parse/parse_text.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"
#include "zu/stream/memory_buffer.h"

namespace {

// ASCII units, compared directly against both byte and UTF-16 text.
constexpr uint16_t kEquals = '=';
constexpr uint16_t kOpenBrace = '{';
constexpr uint16_t kCloseBrace = '}';

// Keywords whose values are secrets.
constexpr const char* kCredentials[] = {"PWD", "PASSWORD", "UID", "LOGONID"};

// The keywords the parser itself knows are ASCII, so they are matched by
// ASCII folding in either text form.
template <class View>
bool isKeyword(const View& view, const char* name) {
  // Compares the view's units with the terminated name by ASCII case folding, so "pwd" and "Pwd"
  // both match "PWD".
  return zuEqualsAsciiCi(view.data, view.length, name);
}

template <class View>
bool isCredential(const View& view) {
  // True when the keyword matches any of the four credential names; this picks the wiping string
  // in the byte parser and the enciphered buffer in the wide one.
  for (const char* name : kCredentials)
    if (isKeyword(view, name)) return true;
  return false;
}

template <typename Unit>
uint32_t unitCount(const Unit* text) {
  // Counts units up to the first zero; a null pointer counts as 0.
  uint32_t n = 0;
  if (text != nullptr)
    while (text[n] != 0) ++n;
  return n;
}

// A NUL-terminated keyword as a view for the dictionary lookups.
struct ByteKey : ZuSubString {
  // A null name becomes an empty view of length 0 rather than a null pointer.
  ByteKey(const char* text, zuCPType cp)
      : ZuSubString(reinterpret_cast<const unsigned char*>(text != nullptr ? text : ""),
                    unitCount(text), cp) {}
};
struct WideKey : ZuSubStringW {
  // Same null handling as ByteKey, without a code page.
  explicit WideKey(const char16_t* text) : ZuSubStringW(text != nullptr ? text : u"", unitCount(text)) {}
};

// What a parser made over a null view scans.
const ZuSubString& emptyView() {
  // One function-local instance, built on first use and shared by every parser made over a null
  // view.
  static const ZuSubString empty;
  return empty;
}
const ZuSubStringW& emptyViewW() {
  static const ZuSubStringW empty;
  return empty;
}

}  // namespace

// ---- AttributeObject ----

AttributeObject::~AttributeObject() { clear(); }

void AttributeObject::clear() {
  // Either pointer may be null here; deleting null does nothing.
  delete string_;
  delete buffer_;  // the buffer wipes itself
  // Resetting both pointers lets clear run twice, as setString followed by the destructor does,
  // without deleting anything twice.
  string_ = nullptr;
  buffer_ = nullptr;
}

int AttributeObject::setString(const char16_t* text, uint32_t count) {
  // Clearing first means the object holds at most one of string_ and buffer_, which is how readers
  // tell a plain value from a credential.
  clear();
  auto* made = new ZuStringW();
  if (made == nullptr) return 1;
  // A null text becomes an empty literal; on failure the object is left empty and 1 is returned.
  if (made->initialize(text != nullptr ? text : u"", count) != 0) {
    delete made;
    return 1;
  }
  string_ = made;
  return 0;
}

int AttributeObject::setBuffer(const char16_t* text, uint32_t count, const unsigned char* key) {
  // The buffer is filled from the text with the key; if allocation fails a memory error is
  // recorded before 1 is returned.
  clear();
  auto* made = new (std::nothrow) ZuMemoryBuffer();
  if (made == nullptr) {
    ramAddMemoryError();
    return 1;
  }
  if (made->set(text, count, key) != 0) {
    delete made;
    return 1;
  }
  buffer_ = made;
  return 0;
}

int AttributeObject::setBuffer(const ZuMemoryBuffer& source) {
  // Copies an existing buffer as it stands, with no key involved, replacing whatever the object
  // held.
  clear();
  auto* made = new (std::nothrow) ZuMemoryBuffer();
  if (made == nullptr) {
    ramAddMemoryError();
    return 1;
  }
  if (made->init(source) != 0) {
    delete made;
    return 1;
  }
  buffer_ = made;
  return 0;
}

// ---- the shared logic ----

namespace {

// Declared only; the two specializations below are the forms ZuValueCore works with.
template <class P>
struct ValueTraits;

template <>
struct ValueTraits<ZuValueParser> {
  using Unit = unsigned char;
  using View = ZuSubString;
  using Str = ZuString;
  using Token = ZuToken;
  using Scanner = ZuScanner;
  using Key = ByteKey;
  // A number may open a byte keyword; only a word opens a wide one.
  static constexpr bool kNumbersStartKeywords = true;

  // Allocates a view over the text tagged with the code page, or returns null when allocation
  // yields null.
  static View* newView(zuCPType cp, const Unit* text, uint32_t count) {
    auto* v = new ZuSubString();
    if (v != nullptr) v->initialize(text, count, cp);
    return v;
  }
  // A secret value gets a ZuStringEx, the wiping string, so the credential does not linger after
  // the string goes.
  static Str* newString(zuCPType cp, bool secret) { return secret ? new ZuStringEx(cp) : new ZuString(cp); }
  static int copy(zuCPType cp, Str& out, const Unit* text, uint32_t count) { return out.initialize(text, count, cp); }
  static void scanOver(Scanner& s, zuCPType cp, const Unit* text, uint32_t count) { s.setScanString(text, count, cp); }
  static int concat(Str& out, const Unit* text, uint32_t count) { return out.concat(text, count); }
  // Narrows the unit to one byte; callers pass only braces, '=', the byte separator and byte text,
  // which all fit.
  static int concat(Str& out, uint16_t unit) { return out.concat(static_cast<unsigned char>(unit)); }
  // Builds a lookup key carrying the parser's code page.
  static Key keyOf(zuCPType cp, const char* text) { return Key(text, cp); }
};

template <>
struct ValueTraits<ZuValueParserW> {
  using Unit = char16_t;
  using View = ZuSubStringW;
  using Str = ZuStringW;
  using Token = ZuTokenW;
  using Scanner = ZuScannerW;
  using Key = WideKey;
  // A number where a keyword should start is a syntax error in UTF-16 text.
  static constexpr bool kNumbersStartKeywords = false;

  // The code page argument is ignored; UTF-16 views carry none.
  static View* newView(zuCPType, const Unit* text, uint32_t count) {
    auto* v = new ZuSubStringW();
    if (v != nullptr) v->initialize(text, count);
    return v;
  }
  static int copy(zuCPType, Str& out, const Unit* text, uint32_t count) { return out.initialize(text, count); }
  // Used by readsBackBare to point a probe scanner at a value.
  static void scanOver(Scanner& s, zuCPType, const Unit* text, uint32_t count) { s.setScanString(text, count); }
  static int concat(Str& out, const Unit* text, uint32_t count) { return out.concat(text, count); }
  static int concat(Str& out, uint16_t unit) { return out.concat(static_cast<char16_t>(unit)); }
  static Key keyOf(zuCPType, const char16_t* text) { return Key(text); }
};

}  // namespace

// All members are static and take the parser as an argument, reading and writing its members
// directly; the Tr alias selects the byte or UTF-16 traits from the parser type.
struct ZuValueCore {
  template <class P>
  using Tr = ValueTraits<P>;

  static zuCPType cpOf(const ZuValueParser& p) { return p.codePage_; }
  // The wide parser always reports the UCS-2 page, used when building lookup keys.
  static zuCPType cpOf(const ZuValueParserW&) { return ZU_CP_UCS2; }

  // ---- tokens ----

  template <class P>
  static bool isSeparator(const P& p, const typename Tr<P>::Token& t) {
    // A separator is a one-unit token equal to separator_ that was not scanned as quoted or
    // unterminated text, so a quoted ";" stays part of a value.
    return t.type != ZU_TT_QUOTED && t.type != ZU_TT_UNTERMINATED && t.length == 1 && t.data[0] == p.separator_;
  }

  template <class P>
  static int parseError(P& p) {
    // Always returns 1, so callers can return its result directly.
    p.raiseParseError();
    return 1;
  }

  template <class P>
  static void raise(P& p) {
    // The error carries the offset of the current token, plus the context text when one was given
    // to the constructor.
    if (p.context_.length != 0)
      addError(ZU_ERR_VP_SYNTAX_IN) << p.token_.offset << p.context_;
    else
      addError(ZU_ERR_VP_SYNTAX) << p.token_.offset;
  }

  // ---- parsing ----

  template <class P>
  static int initialize(P& p) {
    // Everything from an earlier parse is dropped first, so initialize can be called again to
    // reparse the same text from offset 0.
    p.attributes_.deleteKeyAndData();
    delete p.pending_;
    p.pending_ = nullptr;
    p.state_ = ZU_VP_START;
    p.unusedCursor_ = 0;
    p.scanner_.setPosition(0);
    // Each pass reads one attribute and then requires a separator or the end; for "DSN=a;;UID=b"
    // the loop takes DSN, skips the empty item between the two separators, then takes UID.
    for (;;) {
      p.scanner_.getToken(p.token_);
      if (p.token_.type == ZU_TT_END) break;
      if (isSeparator(p, p.token_)) continue;
      int failed = attributeParse(p);
      // The pending key is freed after every attribute: valueParse nulls it when the dictionary
      // took it, and otherwise it belongs to a skipped or failed attribute.
      delete p.pending_;
      p.pending_ = nullptr;
      if (failed != 0) return 1;
      p.scanner_.getToken(p.token_);
      if (p.token_.type == ZU_TT_END) break;
      // Anything other than a separator after a value is a syntax error.
      if (!isSeparator(p, p.token_)) return parseError(p);
    }
    // The used set gets one bit per parsed attribute.
    return resizeUsed(p, p.attributes_.getCount());
  }

  template <class P>
  static int attributeParse(P& p) {
    // On success the token holds whatever followed the keyword, normally the '=' operator.
    if (keywordParse(p) != 0) return 1;
    const auto& keyword = *p.pending_;
    auto& t = p.token_;
    // Quoted or unterminated text that starts with '=' is not taken as the operator.
    const bool startsWithEquals = t.type != ZU_TT_QUOTED && t.type != ZU_TT_UNTERMINATED && t.length >= 1 &&
                                  t.data[0] == kEquals;
    if (!startsWithEquals) {
      // A lone "ODBC" is accepted and adds no attribute; initialize frees its key.
      if (isKeyword(keyword, "ODBC")) {
        // A lone "ODBC" carries no value; what follows it is read again.
        p.scanner_.unGetToken(t);
        return 0;
      }
      return parseError(p);
    }
    // "==" or "=<" scan as one operator: the value starts behind the "=".
    p.scanner_.setPosition(t.offset + 1);
    // The value runs from just behind the '=' up to the next separator.
    p.scanner_.getDelimitedToken(t, p.separator_);
    // Whichever of DSN and DRIVER comes first in the text excludes the other.
    if (p.state_ == ZU_VP_START) {
      if (isKeyword(keyword, "DSN"))
        p.state_ = ZU_VP_DSN;
      else if (isKeyword(keyword, "DRIVER"))
        p.state_ = ZU_VP_DRIVER;
    }
    // Keeps or drops the value according to the state just set.
    return valueParse(p);
  }

  template <class P>
  static int keywordParse(P& p) {
    auto& t = p.token_;
    // A keyword must open with a word, or in byte text also a number; anything else is a syntax
    // error.
    if (t.type != ZU_TT_WORD && !(Tr<P>::kNumbersStartKeywords && t.type == ZU_TT_NUMBER)) return parseError(p);
    const uint32_t start = t.offset;
    uint32_t end = t.offset + t.length;
    // Blanks between words belong to the keyword ("Data Source").
    while (p.scanner_.getToken(t) == ZU_TT_WORD) end = t.offset + t.length;
    // The key spans from the first word's start to the last word's end in the scanner's text:
    // "Data Source=x" gives start 0, end 11, key "Data Source". The token that stopped the loop
    // stays in t.
    p.pending_ = Tr<P>::newView(cpOf(p), p.scanner_.getText() + start, end - start);
    if (p.pending_ == nullptr) return 1;
    // A keyword already present is an error unless repeats are allowed or it is "Driver"; even
    // then valueParse keeps the first value.
    if (p.attributes_.doesExist(*p.pending_) && p.allowRepeats_ == 0 && !isKeyword(*p.pending_, "Driver")) {
      parseError(p);
      appendTextToLastError(ZU_ERR_VP_REPEATED) << *p.pending_;
      return 1;
    }
    return 0;
  }

  template <class P>
  static int valueParse(P& p) {
    const auto& keyword = *p.pending_;
    if (p.attributes_.doesExist(keyword)) return 0;  // the first value stays
    // Once DRIVER has set the state a later DSN is skipped without error, and the reverse for
    // DRIVER after DSN; initialize frees the key.
    if (p.state_ == ZU_VP_DRIVER && isKeyword(keyword, "DSN")) return 0;
    if (p.state_ == ZU_VP_DSN && isKeyword(keyword, "DRIVER")) return 0;
    auto* data = makeParsedValue(p, keyword, p.token_);
    if (data == nullptr) return 1;
    // If the dictionary refuses the pair, the value is deleted here and the key stays pending for
    // initialize to free.
    if (p.attributes_.addAssoc(p.pending_, data) != 0) {
      delete data;
      return 1;
    }
    p.pending_ = nullptr;  // the dictionary owns the key now
    return 0;
  }

  template <class View>
  static bool isBraced(const View& v) {
    // Needs at least two units with '{' first and '}' last: "{}" qualifies, "{" does not.
    return v.length >= 2 && v.data[0] == kOpenBrace && v.data[v.length - 1] == kCloseBrace;
  }

  // The byte parser keeps the value as a string; credentials in a wiping
  // one, unescaped straight into it so no clear copy is left behind.
  static ZuObject* makeParsedValue(ZuValueParser& p, const ZuSubString& keyword, const ZuToken& t) {
    ZuString* value = Tr<ZuValueParser>::newString(p.codePage_, isCredential(keyword));
    if (value == nullptr) return nullptr;
    // Only in brace mode 1 is a braced value unescaped; otherwise the token is copied whole,
    // braces included.
    const int failed = (p.scanner_.getBraceMode() == 1 && isBraced(t))
                           ? t.copySpecialStr(*value, '}')
                           : Tr<ZuValueParser>::copy(p.codePage_, *value, t.data, t.length);
    if (failed != 0) {
      delete value;
      return nullptr;
    }
    return value;
  }

  // The wide parser enciphers credentials; a braced one is unescaped first
  // into a wiping string.
  static ZuObject* makeParsedValue(ZuValueParserW& p, const ZuSubStringW& keyword, const ZuTokenW& t) {
    auto* value = new AttributeObject();
    if (value == nullptr) return nullptr;
    const bool braced = isBraced(t);
    const bool secret = isCredential(keyword);
    int failed;
    // The unescaped text sits in a ZuStringWEx that is destroyed at the end of this block, after
    // store has taken its copy.
    if (braced && p.scanner_.getBraceMode() == 1) {
      ZuStringWEx clear;
      failed = t.copySpecialStr(clear, u'}');
      if (failed == 0) failed = store(p, *value, clear.data, clear.length, secret);
    } else if (braced) {
      // Outside brace mode 1 the outer braces are dropped and the inside is kept as is: "{a}}b}"
      // stores "a}}b".
      failed = store(p, *value, t.data + 1, t.length - 2, secret);
    } else {
      failed = store(p, *value, t.data, t.length, secret);
    }
    if (failed != 0) {
      delete value;
      return nullptr;
    }
    return value;
  }

  static int store(ZuValueParserW& p, AttributeObject& value, const char16_t* text, uint32_t count, bool secret) {
    // A plain value becomes a string; a credential needs key_, which is set only while
    // initialize(key) runs, and without it the parse fails with HY000.
    if (!secret) return value.setString(text, count);
    if (p.key_ == nullptr) {
      addError(ZU_ERR_VP_NO_KEY).setSqlState(u"HY000", ZU_STATE_ID_HY000);
      return 1;
    }
    return value.setBuffer(text, count, p.key_);
  }

  // ---- the used set ----

  template <class P>
  static int resizeUsed(P& p, uint32_t count) {
    // The cursor is clamped so it never points past the last bit.
    if (p.used_.resize(count) != 0) return 1;
    if (p.unusedCursor_ > count) p.unusedCursor_ = count;
    return 0;
  }

  // Bits above index move down one, so each attribute keeps its own bit.
  template <class P>
  static void dropUsedBit(P& p, uint32_t index) {
    // For example, bits 1,0,1 with index 0: bit 0 takes bit 1 (0), bit 1 takes bit 2 (1), then the
    // set shrinks to 0,1.
    ZuBitArray& used = p.used_;
    for (uint32_t i = index; i + 1 < used.bitCount; ++i) {
      if (used.test(i + 1))
        used.set(i);
      else
        used.clear(i);
    }
    if (used.bitCount > index) used.resize(used.bitCount - 1);  // shrinking keeps the bits below
    // A cursor beyond the removed index moves down with its attribute.
    if (p.unusedCursor_ > index) --p.unusedCursor_;
  }

  template <class P>
  static uint32_t unusedCount(const P& p) {
    // Counts attributes whose bit is clear, that is, those not yet read through a marking lookup.
    uint32_t n = 0;
    for (uint32_t i = 0; i < p.attributes_.getCount(); ++i)
      if (!p.used_.test(i)) ++n;
    return n;
  }

  template <class P>
  static const typename Tr<P>::View* nextUnused(P& p) {
    const uint32_t count = p.attributes_.getCount();
    // The cursor persists between calls, so each call resumes after the last attribute it
    // returned; null comes back when none remain.
    while (p.unusedCursor_ < count) {
      const uint32_t i = p.unusedCursor_++;
      if (!p.used_.test(i)) return p.attributes_.getSubKeyAtIndex(i);
    }
    return nullptr;
  }

  template <class P>
  static int resetUnused(P& p) {
    // Rewinds the cursor and rebuilds the set from size 0 up to the attribute count.
    p.unusedCursor_ = 0;
    if (p.used_.resize(0) != 0) return 1;
    return resizeUsed(p, p.attributes_.getCount());
  }

  // ---- lookups ----

  // The index of keyword, count when absent; marks it used when asked.
  template <class P>
  static uint32_t find(P& p, const typename Tr<P>::View& keyword, bool markUsed) {
    // getIndexForKey yields the count for an absent key, so the bit is set only for a present one.
    const uint32_t i = p.attributes_.getIndexForKey(keyword);
    if (markUsed && i < p.attributes_.getCount()) p.used_.set(i);
    return i;
  }

  // Both synonyms present is an error; otherwise the index of the one
  // present (first first), or count.
  template <class P, typename Unit>
  static int findSynonym(P& p, const Unit* first, const Unit* second, uint32_t& index) {
    // Both names become keys in the parser's code page.
    const auto firstKey = Tr<P>::keyOf(cpOf(p), first);
    const auto secondKey = Tr<P>::keyOf(cpOf(p), second);
    const uint32_t count = p.attributes_.getCount();
    const uint32_t a = p.attributes_.getIndexForKey(firstKey);
    const uint32_t b = p.attributes_.getIndexForKey(secondKey);
    // When both names are present the lookup fails, and both names are appended to the error.
    if (a < count && b < count) {
      parseError(p);
      appendTextToLastError(ZU_ERR_VP_SYNONYMS) << firstKey << secondKey;
      index = count;
      return 1;
    }
    // At most one is present here, so this picks it; when neither is, b equals count.
    index = a < count ? a : b;
    return 0;
  }

  // ---- editing ----

  template <class P>
  static void remove(P& p, const typename Tr<P>::View& keyword) {
    const uint32_t i = p.attributes_.getIndexForKey(keyword);
    // An absent keyword is ignored.
    if (i >= p.attributes_.getCount()) return;
    p.attributes_.deleteKeyAndDataAtIndex(i);
    // The used bits shift with the attributes so each keeps its own mark.
    dropUsedBit(p, i);
  }

  // Replaces the datum of keyword, else of alternative; or appends keyword
  // with data. data is destroyed on failure.
  template <class P>
  static int setAttribute(P& p, uint32_t target, const typename Tr<P>::Unit* keyword, uint32_t keywordLength,
                          ZuObject* data) {
    auto& dict = p.attributes_;
    if (target < dict.getCount()) {
      ZuAssociation* a = dict.assocAt(target);
      ZuObject* old = a->getPtrData();
      // The association takes the new data before the old is deleted, so it never points at freed
      // data.
      a->changeData(data);
      delete old;
      return 0;  // the attribute keeps its used bit
    }
    // A new attribute needs its own key string copied from the caller's text.
    auto* key = new typename Tr<P>::Str();
    if (key == nullptr || Tr<P>::copy(cpOf(p), *key, keyword, keywordLength) != 0) {
      delete key;
      delete data;
      return 1;
    }
    // The bit first, so a failed addition leaves the used set as it was.
    const uint32_t count = dict.getCount();
    // On any failure the used set shrinks back to count and both key and data are deleted, keeping
    // the rule that data is destroyed on failure.
    if (resizeUsed(p, count + 1) != 0 || dict.addAssoc(key, data) != 0) {
      resizeUsed(p, count);
      delete key;
      delete data;
      return 1;
    }
    return 0;
  }

  template <class P, typename Unit>
  static uint32_t target(P& p, const Unit* keyword, uint32_t keywordLength, const Unit* alternative,
                         uint32_t alternativeLength) {
    // A stack view over the caller's text, used only for the lookup.
    typename Tr<P>::View key;
    key.data = const_cast<Unit*>(keyword);
    key.length = keywordLength;
    setCodePage(p, key);
    uint32_t i = p.attributes_.getIndexForKey(key);
    // The alternative is consulted only when keyword is absent: adding PWD with alternative
    // PASSWORD replaces PASSWORD's value when only that name exists. When neither is present the
    // count comes back.
    if (i == p.attributes_.getCount() && alternative != nullptr) {
      key.data = const_cast<Unit*>(alternative);
      key.length = alternativeLength;
      i = p.attributes_.getIndexForKey(key);
    }
    return i;
  }
  static void setCodePage(const ZuValueParser& p, ZuSubString& v) { v.codePage = p.codePage_; }
  static void setCodePage(const ZuValueParserW&, ZuSubStringW&) {}

  // The value as added: quoted with apostrophes when it holds a quote or
  // the separator.
  template <class P, class S>
  static int quoteAdded(const P& p, S& value) {
    for (uint32_t i = 0; i < value.length; ++i) {
      const uint32_t c = value.data[i];
      // The first apostrophe, double quote or separator triggers quoting; with none of them the
      // value is left as given.
      if (c == '\'' || c == '"' || c == p.separator_) return value.addQuotes('\'');
    }
    return 0;
  }

  static int add(ZuValueParser& p, const char* keyword, uint32_t keywordLength, const char* value,
                 uint32_t valueLength, const char* alternative, uint32_t alternativeLength) {
    using Unit = unsigned char;
    // A null keyword becomes an empty key of length 0.
    const auto* k = reinterpret_cast<const Unit*>(keyword != nullptr ? keyword : "");
    const uint32_t i = target(p, k, keyword != nullptr ? keywordLength : 0,
                              reinterpret_cast<const Unit*>(alternative), alternativeLength);
    ZuSubString name;
    name.data = const_cast<Unit*>(k);
    name.length = keyword != nullptr ? keywordLength : 0;
    bool secret = isCredential(name);
    // The value is kept as a secret when either the new name or the name it replaces is a
    // credential, as with keyword X and alternative PWD replacing an existing PWD.
    if (i < p.attributes_.getCount()) secret = secret || isCredential(*p.attributes_.getSubKeyAtIndex(i));
    ZuString* data = Tr<ZuValueParser>::newString(p.codePage_, secret);
    if (data == nullptr) return 1;
    // A null value becomes empty text.
    if (Tr<ZuValueParser>::copy(p.codePage_, *data, reinterpret_cast<const Unit*>(value != nullptr ? value : ""),
                                value != nullptr ? valueLength : 0) != 0 ||
        quoteAdded(p, *data) != 0) {
      delete data;
      return 1;
    }
    return setAttribute(p, i, k, name.length, data);
  }

  static int add(ZuValueParserW& p, const char16_t* keyword, uint32_t keywordLength, const char16_t* value,
                 uint32_t valueLength, const char16_t* alternative, uint32_t alternativeLength) {
    // A null keyword or value becomes empty text.
    const char16_t* k = keyword != nullptr ? keyword : u"";
    const uint32_t kl = keyword != nullptr ? keywordLength : 0;
    const uint32_t i = target(p, k, kl, alternative, alternativeLength);
    ZuStringW text;
    if (text.initialize(value != nullptr ? value : u"", value != nullptr ? valueLength : 0) != 0 ||
        quoteAdded(p, text) != 0)
      return 1;
    // The value is stored as a plain string whatever the keyword; the ZuMemoryBuffer overload of
    // addAttribute is the route that stores a buffer.
    auto* data = new AttributeObject();
    if (data == nullptr || data->setString(text.data, text.length) != 0) {
      delete data;
      return 1;
    }
    return setAttribute(p, i, k, kl, data);
  }

  // ---- writing ----

  // Whether a value written as it stands reads back as the same value: it
  // must not open with "{" or hold "}" or the separator written, and the scanner
  // must take it whole as one item (no leading or trailing blanks, no
  // quote left open that would swallow what follows).
  template <class P>
  static bool readsBackBare(const P& p, const typename Tr<P>::Unit* text, uint32_t count, uint16_t separator) {
    // An empty value writes as nothing and reads back empty.
    if (count == 0) return true;
    if (text[0] == kOpenBrace) return false;
    for (uint32_t i = 0; i < count; ++i)
      if (text[i] == kCloseBrace || text[i] == separator) return false;
    // A probe scanner copies the parser scanner's quotes, group flags and brace mode, then reads
    // one delimited item from the value; the value passes only if that item is the whole text from
    // offset 0.
    typename Tr<P>::Scanner probe;
    Tr<P>::scanOver(probe, cpOf(p), text, count);
    probe.setQuoteChars(p.scanner_.getQuoteChar(0), p.scanner_.getQuoteChar(1), p.scanner_.getQuoteChar(2));
    const uint8_t groups = ZU_SCAN_BRACE_GROUPS | ZU_SCAN_PAREN_GROUPS;
    // Both group flags are cleared first, then set back to exactly those the parser's scanner has.
    probe.setFlag(groups, 0);
    probe.setFlag(static_cast<uint8_t>(p.scanner_.getFlags() & groups), 1);
    probe.setBraceMode(p.scanner_.getBraceMode());
    typename Tr<P>::Token item;
    probe.getDelimitedToken(item, separator);
    return item.type == ZU_TT_DELIMITED && item.offset == 0 && item.length == count;
  }

  template <class P>
  static int writeValue(const P& p, typename Tr<P>::Str& out, const typename Tr<P>::Unit* text, uint32_t count,
                        uint16_t separator) {
    using T = Tr<P>;
    if (p.scanner_.getBraceMode() != 1) {
      // Without brace mode nothing in a value can be escaped: braces go
      // round a value that holds the separator or opens with "{".
      typename T::View v;
      v.data = const_cast<typename T::Unit*>(text);
      v.length = count;
      // With ';' as separator, "a;b" is written as "{a;b}", while a value already enclosed in
      // braces is written unchanged.
      bool special = count != 0 && text[0] == kOpenBrace;
      for (uint32_t i = 0; i < count && !special; ++i) special = text[i] == separator;
      if (!special || v.isEnclosedInBraces()) return T::concat(out, text, count);
      // The three results are combined with |, so all three appends run and any failure gives
      // nonzero.
      return T::concat(out, kOpenBrace) | T::concat(out, text, count) | T::concat(out, kCloseBrace);
    }
    // In brace mode 1 a value that would not read back bare is braced with each '}' doubled: "x}y"
    // becomes "{x}}y}".
    if (readsBackBare(p, text, count, separator)) return T::concat(out, text, count);
    int failed = T::concat(out, kOpenBrace);
    for (uint32_t i = 0; i < count && failed == 0; ++i) {
      failed = T::concat(out, text[i]);
      if (failed == 0 && text[i] == kCloseBrace) failed = T::concat(out, kCloseBrace);
    }
    return failed != 0 ? 1 : T::concat(out, kCloseBrace);
  }

  template <class S>
  static void empty(S& out) {
    // Writes a terminator only when there is a buffer to hold it.
    out.length = 0;
    if (out.data != nullptr && out.capacity != 0) out.data[0] = 0;
  }

  // Room for every attribute at once: a braced value at most doubles, and
  // the text (credentials included) is never moved to a new buffer
  // midway, which would leave a copy behind in freed memory.
  template <class P, class ValueLength>
  static int reserve(P& p, typename Tr<P>::Str& out, ValueLength valueLength) {
    // One unit for the terminator, then per attribute a separator, the key, '=', two braces and
    // twice the value: key "UID" with value "bob" adds 1+3+1+2+6 = 13, so need is 14.
    uint64_t need = 1;
    for (uint32_t i = 0; i < p.attributes_.getCount(); ++i)
      need += 1 + uint64_t{p.attributes_.getSubKeyAtIndex(i)->length} + 1 + 2 + 2 * uint64_t{valueLength(i)};
    // A total past this limit records a memory error instead of being truncated to 32 bits.
    if (need > 0xFFFFFFF0u) {
      ramAddMemoryError();
      return 1;
    }
    return out.ensureCapacity(static_cast<uint32_t>(need));
  }

  template <class P>
  static int writeAttribute(const P& p, typename Tr<P>::Str& out, uint32_t index, uint16_t separator,
                            const typename Tr<P>::Unit* value, uint32_t count) {
    using T = Tr<P>;
    const auto* key = p.attributes_.getSubKeyAtIndex(index);
    // Every attribute after the first is preceded by the separator.
    if (index != 0 && T::concat(out, separator) != 0) return 1;
    if (T::concat(out, key->data, key->length) != 0 || T::concat(out, kEquals) != 0) return 1;
    return writeValue(p, out, value, count, separator);
  }

  static int build(ZuValueParser& p, ZuString& out, unsigned char separator) {
    empty(out);
    // Byte values are always ZuString, as makeParsedValue and add store them.
    auto valueOf = [&p](uint32_t i) { return static_cast<ZuString*>(p.attributes_.getPtrDataAtIndex(i)); };
    if (reserve(p, out, [&](uint32_t i) { return valueOf(i)->length; }) != 0) return 1;
    for (uint32_t i = 0; i < p.attributes_.getCount(); ++i) {
      const ZuString* v = valueOf(i);
      if (writeAttribute(p, out, i, separator, v->data, v->length) != 0) return 1;
    }
    return 0;
  }

  static int build(ZuValueParserW& p, ZuStringW& out, const unsigned char* key, char16_t separator) {
    empty(out);
    auto valueOf = [&p](uint32_t i) { return static_cast<AttributeObject*>(p.attributes_.getPtrDataAtIndex(i)); };
    auto lengthOf = [&](uint32_t i) {
      const AttributeObject* v = valueOf(i);
      // Plain values are measured by string length, credentials by the buffer's count.
      return v->getString() != nullptr ? v->getString()->length : v->getBuffer()->getCount();
    };
    if (reserve(p, out, lengthOf) != 0) return 1;
    for (uint32_t i = 0; i < p.attributes_.getCount(); ++i) {
      const AttributeObject* v = valueOf(i);
      if (v->getString() != nullptr) {
        if (writeAttribute(p, out, i, separator, v->getString()->data, v->getString()->length) != 0) return 1;
        continue;
      }
      // The deciphered credential lives only in this buffer, which wipes
      // itself when it goes.
      ZuMemoryBuffer clear;
      // Without a key any credential makes the whole build fail; buildString without a key passes
      // null here.
      if (key == nullptr || clear.init(*v->getBuffer(), key) != 0) {
        addError(ZU_ERR_VP_CREDENTIAL_UNWRITABLE).setSqlState(u"HY000", ZU_STATE_ID_HY000);
        // Credentials written before this one must not stay behind.
        if (out.data != nullptr) zuWipeSecret(out.data, sizeof(char16_t) * out.length);
        empty(out);
        return 1;
      }
      // The deciphered text is written like any other value, braced when needed.
      if (writeAttribute(p, out, i, separator, clear.text(), clear.getCount()) != 0) return 1;
    }
    return 0;
  }
};

// ---- ZuValueParser ----

ZuValueParser::ZuValueParser(const ZuSubString& text, unsigned char separator, const char* context,
                             int32_t allowRepeats)
    : scanner_(text), separator_(separator), codePage_(text.codePage), allowRepeats_(allowRepeats) {
  // Brace mode 1 is the default, and keys compare without regard to case.
  scanner_.setBraceMode(1);
  attributes_.caseInsensitive = 1;
  // The context is copied only when given; raise adds it to syntax errors.
  if (context != nullptr) context_.initialize(context, codePage_);
}

// A null view parses as the shared empty view, giving no attributes.
ZuValueParser::ZuValueParser(const ZuSubString* text, unsigned char separator, const char* context,
                             int32_t allowRepeats)
    : ZuValueParser(text != nullptr ? *text : emptyView(), separator, context, allowRepeats) {}

ZuValueParser::~ZuValueParser() {
  // Frees a key left pending and every key and value the dictionary holds.
  delete pending_;
  attributes_.deleteKeyAndData();
}

// Parsing happens here, not in the constructor.
int ZuValueParser::initialize() { return ZuValueCore::initialize(*this); }

void ZuValueParser::setQuotingChars(uint16_t quote1, uint16_t quote2, uint16_t quote3) {
  scanner_.setQuoteChars(quote1, quote2, quote3);
}

int ZuValueParser::setValidChars(const char* chars) {
  // Adds to the scanner's middle characters rather than replacing them; null changes nothing and
  // returns 0.
  return chars == nullptr ? 0 : scanner_.addValidMiddleChars(reinterpret_cast<const unsigned char*>(chars));
}

// Passes a null set, which hands the core zero characters with the replace flag.
void ZuValueParser::resetValidChars() { scanner_.setValidMiddleChars(nullptr); }

void ZuValueParser::setBraceMode(int32_t mode) { scanner_.setBraceMode(mode); }

const ZuSubString* ZuValueParser::getAttributeValue(const ZuSubString& keyword) {
  // Marks the attribute used when it is present.
  const uint32_t i = ZuValueCore::find(*this, keyword, true);
  return static_cast<ZuString*>(attributes_.getPtrDataAtIndex(i));
}

const ZuSubString* ZuValueParser::getAttributeValue(const char* keyword) {
  // The terminated keyword is wrapped with the parser's code page.
  return getAttributeValue(ByteKey(keyword, codePage_));
}

int ZuValueParser::getAttributeValue(const char* first, const char* second, const ZuSubString*& value) {
  uint32_t i = 0;
  value = nullptr;
  // On a synonym clash 1 is returned with value null; when neither name is present value stays
  // null and 0 is returned.
  if (ZuValueCore::findSynonym(*this, first, second, i) != 0) return 1;
  if (i < attributes_.getCount()) {
    used_.set(i);
    value = static_cast<ZuString*>(attributes_.getPtrDataAtIndex(i));
  }
  return 0;
}

// Checks presence without marking the attribute used.
int ZuValueParser::isAttributeValue(const ZuSubString& keyword) const { return attributes_.doesExist(keyword); }

int ZuValueParser::isAttributeValue(const char* keyword) const {
  return attributes_.doesExist(ByteKey(keyword, codePage_));
}

const ZuSubString* ZuValueParser::getAttributeKey(uint32_t index) const { return attributes_.getSubKeyAtIndex(index); }

uint32_t ZuValueParser::getUnusedCount() const { return ZuValueCore::unusedCount(*this); }

const ZuSubString* ZuValueParser::getUnusedAttribute() { return ZuValueCore::nextUnused(*this); }

int ZuValueParser::resetUnused() { return ZuValueCore::resetUnused(*this); }

void ZuValueParser::removeAttribute(const ZuSubString& keyword) { ZuValueCore::remove(*this, keyword); }

void ZuValueParser::removeAttribute(const char* keyword) { removeAttribute(ByteKey(keyword, codePage_)); }

int ZuValueParser::addAttribute(const char* keyword, uint32_t keywordLength, const char* value, uint32_t valueLength,
                                const char* alternative, uint32_t alternativeLength) {
  return ZuValueCore::add(*this, keyword, keywordLength, value, valueLength, alternative, alternativeLength);
}

int ZuValueParser::addAttribute(const char* keyword, const char* value, const char* alternative) {
  return addAttribute(keyword, unitCount(keyword), value, unitCount(value), alternative, unitCount(alternative));
}

int ZuValueParser::buildString(ZuString& out, unsigned char separator) {
  return ZuValueCore::build(*this, out, separator);
}

void ZuValueParser::raiseParseError() { ZuValueCore::raise(*this); }

// ---- ZuValueParserW ----

ZuValueParserW::ZuValueParserW(const ZuSubStringW& text, char16_t separator, const char16_t* context,
                               int32_t allowRepeats)
    : scanner_(text), separator_(separator), allowRepeats_(allowRepeats) {
  scanner_.setBraceMode(1);
  attributes_.caseInsensitive = 1;
  if (context != nullptr) context_.initialize(context);
}

ZuValueParserW::ZuValueParserW(const ZuSubStringW* text, char16_t separator, const char16_t* context,
                               int32_t allowRepeats)
    : ZuValueParserW(text != nullptr ? *text : emptyViewW(), separator, context, allowRepeats) {}

ZuValueParserW::~ZuValueParserW() {
  delete pending_;
  attributes_.deleteKeyAndData();
}

int ZuValueParserW::initialize(const unsigned char* key) {
  // The key is visible to store only for the length of this parse.
  key_ = key;
  const int result = ZuValueCore::initialize(*this);
  key_ = nullptr;  // the caller keeps the key; the parser holds no copy
  return result;
}

void ZuValueParserW::setQuotingChars(uint16_t quote1, uint16_t quote2, uint16_t quote3) {
  scanner_.setQuoteChars(quote1, quote2, quote3);
}

int ZuValueParserW::setValidChars(const char16_t* chars) {
  return chars == nullptr ? 0 : scanner_.addValidMiddleChars(chars);
}

void ZuValueParserW::resetValidChars() { scanner_.setValidMiddleChars(nullptr); }

void ZuValueParserW::setBraceMode(int32_t mode) { scanner_.setBraceMode(mode); }

const ZuStringW* ZuValueParserW::getAttributeValue(const ZuSubStringW& keyword) {
  // Returns only plain-string values; a credential gives null and is not marked used.
  const uint32_t i = attributes_.getIndexForKey(keyword);
  const auto* v = static_cast<AttributeObject*>(attributes_.getPtrDataAtIndex(i));
  if (v == nullptr || v->getString() == nullptr) return nullptr;
  used_.set(i);
  return v->getString();
}

const ZuStringW* ZuValueParserW::getAttributeValue(const char16_t* keyword) {
  return getAttributeValue(WideKey(keyword));
}

namespace {

// A credential at index i into buffer (found 1), or found 0 past the end.
int credentialAt(ZuSeqDictionaryW& dict, ZuBitArray& used, uint32_t i, int& found, ZuMemoryBuffer& buffer) {
  // found is cleared first so every return leaves it defined.
  found = 0;
  const auto* v = static_cast<AttributeObject*>(dict.getPtrDataAtIndex(i));
  if (v == nullptr) return 0;
  // A plain value reached through a credential lookup is an error naming its key.
  if (v->getBuffer() == nullptr) {
    addError(ZU_ERR_VP_NOT_CREDENTIAL).setSqlState(u"HY000", ZU_STATE_ID_HY000) << *dict.getSubKeyAtIndex(i);
    return 1;
  }
  // The caller's buffer gets a copy of the stored buffer with no key passed; only then is the
  // attribute marked used.
  if (buffer.init(*v->getBuffer()) != 0) return 1;
  used.set(i);
  found = 1;
  return 0;
}

}  // namespace

int ZuValueParserW::getAttributeValue(const ZuSubStringW& keyword, int& found, ZuMemoryBuffer& buffer) {
  return credentialAt(attributes_, used_, attributes_.getIndexForKey(keyword), found, buffer);
}

int32_t ZuValueParserW::getAttributeValue(const char16_t* keyword, uint32_t length) const {
  // Reports the index, or -1 when absent; being const it marks nothing used.
  const ZuSubStringW key(keyword != nullptr ? keyword : u"", keyword != nullptr ? length : 0);
  const uint32_t i = attributes_.getIndexForKey(key);
  return i < attributes_.getCount() ? static_cast<int32_t>(i) : -1;
}

int ZuValueParserW::getAttributeValue(const char16_t* first, const char16_t* second, const ZuStringW*& value) {
  uint32_t i = 0;
  value = nullptr;
  if (ZuValueCore::findSynonym(*this, first, second, i) != 0) return 1;
  const auto* v = static_cast<AttributeObject*>(attributes_.getPtrDataAtIndex(i));
  // A credential found under either name yields a null value and 0.
  if (v != nullptr && v->getString() != nullptr) {
    used_.set(i);
    value = v->getString();
  }
  return 0;
}

int ZuValueParserW::getAttributeValue(const char16_t* first, const char16_t* second, int& found,
                                      ZuMemoryBuffer& buffer) {
  uint32_t i = 0;
  found = 0;
  if (ZuValueCore::findSynonym(*this, first, second, i) != 0) return 1;
  // Fails on a synonym clash; otherwise reads a credential from whichever name is present, with
  // found 0 when neither is.
  return credentialAt(attributes_, used_, i, found, buffer);
}

int ZuValueParserW::isAttributeValue(const ZuSubStringW& keyword) const { return attributes_.doesExist(keyword); }

int ZuValueParserW::isAttributeValue(const char16_t* keyword) const { return attributes_.doesExist(WideKey(keyword)); }

const ZuSubStringW* ZuValueParserW::getAttributeKey(uint32_t index) const {
  return attributes_.getSubKeyAtIndex(index);
}

// Raw access with no used mark; the caller checks which of string or buffer is set.
const AttributeObject* ZuValueParserW::getAttributeObject(uint32_t index) const {
  return static_cast<AttributeObject*>(attributes_.getPtrDataAtIndex(index));
}

uint32_t ZuValueParserW::getUnusedCount() const { return ZuValueCore::unusedCount(*this); }

const ZuSubStringW* ZuValueParserW::getUnusedAttribute() { return ZuValueCore::nextUnused(*this); }

int ZuValueParserW::resetUnused() { return ZuValueCore::resetUnused(*this); }

// Resizes the used set directly, clamping the unused cursor.
int ZuValueParserW::resizeUnused(uint32_t count) { return ZuValueCore::resizeUsed(*this, count); }

void ZuValueParserW::removeAttribute(const ZuSubStringW& keyword) { ZuValueCore::remove(*this, keyword); }

void ZuValueParserW::removeAttribute(const char16_t* keyword) { removeAttribute(WideKey(keyword)); }

int ZuValueParserW::addAttribute(const char16_t* keyword, uint32_t keywordLength, const char16_t* value,
                                 uint32_t valueLength, const char16_t* alternative, uint32_t alternativeLength) {
  return ZuValueCore::add(*this, keyword, keywordLength, value, valueLength, alternative, alternativeLength);
}

int ZuValueParserW::addAttribute(const char16_t* keyword, const char16_t* value, const char16_t* alternative) {
  return addAttribute(keyword, unitCount(keyword), value, unitCount(value), alternative, unitCount(alternative));
}

// Stores a copy of an existing buffer, replacing the value of keyword if present and otherwise
// appending it; no alternative name is consulted.
int ZuValueParserW::addAttribute(const char16_t* keyword, uint32_t keywordLength, const ZuMemoryBuffer& buffer) {
  const char16_t* k = keyword != nullptr ? keyword : u"";
  const uint32_t kl = keyword != nullptr ? keywordLength : 0;
  const uint32_t i = ZuValueCore::target(*this, k, kl, static_cast<const char16_t*>(nullptr), 0);
  auto* data = new AttributeObject();
  if (data == nullptr || data->setBuffer(buffer) != 0) {
    delete data;
    return 1;
  }
  return ZuValueCore::setAttribute(*this, i, k, kl, data);
}

int ZuValueParserW::buildString(ZuStringW& out, char16_t separator) {
  // No key is passed, so the build fails when any attribute holds a credential.
  return ZuValueCore::build(*this, out, nullptr, separator);
}

int ZuValueParserW::buildString(ZuStringW& out, const unsigned char* key, char16_t separator) {
  // With the key, credentials are deciphered into the output text.
  return ZuValueCore::build(*this, out, key, separator);
}

void ZuValueParserW::raiseParseError() { ZuValueCore::raise(*this); }
