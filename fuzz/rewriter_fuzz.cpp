// The in-place rewriter against a plain model: any sequence of skipping,
// keeping, appending (from outside, from the unread rest or from the output
// already written, so the gap has to grow under a source that points into
// the buffer) and quoting must leave the target holding exactly the model's
// output followed by the unread rest.
#include <cstdint>
#include <string>

#include "zu/core/replace_string.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > 4096) return 0;
  zufuzz::InputReader read{input, input + size};
  size_t initial = read.next();
  if (initial > static_cast<size_t>(read.end - read.at)) initial = static_cast<size_t>(read.end - read.at);
  std::string rest(reinterpret_cast<const char*>(read.at), initial);
  read.at += initial;
  std::string out;

  ZuString target;
  zufuzz::check(target.initialize(reinterpret_cast<const unsigned char*>(rest.data()),
                                  static_cast<uint32_t>(rest.size())) == 0);
  {
    ZuReplaceString rewriter(target);
    for (int steps = 0; read.more() && steps < 200; ++steps) {
      uint8_t op = read.next();
      uint32_t count = read.next() % 64;
      uint32_t from = read.next();
      switch (op % 6) {
        case 0:  // skip
          if (count > rest.size()) count = static_cast<uint32_t>(rest.size());
          rewriter.skip(count);
          rest.erase(0, count);
          break;
        case 1:  // keep
          if (count > rest.size()) count = static_cast<uint32_t>(rest.size());
          zufuzz::check(rewriter.keep(count) == 0);
          out += rest.substr(0, count);
          rest.erase(0, count);
          break;
        case 2: {  // append bytes from outside
          std::string text;
          while (text.size() < count && read.more()) text += static_cast<char>(read.next());
          zufuzz::check(rewriter.concat(reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<uint32_t>(text.size())) == 0);
          out += text;
          break;
        }
        case 3: {  // append a stretch of the unread rest
          if (rest.empty()) break;
          from %= rest.size();
          if (count > rest.size() - from) count = static_cast<uint32_t>(rest.size() - from);
          zufuzz::check(rewriter.concat(rewriter.data + from, count) == 0);
          out += rest.substr(from, count);
          break;
        }
        case 4: {  // append a stretch of the output written so far
          if (out.empty()) break;
          from %= out.size();
          if (count > out.size() - from) count = static_cast<uint32_t>(out.size() - from);
          zufuzz::check(rewriter.concat(target.data + from, count) == 0);
          out += out.substr(from, count);
          break;
        }
        case 5: {  // a quoted literal of a stretch of the unread rest
          if (rest.empty()) break;
          from %= rest.size();
          if (count > rest.size() - from) count = static_cast<uint32_t>(rest.size() - from);
          char quote = (op & 0x80) != 0 ? '"' : '\'';
          std::string literal = zufuzz::quotedModel(rest.substr(from, count), quote);
          zufuzz::check(rewriter.addQuotedBytes(rewriter.data + from, count, static_cast<unsigned char>(quote)) == 0);
          out += literal;
          break;
        }
      }
      zufuzz::check(rewriter.length == rest.size());
      zufuzz::check(rest.empty() || std::string(reinterpret_cast<const char*>(rewriter.data), rest.size()) == rest);
      zufuzz::check(rewriter.writePos == out.size());
    }
  }
  zufuzz::check(std::string(reinterpret_cast<const char*>(target.data), target.length) == out + rest);
  return 0;
}
