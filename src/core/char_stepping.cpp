// Character stepping, classification and case mapping. Stateless: any
// thread may call these.
#include "zu/core/char_stepping.h"

#include <unicode/uchar.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>

#include <langinfo.h>

#include "core/text_units.h"

using zutext::combinePair;
using zutext::isHighSurrogate;
using zutext::isLowSurrogate;

namespace {

// mbrtowc and mbrlen return these two values for an invalid sequence and for one cut short by the
// byte limit.
constexpr size_t kInvalid = static_cast<size_t>(-1);
constexpr size_t kIncomplete = static_cast<size_t>(-2);

// Read on every call, so a change of locale takes effect at once.
size_t localeMax() { return MB_CUR_MAX; }

// Bytes a NUL-terminated walker may look at from text on.
uint32_t visibleBytes(const unsigned char* text, size_t limit) {
  // Caps a walk at the NUL: "ab" with limit 4 gives 2, so no conversion reads past the terminator.
  return static_cast<uint32_t>(strnlen(reinterpret_cast<const char*>(text), limit));
}

// A continuation byte (0x80-0xBF) found first counts as one byte, so a stray one is stepped over
// alone. Every byte from 0xF0 up counts as four.
uint32_t utf8SizeByFirstByte(unsigned char first) {
  if (first < 0xC0) return 1;
  if (first < 0xE0) return 2;
  if (first < 0xF0) return 3;
  return 4;
}

// Space plus tab, line feed, vertical tab, form feed and carriage return (0x09-0x0D).
bool asciiSpace(unsigned char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }
// OR-ing 0x20 folds capitals onto lower case: 'A' (0x41) becomes 0x61. Neighbours such as '@'
// (0x40 to 0x60) and '[' (0x5B to 0x7B) land outside a-z.
bool asciiAlpha(unsigned char byte) { return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'; }
bool asciiDigit(uint32_t unit) { return unit >= '0' && unit <= '9'; }

// Size of the locale character at text (reading at most available bytes)
// when it is of the class, else 0; ASCII goes by the table every locale
// shares.
template <class AsciiTest, class WideTest>
uint32_t classifiedSize(const unsigned char* text, uint32_t available, AsciiTest ascii, WideTest wide) {
  if (text == nullptr || available == 0) return 0;
  if (*text < 0x80) return ascii(*text) ? 1 : 0;
  // A fresh conversion state for each character, so nothing carries over from an earlier call.
  mbstate_t state{};
  wchar_t character = 0;
  size_t max = localeMax();
  // Reads at most the smaller of available and MB_CUR_MAX, so the conversion never looks past what
  // the caller allows.
  size_t r = mbrtowc(&character, reinterpret_cast<const char*>(text), available < max ? available : max,
                     &state);
  // A NUL, an invalid sequence or one cut short is never of any class.
  if (r == 0 || r == kInvalid || r == kIncomplete) return 0;
  // The byte count is returned rather than 1, so callers can step over the whole character.
  return wide(static_cast<wint_t>(character)) ? static_cast<uint32_t>(r) : 0;
}

template <class AsciiTest, class WideTest>
int classify(const unsigned char* text, AsciiTest ascii, WideTest wide) {
  if (text == nullptr) return 0;
  // The limit is the bytes before the NUL, capped at one locale character.
  return classifiedSize(text, visibleBytes(text, localeMax()), ascii, wide) != 0 ? 1 : 0;
}

bool wideSpace(wint_t c) { return iswspace(c) != 0; }

// The second unit is read only after a high surrogate, and a NUL there is no low surrogate. A lone
// surrogate is returned as it stands.
uint32_t codePointAt(const char16_t* text) {
  if (isHighSurrogate(text[0]) && isLowSurrogate(text[1])) return combinePair(text[0], text[1]);
  return text[0];
}

// Zero is zero in either byte order, so the NUL check on the second unit needs no swap.
uint32_t swappedCodePointAt(const char16_t* text) {
  char16_t first = zutext::swapUnit(text[0]);
  if (!isHighSurrogate(first) || text[1] == 0) return first;
  char16_t second = zutext::swapUnit(text[1]);
  return isLowSurrogate(second) ? combinePair(first, second) : first;
}

// In-place mapping of locale characters; see strUpper.
template <class Map>
void mapBytes(unsigned char* text, uint32_t length, Map map) {
  if (text == nullptr || length == 0) return;
  size_t max = localeMax();
  uint32_t pos = 0;
  // Stops at length or at the first NUL, whichever comes first.
  while (pos < length && text[pos] != 0) {
    // ASCII is mapped byte by byte with no conversion: javaToUpper changes only a-z below 0x80.
    if (text[pos] < 0x80) {
      text[pos] = static_cast<unsigned char>(map(text[pos]));
      ++pos;
      continue;
    }
    mbstate_t state{};
    wchar_t wide = 0;
    // The conversion may not run past length or past one locale character.
    size_t available = length - pos < max ? length - pos : max;
    size_t r = mbrtowc(&wide, reinterpret_cast<const char*>(text + pos), available, &state);
    // Incomplete within length: the character would pass the end.
    if (r == kIncomplete) return;
    // An invalid byte is left unchanged and stepped over on its own, so the walk goes on with the
    // next byte.
    if (r == kInvalid || r == 0) {
      ++pos;
      continue;
    }
    uint32_t mapped = map(static_cast<uint32_t>(wide));
    if (mapped != static_cast<uint32_t>(wide)) {
      char encoded[MB_LEN_MAX];
      mbstate_t outState{};
      // The mapped character is written back only if its encoding has exactly the byte count of
      // the original, so the text never grows or shrinks. A failed wcrtomb returns -1, which never
      // equals r.
      size_t n = wcrtomb(encoded, static_cast<wchar_t>(mapped), &outState);
      if (n == r) memcpy(text + pos, encoded, n);
    }
    // Over the whole character just converted: its bytes are all rewritten
    // or all kept, never read again as the start of another.
    pos += static_cast<uint32_t>(r);
  }
}

template <class Map>
void mapUnits(char16_t* text, uint32_t count, Map map) {
  if (text == nullptr) return;
  uint32_t i = 0;
  while (i < count) {
    // A pair is combined only when both of its units lie within count.
    if (i + 1 < count && isHighSurrogate(text[i]) && isLowSurrogate(text[i + 1])) {
      auto mapped = static_cast<uint32_t>(map(static_cast<UChar32>(combinePair(text[i], text[i + 1]))));
      // A pair is rewritten only if the mapping stays supplementary, so the unit count is kept.
      // Example: 0x10400 minus 0x10000 is 0x400, giving 0xD800 + 1 = 0xD801 and 0xDC00 + 0 =
      // 0xDC00.
      if (mapped >= 0x10000 && mapped <= 0x10FFFF) {
        text[i] = static_cast<char16_t>(0xD800 + ((mapped - 0x10000) >> 10));
        text[i + 1] = static_cast<char16_t>(0xDC00 + ((mapped - 0x10000) & 0x3FF));
      }
      i += 2;
      continue;
    }
    auto mapped = static_cast<uint32_t>(map(static_cast<UChar32>(text[i])));
    // A single unit is replaced only by a result that fits in one unit.
    if (mapped < 0x10000) text[i] = static_cast<char16_t>(mapped);
    ++i;
  }
}

}  // namespace

// ---- locale facts shared by the text routines ----

namespace zutext {

bool localeIsSingleByte() { return localeMax() == 1; }

// Compared in line: this runs on every call of the hot text routines, and
// a library call per name costs more than the routine's own work on short
// texts.
template <size_t N>
inline bool isCodeset(const char* codeset, const char (&name)[N]) {
  // Compares N characters, counting the name's own terminator, so only an exact match passes. A
  // shorter codeset differs at its own NUL first, so it is never read past.
  for (size_t i = 0; i < N; ++i) {
    if (codeset[i] != name[i]) return false;
  }
  return true;
}

LocaleKind localeKind() {
  // A null answer is treated as an empty codeset, which matches neither name.
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) codeset = "";
  // UTF-8 is tested first. Any other locale with characters longer than a byte is then multibyte,
  // and a single-byte locale is split into plain ASCII and the rest.
  if (isCodeset(codeset, "UTF-8")) return LocaleKind::kUtf8;
  if (localeMax() != 1) return LocaleKind::kMultibyte;
  return isCodeset(codeset, "ANSI_X3.4-1968") ? LocaleKind::kAscii : LocaleKind::kSingleByte;
}

bool localeLead(const unsigned char* text, uint32_t available) {
  // A multibyte character needs at least two visible bytes and a first byte of 0x80 or more.
  if (available < 2 || *text < 0x80) return false;
  size_t max = localeMax();
  if (max < 2) return false;
  mbstate_t state{};
  // True only when the locale decodes more than one byte at text within available, so an
  // incomplete character is no lead.
  size_t r = mbrlen(reinterpret_cast<const char*>(text), available < max ? available : max, &state);
  return r != kInvalid && r != kIncomplete && r > 1;
}

unsigned char foldHighByte(unsigned char byte) {
  // In a single-byte locale the byte is mapped as a character. In a multibyte locale a high byte
  // standing alone is incomplete and comes back unchanged.
  unsigned char one[2] = {byte, 0};
  strUpper(one, 1);
  return one[0];
}

// In a single-byte locale every byte is a character. In UTF-8 a character
// that the locale reads as two or more bytes steps two, and the byte it
// steps over is a continuation byte (0x80-0xBF): a byte below 0x80 or from
// 0xC0 up is therefore always on a boundary. Other multibyte encodings put
// ASCII bytes inside characters, so nothing is safe there. Decided per call,
// so a locale change is honoured.
bool boundarySafe(unsigned char first, zuCPType cp) {
  // The UTF-8 code page, as opposed to a UTF-8 locale, is never treated as boundary-safe here.
  if (cp == ZU_CP_UTF8) return false;
  if (localeIsSingleByte()) return true;
  return localeKind() == LocaleKind::kUtf8 && (first < 0x80 || first >= 0xC0);
}

}  // namespace zutext

