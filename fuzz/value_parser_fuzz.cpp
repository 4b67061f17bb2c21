// Connection strings are outside input: the byte and UTF-16 value parsers
// over arbitrary text (UTF-16 from the input's bytes in pairs). Whatever
// parses must write back to a string that parses to the same attributes,
// and a value added from the input must stay one value.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "zu/parse/value_parser.h"
#include "zu/stream/memory_buffer.h"

namespace {

// Every call that takes a key gets this one, so a value stored in a buffer during building can be
// read back in pairsOf.
const unsigned char kKey[ZuMemoryBuffer::KEY_SIZE] = {1, 2, 3, 4, 5, 6, 7, 8};

using Pairs = std::vector<std::pair<std::string, std::string>>;
using PairsW = std::vector<std::pair<std::u16string, std::u16string>>;

// Lists the pairs in attribute index order, looking each value up through its key; every key must
// find a value.
Pairs pairsOf(ZuValueParser& p) {
  Pairs out;
  for (uint32_t i = 0; i < p.getAttributeCount(); ++i) {
    const ZuSubString* key = p.getAttributeKey(i);
    const ZuSubString* value = p.getAttributeValue(*key);
    zufuzz::check(value != nullptr);
    out.emplace_back(std::string(reinterpret_cast<const char*>(key->data), key->length),
                     std::string(reinterpret_cast<const char*>(value->data), value->length));
  }
  return out;
}

// A value is held either as a string or in a buffer, which is read back with kKey.
PairsW pairsOf(ZuValueParserW& p) {
  PairsW out;
  for (uint32_t i = 0; i < p.getAttributeCount(); ++i) {
    const ZuSubStringW* key = p.getAttributeKey(i);
    const AttributeObject* value = p.getAttributeObject(i);
    std::u16string text;
    if (value->getString() != nullptr) {
      text.assign(value->getString()->data, value->getString()->length);
    } else {
      ZuMemoryBuffer clear;
      zufuzz::check(clear.init(*value->getBuffer(), kKey) == 0);
      text.assign(clear.text(), clear.getCount());
    }
    out.emplace_back(std::u16string(key->data, key->length), text);
  }
  return out;
}

void byteParser(const uint8_t* input, size_t size) {
  ZuSubString view(input, static_cast<uint32_t>(size));
  // The last argument follows the input's parity, so both of its settings are exercised.
  ZuValueParser parser(view, ';', "fuzz", size % 2);
  if (parser.initialize() != 0) return;
  // A value from the input, added under a keyword of its own.
  parser.addAttribute("FuzzValue", 9, reinterpret_cast<const char*>(input), static_cast<uint32_t>(size), nullptr, 0);
  const Pairs before = pairsOf(parser);
  ZuString built;
  zufuzz::check(parser.buildString(built, ';') == 0);
  ZuSubString builtView(built.data, built.length);
  // Parsing the built string must give the same pairs, in the same order.
  ZuValueParser again(builtView, ';', nullptr, 0);
  zufuzz::check(again.initialize() == 0);
  zufuzz::check(pairsOf(again) == before);
}

void wideParser(const uint8_t* input, size_t size) {
  // An odd trailing byte is dropped; 5 bytes give 2 units.
  std::vector<char16_t> units(size / 2);
  // The empty case is skipped because data() of an empty vector may be null.
  if (!units.empty()) std::memcpy(units.data(), input, units.size() * sizeof(char16_t));
  ZuSubStringW view(units.data(), static_cast<uint32_t>(units.size()));
  ZuValueParserW parser(view, u';', u"fuzz", size % 2);
  if (parser.initialize(kKey) != 0) return;
  parser.addAttribute(u"FuzzValue", 9, units.data(), static_cast<uint32_t>(units.size()), nullptr, 0);
  const PairsW before = pairsOf(parser);
  ZuStringW built;
  zufuzz::check(parser.buildString(built, kKey, u';') == 0);
  ZuSubStringW builtView(built.data, built.length);
  ZuValueParserW again(builtView, u';', nullptr, 0);
  zufuzz::check(again.initialize(kKey) == 0);
  zufuzz::check(pairsOf(again) == before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 4096) return 0;
  byteParser(input, size);
  wideParser(input, size);
  return 0;
}
