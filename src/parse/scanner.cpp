// ZuScanner: the byte-text entry points over the shared scanning rules.
#include "zu/parse/scanner.h"

#include "parse/scan_core.h"

// Every constructor sets the default quote characters first, so attached text and later setters
// start from the same quoting rules.
ZuScanner::ZuScanner() { setDefaultQuotes(); }

// Stores the code page but attaches no text; a later setScanString call gives the scanner
// something to read.
ZuScanner::ZuScanner(zuCPType cp) : codePage_(cp) { setDefaultQuotes(); }

// Text with an explicit length defaults to the ANSI code page and needs no terminator, since the
// length bounds the scan.
ZuScanner::ZuScanner(const unsigned char* text, uint32_t length) : ZuScanner(text, length, ZU_CP_ANSI) {}

ZuScanner::ZuScanner(const unsigned char* text, uint32_t length, zuCPType cp) : codePage_(cp) {
  setDefaultQuotes();
  // The text is attached only after the quotes and code page are in place.
  ZuScanCore::setText(*this, text, length);
}

ZuScanner::ZuScanner(const unsigned char* text) : ZuScanner(text, ZU_CP_ANSI) {}

// Null text scans as empty; otherwise the length runs up to the first zero unit.
ZuScanner::ZuScanner(const unsigned char* text, zuCPType cp)
    : ZuScanner(text, text != nullptr ? zutext::unitLength(text) : 0, cp) {}

// A null view leaves the scanner with no text and its code page at the member default.
ZuScanner::ZuScanner(const ZuSubString* view) {
  setDefaultQuotes();
  if (view != nullptr) setScanString(*view);
}

ZuScanner::ZuScanner(const ZuSubString& view) {
  setDefaultQuotes();
  setScanString(view);
}

ZuScanner::ZuScanner(ZuString* source) {
  setDefaultQuotes();
  setScanString(source);
}

ZuScanner::~ZuScanner() = default;

// Overwrites any code page chosen earlier with ANSI, so a scanner constructed with another page
// loses it here.
void ZuScanner::setScanString(const unsigned char* text, uint32_t length) {
  setScanString(text, length, ZU_CP_ANSI);
}

void ZuScanner::setScanString(const unsigned char* text, uint32_t length, zuCPType cp) {
  codePage_ = cp;
  // Clearing source_ means only setScanString(ZuString*) leaves a source linked; attaching raw
  // text or a view unlinks any earlier one.
  source_ = nullptr;
  ZuScanCore::setText(*this, text, length);
}

void ZuScanner::setScanString(const ZuSubString& view) {
  // The view's own code page replaces the scanner's.
  setScanString(view.data, view.length, view.codePage);
}

void ZuScanner::setScanString(ZuString* source) {
  if (source == nullptr) {
    // A null source scans as empty text but keeps the current code page.
    setScanString(nullptr, 0, codePage_);
    return;
  }
  setScanString(source->data, source->length, source->codePage);
  // Set after the inner call, because that call clears source_.
  source_ = source;
}

int32_t ZuScanner::getToken(ZuToken& token, SearchType search) { return ZuScanCore::getToken(*this, token, search); }

// Builds a token over the given span instead of scanning for one.
int ZuScanner::getToken(ZuToken& token, uint32_t offset, uint32_t length) {
  return ZuScanCore::makeToken(*this, token, offset, length);
}

// Only the position goes back to the token's start, so the next getToken reads the same token
// again; no other scanner state is undone.
void ZuScanner::unGetToken(const ZuToken& token) { ZuScanCore::setPosition(*this, token.offset); }

void ZuScanner::setPosition(uint32_t offset) { ZuScanCore::setPosition(*this, offset); }

int ZuScanner::changeToken(const ZuToken* token, const ZuSubString& text) {
  return ZuScanCore::change(*this, token, text);
}

int ZuScanner::insertToken(ZuToken* token, const ZuSubString& text) { return ZuScanCore::insert(*this, token, text); }