// ---- byte text ----

int zuIsLeadByte(const unsigned char* text) {
  if (text == nullptr || *text < 0x80) return 0;
  // The check may look only at bytes before the NUL.
  return zutext::localeLead(text, visibleBytes(text, localeMax())) ? 1 : 0;
}

int zuIsLeadByte(const unsigned char* base, uint32_t offset) { return zuIsLeadByte(base + offset); }

int zuCharSize(const unsigned char* text, zuCPType cp) {
  // For UTF-8 the size comes from the first byte alone and is not checked against the text's end.
  if (cp == ZU_CP_UTF8) return static_cast<int>(utf8SizeByFirstByte(*text));
  return zuIsLeadByte(text) ? 2 : 1;
}

uint32_t zuCharSize(const unsigned char* text, uint32_t available, zuCPType cp) {
  if (available == 0) return 0;
  if (cp == ZU_CP_UTF8) {
    uint32_t size = utf8SizeByFirstByte(*text);
    // Clamped to what remains: a three-byte lead with 2 bytes available gives 2.
    return size < available ? size : available;
  }
  // In locale text a lead byte makes a character of two bytes, and any other byte makes one of
  // one.
  return zutext::localeLead(text, available) ? 2 : 1;
}

// Counts whole characters within length. A trailing character cut short is not counted: 0x41 0xC3
// 0xA9 0xE2 with length 4 gives 2.
uint32_t zuUTF8CharLen(const unsigned char* text, uint32_t length) {
  uint32_t characters = 0;
  uint32_t pos = 0;
  while (pos < length) {
    unsigned char first = text[pos];
    uint32_t size = first < 0x80 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    if (size > length - pos) break;
    pos += size;
    ++characters;
  }
  return characters;
}

