/*
 * Every keyword-list and lexer operation here does no work. Constructors only build the object,
 * with each lexer pointing current_ at its own main_ member. Setters and backup return without
 * effect, each int-returning operation reports 1, and numberOf reports 0. No argument is ever
 * read, so no input, null included, changes any result.
 */
#include "zu/parse/lexer.h"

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