int32_t ZuScanner::getDelimitedToken(ZuToken& token, uint16_t delimiter) {
  return ZuScanCore::delimited(*this, token, delimiter);
}

int ZuScanner::parseList(ZuArray* array, unsigned char delimiter) {
  return ZuScanCore::parseList(*this, array, delimiter, false);
}

// Differs from parseList only by the true flag passed to the shared list parser.
int ZuScanner::parseListZuString(ZuArray* array, unsigned char delimiter) {
  return ZuScanCore::parseList(*this, array, delimiter, true);
}

int ZuScanner::isEqual(ZuToken& token, const unsigned char* phrase) {
  // A null phrase counts as no match (0) without reaching the core; otherwise its length runs to
  // the terminator.
  return phrase != nullptr ? ZuScanCore::isEqual(*this, token, phrase, zutext::unitLength(phrase), false) : 0;
}

int ZuScanner::isEqualCi(ZuToken& token, const unsigned char* phrase) {
  // Same as isEqual, but passes true as the last flag.
  return phrase != nullptr ? ZuScanCore::isEqual(*this, token, phrase, zutext::unitLength(phrase), true) : 0;
}

// Unlike isEqual, the set pointer goes to the core without a null check.
int ZuScanner::isInSet(ZuToken& token, const unsigned char* set) { return ZuScanCore::isInSet(*this, token, set, false); }

int ZuScanner::isInSetCi(ZuToken& token, const unsigned char* set) {
  return ZuScanCore::isInSet(*this, token, set, true);
}

int32_t ZuScanner::getQuotedToken(ZuToken& token) { return ZuScanCore::quoted(*this, token); }

int32_t ZuScanner::getMatchingSymbols(ZuToken& token, uint16_t open, uint16_t close) {
  return ZuScanCore::group(*this, token, open, close);
}

int32_t ZuScanner::getSpecialToken(ZuToken& token) { return ZuScanCore::special(*this, token); }

int32_t ZuScanner::getComment(ZuToken& token) { return ZuScanCore::comment(*this, token); }

int ZuScanner::setValidFirstChars(const ZuString* chars) {
  // Passing the scanner's own set returns 0 at once, so the set is never copied onto itself; a
  // null pointer hands the core zero characters with the final flag false.
  if (chars == &validFirst_) return 0;
  return ZuScanCore::copyChars(*this, validFirst_, chars ? chars->data : nullptr, chars ? chars->length : 0, false);
}

int ZuScanner::setValidMiddleChars(const ZuString* chars) {
  if (chars == &validMiddle_) return 0;
  return ZuScanCore::copyChars(*this, validMiddle_, chars ? chars->data : nullptr, chars ? chars->length : 0, false);
}

int ZuScanner::addValidFirstChars(const unsigned char* chars, uint32_t count) {
  // Passes true as the final flag, where setValidFirstChars passes false.
  return ZuScanCore::copyChars(*this, validFirst_, chars, count, true);
}

int ZuScanner::addValidMiddleChars(const unsigned char* chars, uint32_t count) {
  return ZuScanCore::copyChars(*this, validMiddle_, chars, count, true);
}

int ZuScanner::setDelimiters(const unsigned char* chars, uint32_t count) {
  // Passes false as the final flag, the same choice the set methods make.
  return ZuScanCore::copyChars(*this, delimiters_, chars, count, false);
}

void ZuScanner::setDefaultQuotes() { ZuScanCore::setDefaultQuotes(*this); }

void ZuScanner::setQuoteChars(uint16_t quote1, uint16_t quote2, uint16_t quote3) {
  // Three quote slots, indexed 0 to 2, filled as given with no check on the values.
  quotes_[0] = quote1;
  quotes_[1] = quote2;
  quotes_[2] = quote3;
}

void ZuScanner::setBrackets(uint16_t open, uint16_t close) {
  openBracket_ = open;
  // When there is no opening bracket the closing one is stored as 0, whatever close holds.
  closeBracket_ = open != NoBracket ? close : 0;
}