const unsigned char* zuCharNext(const unsigned char* text, zuCPType cp) {
  // ASCII is always a single byte, whatever the code page.
  if (*text < 0x80) return text + 1;
  if (cp == ZU_CP_UTF8) {
    // A sequence cut short by the NUL ends at the NUL.
    return text + visibleBytes(text, utf8SizeByFirstByte(*text));
  }
  return text + (zuIsLeadByte(text) ? 2 : 1);
}

uint32_t zuCharNext(const unsigned char* base, uint32_t offset, zuCPType cp) {
  // Offset form of the pointer step, measured from base.
  return static_cast<uint32_t>(zuCharNext(base + offset, cp) - base);
}

const unsigned char* zuCharPrev(const unsigned char* start, const unsigned char* position, zuCPType cp) {
  if (position <= start) return start;
  // In a single-byte locale the previous character is simply one byte back.
  if (cp != ZU_CP_UTF8 && zutext::localeIsSingleByte()) return position - 1;
  // Boundaries are only known from the start.
  const unsigned char* previous = start;
  // Walks forward from start and keeps the last character start before position. The cost grows
  // with the distance from start.
  for (const unsigned char* p = start; p < position; p = zuCharNext(p, cp)) previous = p;
  return previous;
}

uint32_t zuCharPrev(const unsigned char* base, uint32_t offset, zuCPType cp) {
  return static_cast<uint32_t>(zuCharPrev(base, base + offset, cp) - base);
}

const unsigned char* zuCharLast(const unsigned char* text, zuCPType cp) {
  const unsigned char* last = text;
  // Keeps the start of the final character before the NUL. An empty text gives text itself.
  for (const unsigned char* p = text; *p != 0; p = zuCharNext(p, cp)) last = p;
  return last;
}

