// The hashed dictionaries against std::unordered_map over any sequence of
// adds and finds: number keys, byte-view keys matched exactly or without
// case, and UTF-16 keys. Equal keys replace, never count twice, and every
// key added is found with its latest datum.
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zu/core/dictionary.h"
#include "fuzz_support.h"

namespace {

// A datum that says which add made it.
class Marker : public ZuObject {
 public:
  explicit Marker(uint32_t n) : number(n) {}
  uint32_t number;
};

std::string folded(std::string key) {
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

bool ascii(const std::string& key) {
  for (char c : key) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size < 1 || size > 4096) return 0;
  bool ci = (input[0] & 1) != 0;
  ZuDictionary numbers;
  ZuDictionary names;
  ZuDictionaryW wideNames;
  names.setCaseInsensitive(ci);
  wideNames.setCaseInsensitive(ci);
  std::unordered_map<uint32_t, uint32_t> numberModel;
  std::unordered_map<std::string, uint32_t> nameModel;
  // Views and data live as long as the dictionaries, which store pointers.
  std::vector<std::unique_ptr<std::string>> keyTexts;
  std::vector<std::unique_ptr<std::u16string>> wideTexts;
  std::vector<std::unique_ptr<ZuSubString>> views;
  std::vector<std::unique_ptr<ZuSubStringW>> wideViews;
  std::vector<std::unique_ptr<Marker>> markers;

  uint32_t serial = 0;
  for (size_t at = 1; at + 1 < size;) {
    uint8_t op = input[at++];
    uint32_t length = 1 + input[at++] % 6;  // short keys: heads collide often
    std::string key;
    while (key.size() < length && at < size) key += static_cast<char>(input[at++]);
    if ((op & 1) == 0) {  // add
      ++serial;
      uint32_t number = static_cast<uint32_t>(key[0]) * 7 % 97;
      zufuzz::check(numbers.addAssoc(number, serial) == 0);
      numberModel[number] = serial;

      keyTexts.push_back(std::make_unique<std::string>(key));
      views.push_back(std::make_unique<ZuSubString>(reinterpret_cast<const unsigned char*>(keyTexts.back()->data()),
                                                     static_cast<uint32_t>(key.size())));
      markers.push_back(std::make_unique<Marker>(serial));
      zufuzz::check(names.addAssoc(views.back().get(), markers.back().get()) == 0);
      wideTexts.push_back(std::make_unique<std::u16string>(key.begin(), key.end()));
      wideViews.push_back(std::make_unique<ZuSubStringW>(wideTexts.back()->data(), static_cast<uint32_t>(key.size())));
      zufuzz::check(wideNames.addAssoc(wideViews.back().get(), markers.back().get()) == 0);
      nameModel[ci ? folded(key) : key] = serial;
    }
    // Find what was just named, added or not.
    uint32_t number = static_cast<uint32_t>(key.empty() ? 0 : key[0]) * 7 % 97;
    auto n = numberModel.find(number);
    zufuzz::check(numbers.getIntForKey(number) == (n == numberModel.end() ? 0 : n->second));
    ZuSubString view(reinterpret_cast<const unsigned char*>(key.data()), static_cast<uint32_t>(key.size()));
    std::u16string wide(key.begin(), key.end());
    ZuSubStringW wideView(wide.data(), static_cast<uint32_t>(wide.size()));
    auto m = nameModel.find(ci ? folded(key) : key);
    auto* found = static_cast<Marker*>(names.getPtrForKey(view));
    auto* wideFound = static_cast<Marker*>(wideNames.getPtrForKey(wideView));
    if (m == nameModel.end()) {
      zufuzz::check(found == nullptr);
      if (ascii(key)) zufuzz::check(wideFound == nullptr);
    } else {
      zufuzz::check(found != nullptr && found->number == m->second);
      // UTF-16 keys fold by Unicode, beyond ASCII too; the model folds ASCII.
      if (ascii(key)) zufuzz::check(wideFound != nullptr && wideFound->number == m->second);
    }
  }
  zufuzz::check(numbers.getCount() == numberModel.size());
  zufuzz::check(names.getCount() == nameModel.size());
  // The dictionaries own only their associations: the views and markers go
  // with the vectors.
  return 0;
}
