// Reading one logical line out of a text held in memory. Quoted stretches
// may hold line feeds; a 0 or Ctrl-Z byte ends the text.
#include "zu/bos/bos.h"

namespace {

constexpr unsigned char kCtrlZ = 26;

inline bool endsText(unsigned char c) { return c == 0 || c == kCtrlZ; }
inline bool isQuote(unsigned char c) { return c == '"' || c == '\''; }

// Which quoted stretches are open: the outer one's quote, and inside it the
// other quote character's stretch.
struct Quotes {
  unsigned char outer = 0;
  unsigned char inner = 0;

  void step(unsigned char c) {
    if (inner != 0) {
      if (c == inner) inner = 0;
    } else if (outer != 0) {
      if (c == outer) {
        outer = 0;
      } else if (isQuote(c)) {
        inner = c;
      }
    } else if (isQuote(c)) {
      outer = c;
    }
  }
  bool open() const { return outer != 0; }
};

}  // namespace

void bosgetbl(const char* text, uint16_t* position, char* line, uint16_t maximum,
              int16_t* length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  uint32_t at = *position;
  if (endsText(bytes[at])) {
    *length = -1;
    return;
  }
  uint32_t kept = 0;
  bool cut = false;
  if (bytes[at] == ';') {
    // A comment reads as ";" alone; the rest of its line is consumed.
    line[kept++] = ';';
    ++at;
    while (!endsText(bytes[at]) && bytes[at] != '\n') ++at;
    if (bytes[at] == '\n') ++at;
    if (kept > maximum) cut = true;
  } else {
    Quotes quotes;
    while (!endsText(bytes[at])) {
      unsigned char c = bytes[at];
      if (!quotes.open()) {
        if (c == '\n') {
          ++at;
          break;
        }
        if (c == '\r' && bytes[at + 1] == '\n') {
          at += 2;
          break;
        }
      }
      quotes.step(c);
      ++at;
      if (kept == maximum) {
        cut = true;
        break;
      }
      line[kept++] = static_cast<char>(c);
    }
  }
  if (cut) {
    // Too long: the first maximum bytes, and the position stays for the caller.
    line[maximum] = 0;
    *length = -2;
    return;
  }
  line[kept] = 0;
  *position = static_cast<uint16_t>(at);
  *length = static_cast<int16_t>(kept);
}
