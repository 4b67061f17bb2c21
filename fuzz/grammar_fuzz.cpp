// Grammar texts compiled at run time: the lines before a "%%" line are
// productions (numbered from 1000, keywords SELECT and FROM); the line
// after it is parsed with the grammar when it compiled. Compiling must
// end (left recursion and FIRST cycles are refused), and a parse must end
// within its budget and hand back a consistent tree.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "parse_fuzz_support.h"
#include "zu/parse/grammar.h"
#include "zu/parse/lexer.h"
#include "zu/parse/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 8192) return 0;
  std::string all(reinterpret_cast<const char*>(input), size);
  std::string text;
  size_t split = all.find("\n%%\n");
  if (split != std::string::npos) {
    text = all.substr(split + 4);
    all.resize(split);
  }
  std::vector<std::string> lines;
  for (size_t at = 0; at <= all.size();) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    if (line.find('\0') == std::string::npos && !line.empty()) lines.push_back(line);
    at = end + 1;
  }
  if (lines.empty() || lines.size() > 200) return 0;
  std::vector<resourceElement> productions;
  for (size_t i = 0; i < lines.size(); ++i) {
    productions.push_back({lines[i].c_str(), static_cast<uint16_t>(1000 + i)});
  }
  const resourceElement keywords[] = {{"SELECT", 100}, {"FROM", 101}};

  ZuParser parser(productions.data(), static_cast<uint16_t>(productions.size()), keywords, 2);
  if (!parser.isReady()) return 0;
  parser.setParseLimits(100000, 10000);
  text.resize(strnlen(text.c_str(), text.size()));
  ZuReduction* tree = nullptr;
  if (parser.parse(reinterpret_cast<const unsigned char*>(text.c_str()), &tree, ZU_CP_ANSI) == 0) {
    if (tree != nullptr) zufuzz::checkTreeLinks(tree);
    delete tree;
  } else {
    zufuzz::check(tree == nullptr);
  }
  return 0;
}
