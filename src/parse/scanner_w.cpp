// ZuScannerW: the UTF-16 entry points over the shared scanning rules.
#include "zu/parse/scanner.h"

#include "parse/scan_core.h"

// As with the byte scanner, quote characters are set before any text is attached.
ZuScannerW::ZuScannerW() { setDefaultQuotes(); }

ZuScannerW::ZuScannerW(const char16_t* text, uint32_t count) {
  setDefaultQuotes();
  // UTF-16 text carries no code page; count bounds the scan, so no terminator is needed.
  ZuScanCore::setText(*this, text, count);
}

// Null text scans as empty; otherwise the count runs up to the first zero unit.
ZuScannerW::ZuScannerW(const char16_t* text) : ZuScannerW(text, text != nullptr ? zutext::unitLength(text) : 0) {}

ZuScannerW::ZuScannerW(const ZuSubStringW* view) {
  setDefaultQuotes();
  // A null view leaves the scanner with no text.
  if (view != nullptr) setScanString(*view);
}

ZuScannerW::ZuScannerW(const ZuSubStringW& view) {
  setDefaultQuotes();
  setScanString(view);
}

ZuScannerW::ZuScannerW(ZuStringW* source) {
  setDefaultQuotes();
  setScanString(source);
}

ZuScannerW::~ZuScannerW() = default;

void ZuScannerW::setScanString(const char16_t* text, uint32_t count) {
  // Unlinks any source set earlier; only setScanString(ZuStringW*) keeps one linked.
  source_ = nullptr;
  ZuScanCore::setText(*this, text, count);
}

void ZuScannerW::setScanString(const ZuSubStringW& view) { setScanString(view.data, view.length); }

void ZuScannerW::setScanString(ZuStringW* source) {
  if (source == nullptr) {
    // A null source attaches empty text and leaves source_ clear.
    setScanString(nullptr, 0);
    return;
  }
  setScanString(source->data, source->length);
  // Set after the inner call, which clears source_.
  source_ = source;
}

int32_t ZuScannerW::getToken(ZuTokenW& token, SearchType search) { return ZuScanCore::getToken(*this, token, search); }

int ZuScannerW::getToken(ZuTokenW& token, uint32_t offset, uint32_t length) {
  return ZuScanCore::makeToken(*this, token, offset, length);
}

// Rewinds to the token's start offset so the same token is scanned again; nothing else is
// restored.
void ZuScannerW::unGetToken(const ZuTokenW& token) { ZuScanCore::setPosition(*this, token.offset); }

void ZuScannerW::setPosition(uint32_t offset) { ZuScanCore::setPosition(*this, offset); }

int ZuScannerW::changeToken(const ZuTokenW* token, const ZuSubStringW& text) {
  return ZuScanCore::change(*this, token, text);
}

int ZuScannerW::insertToken(ZuTokenW* token, const ZuSubStringW& text) { return ZuScanCore::insert(*this, token, text); }

int32_t ZuScannerW::getDelimitedToken(ZuTokenW& token, uint16_t delimiter) {
  return ZuScanCore::delimited(*this, token, delimiter);
}

int ZuScannerW::parseList(ZuArray* array, unsigned short delimiter) {
  return ZuScanCore::parseList(*this, array, delimiter, false);
}

int ZuScannerW::parseListZuString(ZuArray* array, unsigned short delimiter) {
  // Passes true to the shared list parser where parseList passes false.
  return ZuScanCore::parseList(*this, array, delimiter, true);
}

int ZuScannerW::isEqual(ZuTokenW& token, const char16_t* phrase) {
  // A null phrase is no match (0) and the core is not called.
  return phrase != nullptr ? ZuScanCore::isEqual(*this, token, phrase, zutext::unitLength(phrase), false) : 0;
}

int ZuScannerW::isEqualCi(ZuTokenW& token, const char16_t* phrase) {
  return phrase != nullptr ? ZuScanCore::isEqual(*this, token, phrase, zutext::unitLength(phrase), true) : 0;
}

// The counted forms take the length as given and pass even a null phrase straight to the core,
// unlike the terminated forms above.
int ZuScannerW::isEqual(ZuTokenW& token, const char16_t* phrase, uint32_t count) {
  return ZuScanCore::isEqual(*this, token, phrase, count, false);
}

int ZuScannerW::isEqualCi(ZuTokenW& token, const char16_t* phrase, uint32_t count) {
  return ZuScanCore::isEqual(*this, token, phrase, count, true);
}

// No null check on the set, unlike the terminated isEqual forms.
int ZuScannerW::isInSet(ZuTokenW& token, const char16_t* set) { return ZuScanCore::isInSet(*this, token, set, false); }

int ZuScannerW::isInSetCi(ZuTokenW& token, const char16_t* set) {
  return ZuScanCore::isInSet(*this, token, set, true);
}

int32_t ZuScannerW::getQuotedToken(ZuTokenW& token) { return ZuScanCore::quoted(*this, token); }

int32_t ZuScannerW::getMatchingSymbols(ZuTokenW& token, uint16_t open, uint16_t close) {
  return ZuScanCore::group(*this, token, open, close);
}

int32_t ZuScannerW::getSpecialToken(ZuTokenW& token) { return ZuScanCore::special(*this, token); }

int32_t ZuScannerW::getComment(ZuTokenW& token) { return ZuScanCore::comment(*this, token); }

int ZuScannerW::setValidFirstChars(const ZuStringW* chars) {
  // The scanner's own set returns 0 without a copy; a null pointer hands the core zero characters
  // with the final flag false.
  if (chars == &validFirst_) return 0;
  return ZuScanCore::copyChars(*this, validFirst_, chars ? chars->data : nullptr, chars ? chars->length : 0, false);
}

int ZuScannerW::setValidMiddleChars(const ZuStringW* chars) {
  if (chars == &validMiddle_) return 0;
  return ZuScanCore::copyChars(*this, validMiddle_, chars ? chars->data : nullptr, chars ? chars->length : 0, false);
}

int ZuScannerW::addValidFirstChars(const char16_t* chars, uint32_t count) {
  // Passes true as the final flag where the set methods pass false.
  return ZuScanCore::copyChars(*this, validFirst_, chars, count, true);
}

int ZuScannerW::addValidMiddleChars(const char16_t* chars, uint32_t count) {
  return ZuScanCore::copyChars(*this, validMiddle_, chars, count, true);
}

// Final flag false, as with setValidFirstChars.
int ZuScannerW::setDelimiters(const char16_t* chars, uint32_t count) {
  return ZuScanCore::copyChars(*this, delimiters_, chars, count, false);
}

void ZuScannerW::setDefaultQuotes() { ZuScanCore::setDefaultQuotes(*this); }

// Quote slots 0 to 2 take the values as given.
void ZuScannerW::setQuoteChars(uint16_t quote1, uint16_t quote2, uint16_t quote3) {
  quotes_[0] = quote1;
  quotes_[1] = quote2;
  quotes_[2] = quote3;
}

void ZuScannerW::setBrackets(uint16_t open, uint16_t close) {
  openBracket_ = open;
  // The closing bracket is forced to 0 when open is NoBracket.
  closeBracket_ = open != NoBracket ? close : 0;
}
