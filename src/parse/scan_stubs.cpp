#include "zu/parse/lexer.h"
#include "zu/parse/scanner.h"

ZuScanner::ZuScanner() {}
ZuScanner::ZuScanner(zuCPType cp) : codePage_(cp) {}
ZuScanner::ZuScanner(const unsigned char*, uint32_t) {}
ZuScanner::ZuScanner(const unsigned char*, uint32_t, zuCPType) {}
ZuScanner::ZuScanner(const unsigned char*) {}
ZuScanner::ZuScanner(const unsigned char*, zuCPType) {}
ZuScanner::ZuScanner(const ZuSubString*) {}
ZuScanner::ZuScanner(const ZuSubString&) {}
ZuScanner::ZuScanner(ZuString*) {}
ZuScanner::~ZuScanner() = default;
void ZuScanner::setScanString(const unsigned char*, uint32_t) {}
void ZuScanner::setScanString(const unsigned char*, uint32_t, zuCPType) {}
void ZuScanner::setScanString(const ZuSubString&) {}
void ZuScanner::setScanString(ZuString*) {}
int32_t ZuScanner::getToken(ZuToken&, SearchType) { return ZU_TT_END; }
int ZuScanner::getToken(ZuToken&, uint32_t, uint32_t) { return 1; }
void ZuScanner::unGetToken(const ZuToken&) {}
int ZuScanner::changeToken(const ZuToken*, const ZuSubString&) { return 1; }
int ZuScanner::insertToken(ZuToken*, const ZuSubString&) { return 1; }
int32_t ZuScanner::getDelimitedToken(ZuToken&, uint16_t) { return ZU_TT_END; }
int ZuScanner::parseList(ZuArray*, unsigned char) { return 1; }
int ZuScanner::parseListZuString(ZuArray*, unsigned char) { return 1; }
int ZuScanner::isEqual(ZuToken&, const unsigned char*) { return 0; }
int ZuScanner::isEqualCi(ZuToken&, const unsigned char*) { return 0; }
int ZuScanner::isInSet(ZuToken&, const unsigned char*) { return 0; }
int ZuScanner::isInSetCi(ZuToken&, const unsigned char*) { return 0; }
int32_t ZuScanner::getQuotedToken(ZuToken&) { return ZU_TT_END; }
int32_t ZuScanner::getMatchingSymbols(ZuToken&, uint16_t, uint16_t) { return ZU_TT_END; }
int32_t ZuScanner::getSpecialToken(ZuToken&) { return ZU_TT_END; }
int32_t ZuScanner::getComment(ZuToken&) { return ZU_TT_END; }
int ZuScanner::setValidFirstChars(const ZuString*) { return 1; }
int ZuScanner::setValidMiddleChars(const ZuString*) { return 1; }
int ZuScanner::addValidFirstChars(const unsigned char*, uint32_t) { return 1; }
int ZuScanner::addValidMiddleChars(const unsigned char*, uint32_t) { return 1; }
int ZuScanner::setDelimiters(const unsigned char*, uint32_t) { return 1; }
void ZuScanner::setDefaultQuotes() {}
void ZuScanner::setQuoteChars(uint16_t, uint16_t, uint16_t) {}
void ZuScanner::setBrackets(uint16_t, uint16_t) {}
void ZuScanner::setPosition(uint32_t) {}

