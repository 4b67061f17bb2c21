// The lexer on arbitrary text: it always reaches the end or a token it
// cannot number; every text it hands out is one character for punctuation;
// a backup followed by a read gives the token again; and a position saved
// anywhere, restored twice, gives the same remaining tokens as reading on.
//
// Input: one byte of settings (keyword case, code page, scanner flags),
// then the text up to its first NUL.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zu/parse/lexer.h"
#include "fuzz_support.h"

namespace {

struct Step {
  int result;
  int16_t number;
  std::string text;
  bool operator==(const Step& other) const {
    return result == other.result && number == other.number && text == other.text;
  }
};

Step next(ZuLexer& lexer) {
  Step step{0, -1, {}};
  unsigned char* text = nullptr;
  step.result = lexer.nextToken(&step.number, &text);
  zufuzz::check(text != nullptr);
  step.text = reinterpret_cast<const char*>(text);
  return step;
}

bool finished(const Step& step) { return step.result != 0 || step.number == ZU_LEX_END; }

// The rest of the tokens; bounded, since each character gives at most a
// few tokens (a literal adds its quotes and, when empty, one word).
std::vector<Step> rest(ZuLexer& lexer, size_t limit) {
  std::vector<Step> out;
  for (size_t guard = 0; guard <= limit; ++guard) {
    out.push_back(next(lexer));
    if (finished(out.back())) return out;
  }
  zufuzz::check(false);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > 1024) return 0;
  uint8_t settings = input[0];
  std::string text(reinterpret_cast<const char*>(input + 1), size - 1);
  text = text.substr(0, text.find('\0'));
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
  size_t limit = 3 * text.size() + 4;

  static const char kList[] = "SELECT\0\x64\0from\0\x65\0x\0\x66\0";
  ZuKeywordList keywords(kList);
  keywords.setCaseSensitiveCompare(settings & 1);
  zuCPType cp = (settings & 2) ? ZU_CP_UTF8 : ZU_CP_ANSI;

  ZuLexer lexer(bytes, cp, &keywords);
  lexer.getScanner()->setFlag(static_cast<uint8_t>((settings >> 2) & 0x1F), 1);
  std::vector<Step> all = rest(lexer, limit);
  for (const Step& step : all) {
    if (step.result != 0) continue;
    if (step.number >= 8 && step.number <= 39) zufuzz::check(step.text.size() == 1);
  }

  // Backups: every token comes out again after one.
  ZuLexer backing(bytes, cp, &keywords);
  backing.getScanner()->setFlag(static_cast<uint8_t>((settings >> 2) & 0x1F), 1);
  for (const Step& expected : all) {
    Step got = next(backing);
    zufuzz::check(got == expected);
    if (finished(got)) break;
    zufuzz::check(backing.backup() == 0);
    zufuzz::check(next(backing) == expected);
  }

  // Positions: saved after k tokens (k from the settings and the length),
  // restored twice after reading on.
  for (size_t k : {size_t{0}, all.size() / 3, all.size() / 2, all.size() - 1}) {
    ZuLexer saving(bytes, cp, &keywords);
    saving.getScanner()->setFlag(static_cast<uint8_t>((settings >> 2) & 0x1F), 1);
    for (size_t i = 0; i < k; ++i) next(saving);
    ZuToken* token = nullptr;
    int16_t split = 0;
    ZuScanner* literal = nullptr;
    ZuToken literalToken;
    zufuzz::check(saving.getPosition(&token, &split, &literal, &literalToken) == 0);
    std::vector<Step> expected(all.begin() + static_cast<long>(k), all.end());
    zufuzz::check(rest(saving, limit) == expected);
    for (int again = 0; again < 2; ++again) {
      zufuzz::check(saving.setPosition(token, split, literal, &literalToken) == 0);
      zufuzz::check(rest(saving, limit) == expected);
    }
    delete token;
    delete literal;
  }
  return 0;
}
