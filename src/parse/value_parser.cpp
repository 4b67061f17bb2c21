// ZuValueParser and ZuValueParserW: connection strings into attributes.
#include "zu/parse/value_parser.h"

#include "zu/stream/memory_buffer.h"

AttributeObject::~AttributeObject() { clear(); }
void AttributeObject::clear() {
  delete string_;
  delete buffer_;
  string_ = nullptr;
  buffer_ = nullptr;
}
int AttributeObject::setString(const char16_t*, uint32_t) { return 1; }
int AttributeObject::setBuffer(const char16_t*, uint32_t, const unsigned char*) { return 1; }
int AttributeObject::setBuffer(const ZuMemoryBuffer&) { return 1; }

ZuValueParser::ZuValueParser(const ZuSubString& text, unsigned char separator, const char*, int32_t allowRepeats)
    : scanner_(text), separator_(separator), codePage_(text.codePage), allowRepeats_(allowRepeats) {}
ZuValueParser::ZuValueParser(const ZuSubString* text, unsigned char separator, const char* context, int32_t allowRepeats)
    : ZuValueParser(*text, separator, context, allowRepeats) {}
ZuValueParser::~ZuValueParser() = default;
int ZuValueParser::initialize() { return 1; }
void ZuValueParser::setQuotingChars(uint16_t, uint16_t, uint16_t) {}
int ZuValueParser::setValidChars(const char*) { return 1; }
void ZuValueParser::resetValidChars() {}
void ZuValueParser::setBraceMode(int32_t) {}
const ZuSubString* ZuValueParser::getAttributeValue(const ZuSubString&) { return nullptr; }
const ZuSubString* ZuValueParser::getAttributeValue(const char*) { return nullptr; }
int ZuValueParser::getAttributeValue(const char*, const char*, const ZuSubString*& value) { value = nullptr; return 1; }
int ZuValueParser::isAttributeValue(const ZuSubString&) const { return 0; }
int ZuValueParser::isAttributeValue(const char*) const { return 0; }
const ZuSubString* ZuValueParser::getAttributeKey(uint32_t) const { return nullptr; }
uint32_t ZuValueParser::getUnusedCount() const { return 0; }
const ZuSubString* ZuValueParser::getUnusedAttribute() { return nullptr; }
int ZuValueParser::resetUnused() { return 1; }
void ZuValueParser::removeAttribute(const ZuSubString&) {}
void ZuValueParser::removeAttribute(const char*) {}
int ZuValueParser::addAttribute(const char*, uint32_t, const char*, uint32_t, const char*, uint32_t) { return 1; }
int ZuValueParser::addAttribute(const char*, const char*, const char*) { return 1; }
int ZuValueParser::buildString(ZuString&, unsigned char) { return 1; }
void ZuValueParser::raiseParseError() {}

ZuValueParserW::ZuValueParserW(const ZuSubStringW& text, char16_t separator, const char16_t*, int32_t allowRepeats)
    : scanner_(text), separator_(separator), allowRepeats_(allowRepeats) {}
ZuValueParserW::ZuValueParserW(const ZuSubStringW* text, char16_t separator, const char16_t* context, int32_t allowRepeats)
    : ZuValueParserW(*text, separator, context, allowRepeats) {}
ZuValueParserW::~ZuValueParserW() = default;
int ZuValueParserW::initialize(const unsigned char*) { return 1; }
void ZuValueParserW::setQuotingChars(uint16_t, uint16_t, uint16_t) {}
int ZuValueParserW::setValidChars(const char16_t*) { return 1; }
void ZuValueParserW::resetValidChars() {}
void ZuValueParserW::setBraceMode(int32_t) {}
const ZuStringW* ZuValueParserW::getAttributeValue(const ZuSubStringW&) { return nullptr; }
const ZuStringW* ZuValueParserW::getAttributeValue(const char16_t*) { return nullptr; }
int ZuValueParserW::getAttributeValue(const ZuSubStringW&, int& found, ZuMemoryBuffer&) { found = 0; return 1; }
int32_t ZuValueParserW::getAttributeValue(const char16_t*, uint32_t) const { return -1; }
int ZuValueParserW::getAttributeValue(const char16_t*, const char16_t*, const ZuStringW*& value) { value = nullptr; return 1; }
int ZuValueParserW::getAttributeValue(const char16_t*, const char16_t*, int& found, ZuMemoryBuffer&) { found = 0; return 1; }
int ZuValueParserW::isAttributeValue(const ZuSubStringW&) const { return 0; }
int ZuValueParserW::isAttributeValue(const char16_t*) const { return 0; }
const ZuSubStringW* ZuValueParserW::getAttributeKey(uint32_t) const { return nullptr; }
const AttributeObject* ZuValueParserW::getAttributeObject(uint32_t) const { return nullptr; }
uint32_t ZuValueParserW::getUnusedCount() const { return 0; }
const ZuSubStringW* ZuValueParserW::getUnusedAttribute() { return nullptr; }
int ZuValueParserW::resetUnused() { return 1; }
int ZuValueParserW::resizeUnused(uint32_t) { return 1; }
void ZuValueParserW::removeAttribute(const ZuSubStringW&) {}
void ZuValueParserW::removeAttribute(const char16_t*) {}
int ZuValueParserW::addAttribute(const char16_t*, uint32_t, const char16_t*, uint32_t, const char16_t*, uint32_t) { return 1; }
int ZuValueParserW::addAttribute(const char16_t*, const char16_t*, const char16_t*) { return 1; }
int ZuValueParserW::addAttribute(const char16_t*, uint32_t, const ZuMemoryBuffer&) { return 1; }
int ZuValueParserW::buildString(ZuStringW&, char16_t) { return 1; }
int ZuValueParserW::buildString(ZuStringW&, const unsigned char*, char16_t) { return 1; }
void ZuValueParserW::raiseParseError() {}
