// The byte and UTF-16 scanners on arbitrary text in a double-byte locale:
// every token lies inside the text, after the one before it and on
// character boundaries, with only white space between tokens; scanning
// always ends; a token read again from its offset is the same token; text
// of ASCII characters gives the same tokens in both scanners; delimited
// lists end and stay inside the text; a changed token edits the string
// exactly there.
//
// Input: one byte of settings (code page, flags, search type, brace mode),
// one delimiter byte, then the text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zu/core/array.h"
#include "zu/core/char_stepping.h"
#include "zu/core/sub_string.h"
#include "zu/core/zu_string.h"
#include "zu/parse/scanner.h"
#include "core/text_units.h"
#include "fuzz_support.h"

namespace {

struct Seen {
  int32_t type;
  uint32_t offset;
  uint32_t length;
  bool operator==(const Seen& other) const {
    return type == other.type && offset == other.offset && length == other.length;
  }
};

// White space as the scanner takes it: the locale's, when it is the code
// page's character.
bool isBlank(const unsigned char* text, uint32_t available, zuCPType cp) {
  uint32_t size = zuCharSize(text, available, cp);
  return zuWhiteSpaceSize(text, available) == size;
}

void configure(ZuScanner& s, uint8_t settings) {
  s.setFlag(static_cast<uint8_t>(settings & 0x1F), 1);
  s.setFlag(static_cast<uint8_t>(~settings & ZU_SCAN_DECIMALS), 0);
  if (settings & 0x80) s.setBrackets('[', ']');
  s.setBraceMode((settings & 0x40) ? 1 : 0);
}

void configure(ZuScannerW& s, uint8_t settings) {
  s.setFlag(static_cast<uint8_t>(settings & 0x1F), 1);
  s.setFlag(static_cast<uint8_t>(~settings & ZU_SCAN_DECIMALS), 0);
  if (settings & 0x80) s.setBrackets('[', ']');
  s.setBraceMode((settings & 0x40) ? 1 : 0);
}

template <class Scanner, class Token>
std::vector<Seen> scanAll(Scanner& scanner, SearchType search, uint32_t length) {
  std::vector<Seen> seen;
  Token token;
  uint32_t end = 0;
  for (uint32_t guard = 0; guard <= length + 1; ++guard) {
    int32_t type = scanner.getToken(token, search);
    zufuzz::check(type == token.type);
    zufuzz::check(token.offset >= end && token.offset <= length && token.length <= length - token.offset);
    zufuzz::check(token.data == nullptr || token.data == scanner.getText() + token.offset);
    if (type == ZU_TT_END) {
      zufuzz::check(token.length == 0 && token.offset == length);
      return seen;
    }
    zufuzz::check(token.length > 0);
    end = token.offset + token.length;
    zufuzz::check(scanner.getPosition() == end);
    // Read again from its offset, the token is the same.
    Token again;
    scanner.unGetToken(token);
    scanner.getToken(again, search);
    zufuzz::check(again.offset == token.offset && again.length == token.length && again.type == token.type);
    seen.push_back({type, token.offset, token.length});
  }
  zufuzz::check(false);  // more tokens than characters
  return seen;
}

template <class Scanner, class Token>
void delimitedItems(Scanner& scanner, uint16_t delimiter, uint32_t length) {
  Token token;
  for (uint32_t guard = 0; guard <= 2 * length + 2; ++guard) {
    int32_t type = scanner.getDelimitedToken(token, delimiter);
    zufuzz::check(token.offset <= length && token.length <= length - token.offset);
    if (type == ZU_TT_END) return;
    zufuzz::check(type == ZU_TT_NONE || type == ZU_TT_DELIMITED || type == ZU_TT_UNTERMINATED);
    Token next;
    scanner.getToken(next);
  }
  zufuzz::check(false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  static const bool gbk = zufuzz::useGbkLocale(ZU_FUZZ_LOCALE_DIR);
  (void)gbk;
  if (size < 2 || size > 4096) return 0;
  uint8_t settings = input[0];
  uint8_t delimiter = input[1];
  const unsigned char* text = input + 2;
  uint32_t length = static_cast<uint32_t>(size - 2);
  zuCPType cp = (settings & 0x20) ? ZU_CP_UTF8 : ZU_CP_ANSI;
  SearchType search = static_cast<SearchType>((settings >> 3) % 3);

  // Character starts, as the code page steps them.
  std::vector<bool> starts(length + 1, false);
  for (uint32_t pos = 0; pos < length; pos += zuCharSize(text + pos, length - pos, cp)) starts[pos] = true;
  starts[length] = true;

  ZuScanner bytes(text, length, cp);
  configure(bytes, settings);
  std::vector<Seen> seen = scanAll<ZuScanner, ZuToken>(bytes, search, length);
  uint32_t end = 0;
  for (const Seen& token : seen) {
    zufuzz::check(starts[token.offset] && starts[token.offset + token.length]);
    // Between tokens only white space, unless comments are skipped there.
    if (!(settings & ZU_SCAN_SKIP_COMMENTS)) {
      for (uint32_t pos = end; pos < token.offset; pos += zuCharSize(text + pos, token.offset - pos, cp)) {
        zufuzz::check(isBlank(text + pos, length - pos, cp));
      }
    }
    end = token.offset + token.length;
  }

  // The same text as UTF-16 units, two bytes each.
  std::vector<char16_t> units(length / 2 + 1, 0);
  std::memcpy(units.data(), text, length / 2 * 2);
  ZuScannerW wide(units.data(), length / 2);
  configure(wide, settings);
  scanAll<ZuScannerW, ZuTokenW>(wide, search, length / 2);

  // ASCII text: one unit per byte gives the same tokens.
  bool ascii = true;
  for (uint32_t i = 0; i < length; ++i) ascii = ascii && text[i] < 0x80;
  if (ascii) {
    std::vector<char16_t> widened(text, text + length);
    ZuScannerW same(widened.data(), length);
    configure(same, settings);
    ZuScanner narrow(text, length, cp);
    configure(narrow, settings);
    zufuzz::check((scanAll<ZuScannerW, ZuTokenW>(same, search, length)) ==
                  (scanAll<ZuScanner, ZuToken>(narrow, search, length)));
  }

  // Delimited items and lists end inside the text.
  ZuScanner items(text, length, cp);
  configure(items, settings);
  delimitedItems<ZuScanner, ZuToken>(items, delimiter, length);
  ZuScannerW itemsW(units.data(), length / 2);
  configure(itemsW, settings);
  delimitedItems<ZuScannerW, ZuTokenW>(itemsW, delimiter, length / 2);
  ZuArray list;
  ZuScanner lister(text, length, cp);
  configure(lister, settings);
  zufuzz::check(lister.parseList(&list, delimiter) == 0);
  for (uint32_t i = 0; i < list.getCount(); ++i) {
    auto* item = static_cast<ZuSubString*>(list.at(i));
    zufuzz::check(item->data >= text && item->data + item->length <= text + length);
  }

  // Editing: the first token replaced, the second prefixed.
  if (seen.size() >= 2) {
    ZuString source(cp);
    if (source.initialize(text, length, cp) != 0) return 0;
    ZuScanner editor(&source);
    configure(editor, settings);
    ZuToken first;
    ZuToken second;
    editor.getToken(first, search);
    editor.getToken(second, search);
    std::string model(reinterpret_cast<const char*>(text), length);
    ZuSubString replacement(reinterpret_cast<const unsigned char*>("<x>"), 3);
    zufuzz::check(editor.changeToken(&first, replacement) == 0);
    model = model.substr(0, first.offset) + "<x>" + model.substr(first.offset + first.length);
    zufuzz::check(second.offset + 3 - first.length == editor.getPosition() - second.length);
    ZuToken moved;
    editor.getToken(moved, 0u, 0u);
    moved.offset = second.offset + 3 - first.length;
    zufuzz::check(editor.insertToken(&moved, ZuSubString(reinterpret_cast<const unsigned char*>("@"), 1)) == 0);
    model = model.substr(0, moved.offset - 1) + '@' + model.substr(moved.offset - 1);
    zufuzz::check(std::string(reinterpret_cast<const char*>(source.data), source.length) == model);
  }
  return 0;
}
