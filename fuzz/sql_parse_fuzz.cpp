// Statements parsed with the example SQL grammar: any text must end within
// the parse budget, and an accepted one must give a goal tree with
// consistent links.
#include <cstdint>
#include <cstring>
#include <string>

#include "parse_fuzz_support.h"
#include "sql/sql_grammar.h"
#include "zu/parse/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 16384) return 0;
  static ZuParser* parser = [] {
    ZuParser* p = new ZuParser(zusql::kProductions, zusql::kProductionCount, zusql::kKeywords, zusql::kKeywordCount);
    zufuzz::check(p->isReady());
    p->setParseLimits(200000, 10000);
    return p;
  }();
  std::string text(reinterpret_cast<const char*>(input), size);
  text.resize(strnlen(text.c_str(), text.size()));
  ZuReduction* tree = nullptr;
  if (parser->parse(reinterpret_cast<const unsigned char*>(text.c_str()), &tree, ZU_CP_ANSI) == 0) {
    zufuzz::check(tree != nullptr && tree->reductNumber() == zusql::GOAL);
    zufuzz::checkTreeLinks(tree);
    delete tree;
  } else {
    zufuzz::check(tree == nullptr);
  }
  return 0;
}
