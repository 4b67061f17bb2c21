// Packing small grammars and printing parse trees for the grammar, parser
// and SQL tests.
#ifndef ZU_TESTS_PARSE_GRAMMAR_TEST_HELPERS_H
#define ZU_TESTS_PARSE_GRAMMAR_TEST_HELPERS_H

#include <cstdlib>
#include <string>
#include <vector>

#include "zu/parse/grammar.h"
#include "zu/parse/parser.h"

namespace zutest {

// The packed byte form of a production or keyword table.
inline std::string packTable(const std::vector<resourceElement>& table) {
  unsigned char* packed = zuPackResourceElements(table.data(), static_cast<uint16_t>(table.size()));
  std::string out;
  size_t at = 0;
  while (packed[at] != 0) {
    while (packed[at] != 0) ++at;
    at += 3;
  }
  out.assign(reinterpret_cast<char*>(packed), at + 1);
  free(packed);
  return out;
}

// Productions numbered from 1000 in the order given.
inline std::string packProductions(const std::vector<const char*>& texts) {
  std::vector<resourceElement> table;
  for (size_t i = 0; i < texts.size(); ++i) table.push_back({texts[i], static_cast<uint16_t>(1000 + i)});
  return packTable(table);
}

inline const unsigned char* bytes(const char* text) { return reinterpret_cast<const unsigned char*>(text); }
inline const unsigned char* bytes(const std::string& text) { return bytes(text.c_str()); }

// A tree as text: a production as name(children), a token as its text
// (or #type without one), children separated by spaces.
inline std::string showTree(const ZuReduction* node, const ZuProduction* names) {
  if (node == nullptr) return "null";
  std::string out;
  if (node->terminal()) {
    const unsigned char* text = node->getString();
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text))
                           : "#" + std::to_string(node->reductNumber());
  }
  const unsigned char* name = names != nullptr ? names->numberToName(node->reductNumber()) : nullptr;
  out = name != nullptr ? reinterpret_cast<const char*>(name) : std::to_string(node->reductNumber());
  ZuReduction* child = nullptr;
  node->getChild(&child);
  out += "(";
  for (bool first = true; child != nullptr; child->getNextSibling(&child), first = false) {
    if (!first) out += " ";
    out += showTree(child, names);
  }
  return out + ")";
}

}  // namespace zutest

#endif
