// The INI cache's index against the plain scan of the same text: for the
// sections and keys the text holds (in their own and in swapped case), for
// a few names it may not hold, and in each case mode, both must find the
// same section and the same entry, in the C and in a UTF-8 locale.
#include <clocale>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/ini_index.h"
#include "config/ini_support.h"
#include "fuzz_support.h"

namespace {

std::string swappedCase(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c + 32);
    }
  }
  return out;
}

bool collectKey(void* context, const ZuIniEntryAt& at, size_t keyLength) {
  auto* keys = static_cast<std::vector<std::string>*>(context);
  keys->emplace_back(at.line, keyLength);
  return keys->size() >= 16;
}

void checkText(const std::string& text) {
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  ZuIniIndex* index = ZuIniIndex::build(begin, static_cast<uint32_t>(text.size()));
  zufuzz::check(index != nullptr);

  std::vector<std::string> sections = {"", "a", "ODBC", "odbc data sources", "\xC3\xA9"};
  std::vector<std::string> keys = {"", "k", "Driver", "a b", "\xC3\x89"};
  const char* from = begin;
  const char* open = nullptr;
  const char* close = nullptr;
  // Each header found adds two names, its own and its case-swapped form, until 48 are held; `from`
  // moves one past the '[' just found so the next search cannot return the same header again.
  while (sections.size() < 48 && zuIniNextHeaderBytes(begin, from, end, &open, &close) == 0) {
    std::string name(open + 1, close);
    sections.push_back(name);
    sections.push_back(swappedCase(name));
    std::vector<std::string> found;
    // Keys are gathered from the entries that follow the header's line, at most 16 per section
    // through `collectKey`.
    zuIniEachEntry(zuIniLineEnd(open, end), end, &collectKey, &found);
    for (const std::string& key : found) {
      // The limit is checked before each pair is pushed, so the list can end at 65, e.g. 63 plus
      // two.
      if (keys.size() >= 64) break;
      keys.push_back(key);
      keys.push_back(swappedCase(key));
    }
    from = open + 1;
  }

  for (const std::string& name : sections) {
    std::string bracketed = "[" + name + "]";
    // A name holding a NUL would be cut short by `c_str`, so the two lookups would not see the
    // same name; such names are skipped.
    if (std::strlen(bracketed.c_str()) != bracketed.size()) continue;
    ZuIniHeaderAt plain{};
    int plainResult = zuIniPlainSection(begin, end, bracketed.c_str(), &plain);
    size_t nameLength = 0;
    ZuIniHeaderAt indexed{};
    uint32_t number = 0;
    // When `zuIniUnbracket` rejects the bracketed form, the indexed side counts as result 1, and
    // the plain scan must then fail the same way.
    int indexedResult = zuIniUnbracket(bracketed.c_str(), &nameLength)
                            ? index->findSection(bracketed.c_str() + 1, nameLength, &number, &indexed)
                            : 1;
    zufuzz::check(plainResult == indexedResult);
    // Entries are compared only in a section both sides found, and `number` from `findSection`
    // names that section to `findEntry`.
    if (plainResult != 0) continue;
    zufuzz::check(plain.open == indexed.open && plain.close == indexed.close &&
                  plain.extentEnd == indexed.extentEnd);
    for (const std::string& key : keys) {
      if (std::strlen(key.c_str()) != key.size()) continue;
      // Every key is tried in each of the three case modes, 0, 1 and 2.
      for (unsigned int caseFlag : {0u, 1u, 2u}) {
        ZuIniEntryAt plainEntry{};
        ZuIniEntryAt indexedEntry{};
        int a = zuIniPlainEntry(plain.open, end, key.c_str(), caseFlag, &plainEntry);
        int b = index->findEntry(number, key.c_str(), caseFlag, &indexedEntry);
        zufuzz::check(a == b);
        if (a == 0) {
          zufuzz::check(plainEntry.line == indexedEntry.line && plainEntry.value == indexedEntry.value &&
                        plainEntry.valueEnd == indexedEntry.valueEnd);
        }
      }
    }
  }
  // The index from `ZuIniIndex::build` is owned here and freed once every check is done.
  delete index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 8192) return 0;
  // The cache's text ends at the first NUL.
  std::string text(reinterpret_cast<const char*>(input), size);
  text.resize(std::strlen(text.c_str()));
  for (const char* locale : {"C", "C.UTF-8"}) {
    // A locale the system lacks, or one the index does not serve, is skipped.
    if (std::setlocale(LC_ALL, locale) == nullptr || !ZuIniIndex::serves()) continue;
    checkText(text);
  }
  // The C locale is restored so the next input starts from the same state.
  std::setlocale(LC_ALL, "C");
  return 0;
}
