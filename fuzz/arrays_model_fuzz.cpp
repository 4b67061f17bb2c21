// The growable and the sorted array against std::vector: inserting,
// removing and deleting at any index with either growth rule, and sorted
// adds that keep equal keys in their order of arrival, binary finds, the
// last of a run, and dropping duplicates.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "zu/core/array.h"
#include "fuzz_support.h"

namespace {

// An element with a key to sort by and a serial that tells equal keys apart.
class Element : public ZuObject {
 public:
  // Counts itself into *alive on construction and out on destruction, so comparing alive with the
  // two models' sizes reveals any leaked or doubly deleted element.
  Element(int key, int serial, int* alive) : key(key), serial(serial), alive(alive) { ++*alive; }
  ~Element() override { --*alive; }
  // Compares keys only, so equal keys with different serials compare as 0; the serial is left to
  // record the order of arrival.
  int compare(const ZuObject* other) const override {
    int k = static_cast<const Element*>(other)->key;
    return key < k ? -1 : (key > k ? 1 : 0);
  }
  int key;
  int serial;
  int* alive;
};

// The model's entry: the key and serial expected of the element at the same index.
struct Item {
  int key;
  int serial;
  bool operator==(const Item& o) const { return key == o.key && serial == o.serial; }
};

// The count must match and so must every key and serial, index by index, so both the contents and
// their order are checked.
template <class Array>
bool matches(const Array& array, const std::vector<Item>& model) {
  if (array.count != model.size()) return false;
  for (uint32_t i = 0; i < array.count; ++i) {
    auto* e = static_cast<const Element*>(array.items[i]);
    if (e->key != model[i].key || e->serial != model[i].serial) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  // Empty input has no flag byte; 2048 caps a run at 1023 operations.
  if (size < 1 || size > 2048) return 0;
  int alive = 0;
  {
    ZuArray plain;
    plain.flags = ZuArray::OWNS_ELEMENTS;
    // Bits 0 and 1 of the first byte set the two arrays' growth increments independently, each to
    // 0 or 16.
    plain.growthIncrement = (input[0] & 1) != 0 ? 0 : 16;
    ZuSortedArray sorted;
    sorted.flags = ZuArray::OWNS_ELEMENTS;
    sorted.growthIncrement = (input[0] & 2) != 0 ? 0 : 16;
    std::vector<Item> plainModel;
    std::vector<Item> sortedModel;
    int serial = 0;
    // The remaining bytes are read as (op, arg) pairs; an odd byte left over at the end is
    // ignored.
    for (size_t at = 1; at + 1 < size; at += 2) {
      uint8_t op = input[at];
      uint8_t arg = input[at + 1];
      int key = arg % 16;  // few keys: many equal neighbours
      switch (op % 6) {
        case 0: {
          // arg % (count + 1) allows index == count, which appends; for example, count 3 and arg 7
          // give index 3.
          uint32_t index = arg % (plain.count + 1);
          zufuzz::check(plain.addAtIndex(new Element(key, ++serial, &alive), index) == 0);
          plainModel.insert(plainModel.begin() + index, Item{key, serial});
          break;
        }
        case 1:
          if (plain.count == 0) break;
          // With OWNS_ELEMENTS set, deletion frees the element, which the alive check after the
          // switch confirms.
          plain.deleteAtIndex(arg % plain.count);
          plainModel.erase(plainModel.begin() + arg % plainModel.size());
          break;
        case 2: {
          zufuzz::check(sorted.add(new Element(key, ++serial, &alive)) == 0);
          // upper_bound puts the new item after every equal key, the order of arrival the sorted
          // array must keep; for example, with keys 2, 5, 5 a new 5 goes to index 3.
          auto place = std::upper_bound(sortedModel.begin(), sortedModel.end(), key,
                                        [](int k, const Item& item) { return k < item.key; });
          sortedModel.insert(place, Item{key, serial});
          break;
        }
        case 3: {
          // A stack probe that counts into alive while it lives; it leaves scope at the end of
          // this case, before the alive check.
          Element probe(key, 0, &alive);
          uint32_t index = 0;
          bool present = std::any_of(sortedModel.begin(), sortedModel.end(), [&](const Item& i) { return i.key == key; });
          int found = sorted.findIndexOf(&probe, &index);
          zufuzz::check((found != 0) == present);
          if (found != 0) {
            zufuzz::check(index < sorted.count && static_cast<Element*>(sorted.items[index])->key == key);
            // Starting from the found index, the result must end the run: the same key there, and
            // either the end of the array or a different key just after it.
            uint32_t last = sorted.findIndexOfLastKey(&probe, index);
            zufuzz::check(last < sorted.count && sortedModel[last].key == key);
            zufuzz::check(last + 1 == sorted.count || sortedModel[last + 1].key != key);
          }
          break;
        }
        case 4:
          if (sorted.count == 0) break;
          sorted.deleteAtIndex(arg % sorted.count);
          sortedModel.erase(sortedModel.begin() + arg % sortedModel.size());
          break;
        case 5:
          if ((arg & 1) != 0) {
            sorted.deleteDuplicates();
            // std::unique with a key-only test keeps the first item of each run, which is the
            // earliest serial, and sorted must keep the same one.
            sortedModel.erase(std::unique(sortedModel.begin(), sortedModel.end(),
                                          [](const Item& a, const Item& b) { return a.key == b.key; }),
                              sortedModel.end());
          }
          break;
      }
      zufuzz::check(matches(plain, plainModel));
      zufuzz::check(matches(sorted, sortedModel));
      zufuzz::check(alive == static_cast<int>(plainModel.size() + sortedModel.size()));
    }
  }
  zufuzz::check(alive == 0);  // owned elements go with their arrays
  return 0;
}
