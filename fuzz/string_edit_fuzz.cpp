// Statement reformatting and quoting on arbitrary text. Besides staying in
// bounds, the operations must keep their promises: quoting round-trips,
// splitting into lines loses only line breaks, line breaking keeps the
// length, joining never grows the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zu/core/array.h"
#include "zu/core/sub_string.h"
#include "zu/core/zu_string.h"
#include "fuzz_support.h"

namespace {

std::string bytesOf(const ZuString& s) {
  return s.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(s.data), s.length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const unsigned char op = input[0];
  const unsigned char quote = input[1];
  const auto* text = reinterpret_cast<const unsigned char*>(input + 2);
  const auto length = static_cast<uint32_t>(size - 2);
  const std::string original(reinterpret_cast<const char*>(text), length);

  ZuString s;
  zufuzz::check(s.initialize(text, length) == 0);

  // Quoting and unquoting give the text back (bytes in the "C" locale).
  if (quote != 0) {
    ZuStringEx q;
    zufuzz::check(q.initialize(text, length) == 0);
    zufuzz::check(q.addQuotes(quote) == 0);
    zufuzz::check(q.removeQuotes() == 0);
    zufuzz::check(bytesOf(q) == original.substr(0, original.find('\0')));
  }

  switch (op % 7) {
    case 0:
      zufuzz::check(s.removeComments() == 0);
      zufuzz::check(s.length <= length);
      break;
    case 1: {
      zufuzz::check(s.removeLineFeeds(quote, '"', 0) == 0);
      zufuzz::check(s.length <= length);
      if (quote == 0) zufuzz::check(bytesOf(s).find_first_of("\r\n") == std::string::npos);
      break;
    }
    case 2:
      zufuzz::check(s.insertLineBreaks(op % 40, quote, 0, 0) == 0);
      zufuzz::check(s.length == length);
      break;
    case 3: {
      ZuArray lines;
      ZuSubString view(text, length);
      zufuzz::check(view.getLines(lines) == 0);
      std::string joined;
      for (uint32_t i = 0; i < lines.count; ++i) {
        auto* line = static_cast<ZuString*>(lines.items[i]);
        zufuzz::check(line->length != 0);
        joined += bytesOf(*line);
        delete line;
      }
      std::string expected;
      for (char c : original) {
        if (c != '\n') expected += c;
      }
      zufuzz::check(joined == expected);
      break;
    }
    case 4: {
      ZuString out;
      ZuSubString view(text, length);
      zufuzz::check(view.copySpecialStr(out, quote) == 0);
      zufuzz::check(out.length <= length);
      zufuzz::check(view.removeEnclosingBracesStr(out) == 0);
      break;
    }
    case 5: {
      // The first quote-delimited part of the text is the pattern.
      std::string pattern = original.substr(0, original.find(static_cast<char>(quote)) % 8);
      pattern = pattern.substr(0, pattern.find('\0'));
      zufuzz::check(s.replaceSubString(pattern.c_str(), "<>") == 0);
      break;
    }
    case 6:
      zufuzz::check(s.forceEol(op % 5) == 0);
      zufuzz::check(s.length >= length);
      break;
  }
  return 0;
}