ZuScannerW::ZuScannerW() {}
ZuScannerW::ZuScannerW(const char16_t*, uint32_t) {}
ZuScannerW::ZuScannerW(const char16_t*) {}
ZuScannerW::ZuScannerW(const ZuSubStringW*) {}
ZuScannerW::ZuScannerW(const ZuSubStringW&) {}
ZuScannerW::ZuScannerW(ZuStringW*) {}
ZuScannerW::~ZuScannerW() = default;
void ZuScannerW::setScanString(const char16_t*, uint32_t) {}
void ZuScannerW::setScanString(const ZuSubStringW&) {}
void ZuScannerW::setScanString(ZuStringW*) {}
int32_t ZuScannerW::getToken(ZuTokenW&, SearchType) { return ZU_TT_END; }
int ZuScannerW::getToken(ZuTokenW&, uint32_t, uint32_t) { return 1; }
void ZuScannerW::unGetToken(const ZuTokenW&) {}
int ZuScannerW::changeToken(const ZuTokenW*, const ZuSubStringW&) { return 1; }
int ZuScannerW::insertToken(ZuTokenW*, const ZuSubStringW&) { return 1; }
int32_t ZuScannerW::getDelimitedToken(ZuTokenW&, uint16_t) { return ZU_TT_END; }
int ZuScannerW::parseList(ZuArray*, unsigned short) { return 1; }
int ZuScannerW::parseListZuString(ZuArray*, unsigned short) { return 1; }
int ZuScannerW::isEqual(ZuTokenW&, const char16_t*) { return 0; }
int ZuScannerW::isEqual(ZuTokenW&, const char16_t*, uint32_t) { return 0; }
int ZuScannerW::isEqualCi(ZuTokenW&, const char16_t*) { return 0; }
int ZuScannerW::isEqualCi(ZuTokenW&, const char16_t*, uint32_t) { return 0; }
int ZuScannerW::isInSet(ZuTokenW&, const char16_t*) { return 0; }
int ZuScannerW::isInSetCi(ZuTokenW&, const char16_t*) { return 0; }
int32_t ZuScannerW::getQuotedToken(ZuTokenW&) { return ZU_TT_END; }
int32_t ZuScannerW::getMatchingSymbols(ZuTokenW&, uint16_t, uint16_t) { return ZU_TT_END; }
int32_t ZuScannerW::getSpecialToken(ZuTokenW&) { return ZU_TT_END; }
int32_t ZuScannerW::getComment(ZuTokenW&) { return ZU_TT_END; }
int ZuScannerW::setValidFirstChars(const ZuStringW*) { return 1; }
int ZuScannerW::setValidMiddleChars(const ZuStringW*) { return 1; }
int ZuScannerW::addValidFirstChars(const char16_t*, uint32_t) { return 1; }
int ZuScannerW::addValidMiddleChars(const char16_t*, uint32_t) { return 1; }
int ZuScannerW::setDelimiters(const char16_t*, uint32_t) { return 1; }
void ZuScannerW::setDefaultQuotes() {}
void ZuScannerW::setQuoteChars(uint16_t, uint16_t, uint16_t) {}
void ZuScannerW::setBrackets(uint16_t, uint16_t) {}
void ZuScannerW::setPosition(uint32_t) {}

ZuKeywordList::ZuKeywordList() {}
ZuKeywordList::ZuKeywordList(const void*) {}
ZuKeywordList::~ZuKeywordList() = default;
int ZuKeywordList::init(const void*) { return 1; }
int ZuKeywordList::lookup(const unsigned char*, int16_t*) const { return 1; }
int ZuKeywordList::lookup(const unsigned char*, uint32_t, int16_t*) const { return 1; }

ZuLexer::ZuLexer() : current_(&main_) {}
ZuLexer::ZuLexer(const unsigned char*, ZuKeywordList*) : current_(&main_) {}
ZuLexer::ZuLexer(const unsigned char*, zuCPType, ZuKeywordList*) : current_(&main_) {}
ZuLexer::~ZuLexer() = default;
void ZuLexer::newString(const unsigned char*) {}
void ZuLexer::newString(const unsigned char*, zuCPType) {}
int ZuLexer::nextToken(int16_t*, unsigned char**) { return 1; }
int ZuLexer::thisToken(int16_t*, unsigned char**, int) { return 1; }
void ZuLexer::backup() {}
void ZuLexer::setLiteralQuoteChars(uint16_t, uint16_t, uint16_t) {}
int ZuLexer::setValidChars(const unsigned char*, const unsigned char*, const unsigned char*) { return 1; }
int ZuLexer::getLiteralContents(unsigned char**) { return 1; }
int ZuLexer::getPosition(ZuToken**, int16_t*, ZuScanner**, ZuToken*) { return 1; }
int ZuLexer::setPosition(const ZuToken*, int16_t, const ZuScanner*, const ZuToken*) { return 1; }
int16_t ZuLexer::numberOf(uint32_t) { return 0; }
