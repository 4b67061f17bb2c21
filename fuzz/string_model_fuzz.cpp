// Owning strings against std::string: any sequence of appends, changes,
// replacements and quoting, with sources outside the string or inside its
// own buffer (which may move as it grows), must leave the same text, with
// room for the NUL and, where an operation promises one, the NUL itself.
// Runs the plain and the wiping string alike.
#include <cstdint>
#include <string>

#include "zu/core/zu_string.h"
#include "fuzz_support.h"

namespace {

std::string contentOf(const ZuString& s) {
  return s.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(s.data), s.length);
}

template <class String>
void run(const uint8_t* input, size_t size) {
  zufuzz::InputReader read{input, input + size};
  String s;
  std::string model = read.text(read.next() % 32);
  zufuzz::check(s.initialize(reinterpret_cast<const unsigned char*>(model.data()),
                             static_cast<uint32_t>(model.size())) == 0);
  // Quoting can double the text: the walk stops before it grows large.
  for (int steps = 0; read.more() && steps < 100 && model.size() < 16384; ++steps) {
    uint8_t op = read.next();
    uint32_t a = read.next();
    uint32_t b = read.next() % 48;
    bool inside = (op & 0x80) != 0 && !model.empty();
    bool nulPromised = false;
    // A source text: from the input, or a stretch of the string itself.
    auto source = [&](uint32_t count, std::string* text) -> const unsigned char* {
      if (inside) {
        uint32_t from = a % static_cast<uint32_t>(model.size());
        if (count > model.size() - from) count = static_cast<uint32_t>(model.size() - from);
        *text = model.substr(from, count);
        return s.data + from;
      }
      *text = read.text(count);
      return reinterpret_cast<const unsigned char*>(text->data());
    };
    switch (op % 7) {
      case 0: {
        std::string text;
        const unsigned char* from = source(b, &text);
        zufuzz::check(s.concat(from, static_cast<uint32_t>(text.size())) == 0);
        model += text;
        break;
      }
      case 1: {
        auto value = static_cast<int32_t>(a * 16777619u + b);
        zufuzz::check(s.concat(value) == 0);
        model += std::to_string(value);
        nulPromised = true;
        break;
      }
      case 2: {  // change a stretch
        uint32_t position = model.empty() ? 0 : a % static_cast<uint32_t>(model.size() + 1);
        uint32_t oldCount = b % 8;
        if (oldCount > model.size() - position) oldCount = static_cast<uint32_t>(model.size() - position);
        std::string text;
        const unsigned char* from = source(read.next() % 24, &text);
        if (text.empty()) from = nullptr;  // a null text with count 0 deletes
        zufuzz::check(s.changeBytes(position, oldCount, from, static_cast<uint32_t>(text.size())) == 0);
        model.replace(position, oldCount, text);
        nulPromised = true;
        break;
      }
      case 3: {  // replace a view of the string
        if (model.empty()) break;
        uint32_t position = a % static_cast<uint32_t>(model.size());
        uint32_t count = b % 8;
        if (count > model.size() - position) count = static_cast<uint32_t>(model.size() - position);
        ZuSubString view(s.data + position, count);
        std::string text;
        const unsigned char* from = source(read.next() % 24, &text);
        if (text.empty()) from = nullptr;
        zufuzz::check(s.replaceSubString(view, reinterpret_cast<const char*>(from),
                                         static_cast<uint32_t>(text.size())) == 0);
        model.replace(position, count, text);
        nulPromised = true;
        break;
      }
      case 4: {  // replace every occurrence of a short pattern
        std::string pattern = read.text(1 + b % 3);
        std::string text = read.text(a % 5);
        if (pattern.empty() || pattern.find('\0') != std::string::npos || text.find('\0') != std::string::npos) break;
        zufuzz::check(s.replaceSubString(pattern.c_str(), text.empty() ? nullptr : text.c_str()) == 0);
        std::string replaced;
        for (size_t at = 0; at < model.size();) {
          if (model.compare(at, pattern.size(), pattern) == 0) {
            replaced += text;
            at += pattern.size();
          } else {
            replaced += model[at++];
          }
        }
        model = replaced;
        break;
      }
      case 5: {  // quoting, of the whole or of a view of itself
        char quote = (a & 1) != 0 ? '"' : '\'';
        if ((a & 2) != 0 || model.empty()) {
          zufuzz::check(s.addQuotes(static_cast<unsigned char>(quote)) == 0);
          model = zufuzz::quotedModel(model, quote);
        } else {
          uint32_t position = b % static_cast<uint32_t>(model.size());
          uint32_t count = static_cast<uint32_t>(model.size()) - position;
          ZuSubString view(s.data + position, count);
          zufuzz::check(s.addQuotedBytes(view, static_cast<unsigned char>(quote)) == 0);
          model += zufuzz::quotedModel(model.substr(position), quote);
        }
        nulPromised = true;
        break;
      }
      case 6: {
        uint32_t count = b % 4;
        zufuzz::check(s.forceEol(count) == 0);
        size_t have = 0;
        while (have < model.size() && model[model.size() - 1 - have] == '\n') ++have;
        for (; have < count; ++have) model += '\n';
        break;
      }
    }
    zufuzz::check(contentOf(s) == model);
    zufuzz::check(s.data == nullptr || s.getCapacity() > s.length);
    if (nulPromised) zufuzz::check(s.data[s.length] == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 4096) return 0;
  run<ZuString>(input, size);
  run<ZuStringEx>(input, size);
  return 0;
}