uint32_t zuCharLast(const unsigned char* base, uint32_t length, zuCPType cp) {
  zutext::ByteSteps steps{cp};
  uint32_t last = 0;
  // Each step advances by the size steps reports for the bytes left, and last keeps the start of
  // the final character. A length of 0 gives 0.
  for (uint32_t pos = 0; pos < length; pos += steps.size(base + pos, length - pos)) last = pos;
  return last;
}

int zuCharEqual(const unsigned char* a, const unsigned char* b, zuCPType cp) {
  size_t sizeA = static_cast<size_t>(zuCharNext(a, cp) - a);
  size_t sizeB = static_cast<size_t>(zuCharNext(b, cp) - b);
  // Characters are equal only when they have the same byte size and the same bytes.
  return sizeA == sizeB && memcmp(a, b, sizeA) == 0 ? 1 : 0;
}

int zuCharEqual(const unsigned char* baseA, uint32_t offsetA, const unsigned char* baseB,
                uint32_t offsetB, zuCPType cp) {
  return zuCharEqual(baseA + offsetA, baseB + offsetB, cp);
}

uint32_t zuCharLen(const unsigned char* text, zuCPType cp) {
  if (cp == ZU_CP_UCS2) {
    uint32_t units = 0;
    while (text[2 * units] != 0 || text[2 * units + 1] != 0) ++units;
    return units;
  }
  uint32_t characters = 0;
  for (const unsigned char* p = text; *p != 0; p = zuCharNext(p, cp)) ++characters;
  return characters;
}

uint32_t zuCharLen(const unsigned char* base, uint32_t length, zuCPType cp) {
  // Sized UCS-2 counts whole units only: 7 bytes give 3.
  if (cp == ZU_CP_UCS2) return length / 2;
  // In a single-byte locale every byte is a character.
  if (cp != ZU_CP_UTF8 && zutext::localeIsSingleByte()) return length;
  zutext::ByteSteps steps{cp};
  uint32_t characters = 0;
  for (uint32_t pos = 0; pos < length; pos += steps.size(base + pos, length - pos)) ++characters;
  return characters;
}

uint32_t zuWhiteSpaceSize(const unsigned char* text, uint32_t available) {
  // Returns the byte size of the white-space character at text, or 0 if there is none.
  return classifiedSize(text, available, asciiSpace, wideSpace);
}

int zuIsWhiteSpace(const unsigned char* text) { return classify(text, asciiSpace, wideSpace); }

int zuIsWhiteSpace(const unsigned char* base, uint32_t offset) { return zuIsWhiteSpace(base + offset); }

int zuIsAlpha(const unsigned char* text, zuCPType) {
  return classify(text, asciiAlpha, [](wint_t c) { return iswalpha(c) != 0; });
}

int zuIsAlpha(const unsigned char* base, uint32_t offset, zuCPType cp) { return zuIsAlpha(base + offset, cp); }

int zuIsAlphaNumeric(const unsigned char* text, zuCPType) {
  return classify(
      text, [](unsigned char b) { return asciiAlpha(b) || asciiDigit(b); }, [](wint_t c) { return iswalnum(c) != 0; });
}

int zuIsAlphaNumeric(const unsigned char* base, uint32_t offset, zuCPType cp) {
  return zuIsAlphaNumeric(base + offset, cp);
}

int zuIs2ndByte(const unsigned char* start, const unsigned char* position) {
  if (zutext::localeIsSingleByte()) return 0;
  const unsigned char* p = start;
  while (p < position) p += zuIsLeadByte(p) ? 2 : 1;
  return p > position ? 1 : 0;
}

int zuStrSBCSChar(const unsigned char* start, const unsigned char* position, unsigned char byte) {
  // Matches the byte only where it stands as a character of its own, not as the second byte of
  // another.
  return *position == byte && !zuIs2ndByte(start, position) ? 1 : 0;
}

const unsigned char* zuSkipBlanks(const unsigned char* text, zuCPType) {
  if (text == nullptr) return nullptr;
  // Over each white-space character whole, however long the locale makes
  // it, so the result is always the start of a character.
  for (;;) {
    // The locale character is measured with only the bytes before the NUL in view.
    uint32_t size = zuWhiteSpaceSize(text, visibleBytes(text, localeMax()));
    if (size == 0) return text;
    text += size;
  }
}

// ---- UTF-16 text ----

const char16_t* zuCharNext(const char16_t* text) {
  return text + zutext::wideCharSize(text, 2);
}

// Index form of the step, in units from base.
uint32_t zuCharNext(const char16_t* base, uint32_t index) {
  return static_cast<uint32_t>(zuCharNext(base + index) - base);
}

uint32_t zuCharPrev(const char16_t* base, uint32_t index) {
  if (index == 0) return 0;
  // Every high surrogate starts a character, so a low one after a high one
  // is always the second half of a pair.
  if (index >= 2 && isLowSurrogate(base[index - 1]) && isHighSurrogate(base[index - 2])) return index - 2;
  // Any other unit, including a lone surrogate, steps back one.
  return index - 1;
}

const char16_t* zuCharPrev(const char16_t* start, const char16_t* position) {
  if (position <= start) return start;
  // Positions at or before start clamp to start.
  return start + zuCharPrev(start, static_cast<uint32_t>(position - start));
}

// The last character starts one character back from the end, so length 0 gives 0.
uint32_t zuCharLast(const char16_t* base, uint32_t length) { return zuCharPrev(base, length); }

uint32_t zuCharLen(const char16_t* text) {
  uint32_t characters = 0;
  // Counts characters to the NUL, with a surrogate pair counting as one.
  for (const char16_t* p = text; *p != 0; p = zuCharNext(p)) ++characters;
  return characters;
}

int zuIsWhiteSpace(const char16_t* text) {
  // A surrogate pair is classified as one code point. A null text is never white space.
  return text != nullptr && u_isWhitespace(static_cast<UChar32>(codePointAt(text))) ? 1 : 0;
}

int zuIsAlpha(const char16_t* text) {
  return text != nullptr && u_isalpha(static_cast<UChar32>(codePointAt(text))) ? 1 : 0;
}

int zuIsAlphaNumeric(const char16_t* text) {
  if (text == nullptr) return 0;
  // ASCII takes the shared table without an ICU lookup.
  if (*text < 0x80) return asciiAlpha(static_cast<unsigned char>(*text)) || asciiDigit(*text) ? 1 : 0;
  return u_isalnum(static_cast<UChar32>(codePointAt(text))) ? 1 : 0;
}

int zuIsWhiteSpaceUTF16Swap(const char16_t* text) {
  // Classifies text stored in the opposite byte order by swapping the units before combining them.
  return text != nullptr && u_isWhitespace(static_cast<UChar32>(swappedCodePointAt(text))) ? 1 : 0;
}

const char16_t* zuSkipBlanks(const char16_t* text) {
  if (text == nullptr) return nullptr;
  while (*text != 0 && zuIsWhiteSpace(text)) text = zuCharNext(text);
  return text;
}

// ---- case mapping ----

uint32_t javaToUpper(uint32_t codePoint) {
  // a-z and 0xE0-0xFE move down by 32.
  if ((codePoint >= 0x61 && codePoint <= 0x7A) || (codePoint >= 0xE0 && codePoint <= 0xFE)) {
    return codePoint - 32;
  }
  // Any other value up to 0xFE is returned as it is. From 0xFF on, ICU decides.
  if (codePoint <= 0xFE) return codePoint;
  return static_cast<uint32_t>(u_toupper(static_cast<UChar32>(codePoint)));
}

uint32_t javaToLower(uint32_t codePoint) {
  // A-Z and 0xC0-0xDE move up by 32. Any other value up to 0xFE is kept, and ICU maps the rest.
  if ((codePoint >= 0x41 && codePoint <= 0x5A) || (codePoint >= 0xC0 && codePoint <= 0xDE)) {
    return codePoint + 32;
  }
  if (codePoint <= 0xFE) return codePoint;
  return static_cast<uint32_t>(u_tolower(static_cast<UChar32>(codePoint)));
}

// Case mapping of locale text in place. Bytes below 0x80 follow the code-point rules directly, and
// longer characters change only when the mapped character encodes to the same byte count.
void strUpper(unsigned char* text, uint32_t length) { mapBytes(text, length, javaToUpper); }

void strUpper(unsigned char* text) {
  if (text != nullptr) strUpper(text, zutext::unitLength(text));
}

void strLower(unsigned char* text, uint32_t length) { mapBytes(text, length, javaToLower); }

void strLower(unsigned char* text) {
  if (text != nullptr) strLower(text, zutext::unitLength(text));
}

// Uses ICU's simple one-to-one mapping unit by unit, so the UTF-16 text keeps its length.
void strUpper(char16_t* text, uint32_t count) { mapUnits(text, count, u_toupper); }

void strUpper(char16_t* text) {
  if (text != nullptr) strUpper(text, zutext::unitLength(text));
}

void strLower(char16_t* text, uint32_t count) { mapUnits(text, count, u_tolower); }

void strLower(char16_t* text) {
  if (text != nullptr) strLower(text, zutext::unitLength(text));
}
