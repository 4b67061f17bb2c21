/*
 * Checks ZuSet, whose subclasses supply doHash and areEqual, then ZuDictionary and the ZuSubString
 * hash used for its view keys. NumberSet stores small numbers as the element pointers and hashes
 * each to itself, so hashForSlot can choose elements that share a start slot and the tests can see
 * exactly where probing puts them. The dictionary tests cover view and number keys, case folding,
 * replacement of an equal key and which data get destroyed. The last test compares random
 * operations against std::unordered_map.
 */
#include "zu/core/set.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "zu/core/dictionary.h"
#include "zu/core/char_stepping.h"
#include "zu/core/error_numbers.h"
#include "zu/core/sub_string.h"

#include "support/test_support.h"

namespace {

// Elements are small non-zero numbers in the pointer; the hash is the
// number, so tests can steer start slots.
class NumberSet : public ZuSet {
 public:
  // The element's own number is its hash, so element h starts probing at startIndex(h).
  uint32_t doHash(const void* e) const override { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e)); }
  // Pointer identity is equality of the numbers.
  int areEqual(const void* a, const void* b) const override { return a == b; }
};

// The tests use only non-zero numbers, because a miss is seen as a slot holding nullptr.
void* asElement(uint32_t n) { return reinterpret_cast<void*>(uintptr_t{n}); }

// The first hash after `from` whose start slot equals slot.
uint32_t hashForSlot(const ZuSet& set, uint32_t slot, uint32_t from) {
  // Searching upward from from + 1 returns a hash above from, so chained calls give distinct
  // elements that share a slot.
  uint32_t h = from + 1;
  while (set.startIndex(h) != slot) ++h;
  return h;
}

TEST(SetTest, StartIndexAndGrowthArithmetic) {
  NumberSet set;
  ASSERT_EQ(set.initialize(10), 0);
  // 10 elements get 14 slots, and each setCapacity case below fits n + n / 3 + 1, here 10 + 3 + 1.
  EXPECT_EQ(set.getSlotCount(), 14u);
  EXPECT_EQ(set.getCapacity(), 10u);
  // Hash 1 starts at the top slot, 13, and hash 0 starts at slot 0.
  EXPECT_EQ(set.startIndex(1), 13u);
  EXPECT_EQ(set.startIndex(0), 0u);
  for (uint32_t i = 1; i <= 10; ++i) ASSERT_EQ(set.add(asElement(i)), 0);
  EXPECT_EQ(set.getSlotCount(), 14u);
  // An eleventh element exceeds the capacity of 10, so the set regrows to 18 slots, the count
  // setCapacity(13) gives, and every earlier element stays findable.
  ASSERT_EQ(set.add(asElement(11)), 0);
  EXPECT_EQ(set.getSlotCount(), 18u);  // 13 elements' room
  EXPECT_EQ(set.getCount(), 11u);
  EXPECT_EQ(set.getPeakCount(), 11u);
  for (uint32_t i = 1; i <= 11; ++i) EXPECT_EQ(set.slotAt(set.findIndexOf(asElement(i))), asElement(i)) << i;
  EXPECT_EQ(set.slotAt(set.findIndexOf(asElement(12))), nullptr);

  // setCapacity and reset.
  struct Case { uint32_t n, slots; } cases[] = {{0, 1}, {3, 5}, {10, 14}, {13, 18}, {49151, 65535}};
  // For example 3 gives 3 + 1 + 1 = 5, and 49151 gives 49151 + 16383 + 1 = 65535.
  for (const Case& c : cases) EXPECT_EQ(set.setCapacity(c.n), c.slots) << c.n;
  set.reset();
  EXPECT_EQ(set.getSlotCount(), 0u);
  EXPECT_EQ(set.getCount(), 0u);
  EXPECT_EQ(set.getPeakCount(), 0u);
}

TEST(SetTest, CollidingElementsProbeDownwardAndWrap) {
  NumberSet set;
  ASSERT_EQ(set.initialize(10), 0);
  uint32_t atFive = hashForSlot(set, 5, 0);
  uint32_t alsoFive = hashForSlot(set, 5, atFive);
  uint32_t atZero = hashForSlot(set, 0, 0);
  uint32_t alsoZero = hashForSlot(set, 0, atZero);
  for (uint32_t h : {atFive, alsoFive, atZero, alsoZero}) ASSERT_EQ(set.add(asElement(h)), 0);
  // The twin of slot 5 lands one slot lower at 4, and the twin of slot 0 wraps to the top slot,
  // 13.
  EXPECT_EQ(set.findIndexOf(asElement(atFive)), 5u);
  EXPECT_EQ(set.findIndexOf(asElement(alsoFive)), 4u);
  EXPECT_EQ(set.findIndexOf(asElement(atZero)), 0u);
  EXPECT_EQ(set.findIndexOf(asElement(alsoZero)), 13u);
}

TEST(SetTest, EqualElementIsNotCountedTwice) {
  NumberSet set;
  ASSERT_EQ(set.initialize(4), 0);
  ASSERT_EQ(set.add(asElement(7)), 0);
  // A second add of an equal element succeeds and the count stays at 1.
  ASSERT_EQ(set.add(asElement(7)), 0);
  EXPECT_EQ(set.getCount(), 1u);
}

TEST(SetTest, GrowthBeyondTheSlotLimitIsRefusedBeforeStoring) {
  zutest::ErrorListScope errors;
  NumberSet set;
  ASSERT_EQ(set.initialize(49151), 0);
  ASSERT_EQ(set.getSlotCount(), 65535u);
  for (uint32_t i = 1; i <= 49151; ++i) ASSERT_EQ(set.add(asElement(i)), 0) << i;
  // A full set of 65535 slots cannot grow: add fails with ZU_ERR_OUT_OF_MEMORY before storing, and
  // the count, slot count and old elements stay as they were.
  EXPECT_EQ(set.add(asElement(49152)), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_OUT_OF_MEMORY);
  EXPECT_EQ(set.getCount(), 49151u);
  EXPECT_EQ(set.getSlotCount(), 65535u);
  EXPECT_EQ(set.slotAt(set.findIndexOf(asElement(49152))), nullptr);
  EXPECT_EQ(set.slotAt(set.findIndexOf(asElement(1))), asElement(1));
  // 60000 would need 60000 + 20000 + 1 slots, more than 65535.
  EXPECT_EQ(set.initialize(60000), 1);  // more slots than startIndex reaches
}

TEST(SubStringHashTest, SumsUpperCasedHead) {
  struct Case { const char* text; uint32_t hash; } cases[] = {
      {"", 0}, {"abc", 198}, {"ABC", 198}, {"abcdefg", 65 + 66 + 67 + 68 + 69}, {"abcdeXYZ", 65 + 66 + 67 + 68 + 69}};
  // The hash sums the first five bytes after upper-casing, so "abc" gives 65 + 66 + 67 = 198 and
  // bytes past the fifth add nothing.
  for (const Case& c : cases) EXPECT_EQ(ZuSubString(c.text).hash(), c.hash) << c.text;
  // In the wide form, unit i is shifted left by 3 * i, so 'A' + ('B' << 3) = 65 + 528 = 593.
  EXPECT_EQ(ZuSubStringW(u"ab").hash(), 593u);
  EXPECT_EQ(ZuSubStringW(u"AB").hash(), 593u);
  EXPECT_EQ(ZuSubStringW(u"abcdefXYZ").hash(), ZuSubStringW(u"ABCDEFxyz").hash());
}

// The hash is the sum of the head as strUpper leaves it, whatever the head
// holds: ASCII, characters beyond ASCII, and NULs, which end no folding
// (each stretch between them is upper-cased).
// Keys the case-insensitive dictionary finds equal must hash alike, also
// when a NUL sits in the head.
TEST(SubStringHashTest, KeysEqualIgnoringCaseHashAlikePastANul) {
  const std::string pairs[][2] = {{std::string("\0a\0", 3), std::string("\0A\0", 3)},
                                  {std::string("x\0yz", 4), std::string("X\0YZ", 4)}};
  for (const auto& pair : pairs) {
    ZuSubString a(reinterpret_cast<const unsigned char*>(pair[0].data()), static_cast<uint32_t>(pair[0].size()));
    ZuSubString b(reinterpret_cast<const unsigned char*>(pair[1].data()), static_cast<uint32_t>(pair[1].size()));
    ASSERT_EQ(a.compare(&b), 0);
    EXPECT_EQ(a.hash(), b.hash());
  }
}

TEST(SubStringHashTest, AgreesWithStrUpperOnEveryKindOfHead) {
  int status = zutest::inChild([] {
    // A locale the system lacks makes the lambda return 2, a nonzero status that fails the final
    // check.
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) return 2;
    const std::string heads[] = {std::string("ab\0cd", 5), std::string("\0abcd", 5), "\xc3\xa9t\xc3\xa9s",
                                 "z{|}~\x7f", "`az@AZ[", "x\xc3", "\xff\xfe" "ab"};
    for (const std::string& head : heads) {
      unsigned char upper[5] = {};
      uint32_t n = head.size() < 5 ? static_cast<uint32_t>(head.size()) : 5;
      std::memcpy(upper, head.data(), n);
      // Each NUL-free stretch is upper-cased separately, and the expected hash is then the plain
      // sum of the five-byte head.
      for (uint32_t start = 0; start < n;) {
        uint32_t end = start;
        while (end < n && upper[end] != 0) ++end;
        strUpper(upper + start, end - start);
        start = end + 1;
      }
      uint32_t sum = 0;
      for (uint32_t i = 0; i < n; ++i) sum += upper[i];
      ZuSubString view(reinterpret_cast<const unsigned char*>(head.data()), static_cast<uint32_t>(head.size()));
      CHILD_CHECK(view.hash() == sum);
    }
    const std::u16string wide[] = {u"\u00e9t\u00e9", std::u16string(u"a\0b", 3), u"\U0001F600ab", u"abc{}~"};
    for (const std::u16string& head : wide) {
      char16_t upper[6] = {};
      uint32_t n = head.size() < 6 ? static_cast<uint32_t>(head.size()) : 6;
      std::memcpy(upper, head.data(), n * sizeof(char16_t));
      strUpper(upper, n);
      uint32_t sum = 0;
      // The wide model takes six units, each upper-cased and shifted by 3 * i.
      for (uint32_t i = 0; i < n; ++i) sum += static_cast<uint32_t>(upper[i]) << (3 * i);
      CHILD_CHECK(ZuSubStringW(head.data(), static_cast<uint32_t>(head.size())).hash() == sum);
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// A datum that counts its destructions.
class Datum : public ZuObject {
 public:
  // A shared counter records each destruction, so tests see which data a dictionary destroyed.
  explicit Datum(int* deaths) : destroyed(deaths) {}
  ~Datum() override { ++*destroyed; }
  int* destroyed;
};

TEST(DictionaryTest, KeysOfEveryKindAndCase) {
  ZuSubString driver("driver");
  ZuSubString upper("DRIVER");
  ZuSubString absent("server");
  int deaths = 0;
  Datum* datum = new Datum(&deaths);

  ZuDictionary plain;
  ASSERT_EQ(plain.initialize(8), 0);
  ASSERT_EQ(plain.addAssoc(&driver, datum), 0);
  ASSERT_EQ(plain.addAssoc(5u, 50u), 0);
  EXPECT_EQ(plain.getPtrForKey(driver), datum);
  // Without case folding, DRIVER misses driver.
  EXPECT_EQ(plain.getPtrForKey(upper), nullptr);
  EXPECT_EQ(plain.getPtrForKey(absent), nullptr);
  EXPECT_EQ(plain.getIntForKey(5u), 50u);
  EXPECT_EQ(plain.getIntForKey(6u), 0u);
  // Key 0 finds nothing even though a view key is stored.
  EXPECT_EQ(plain.getIntForKey(0u), 0u);  // a view key is no number key
  EXPECT_EQ(plain.doesExist(5u), 1);

  ZuDictionary folded;
  folded.setCaseInsensitive(true);
  ASSERT_EQ(folded.initialize(8), 0);
  ASSERT_EQ(folded.addAssoc(&driver, datum), 0);
  EXPECT_EQ(folded.getPtrForKey(upper), datum);
  ASSERT_EQ(folded.addAssoc(9u, 1u), 0);
  // Folding does not touch number keys: the second add for 9 replaces the first, so the count
  // stays 2.
  ASSERT_EQ(folded.addAssoc(9u, 2u), 0);  // numbers still match without case
  EXPECT_EQ(folded.getCount(), 2u);
  EXPECT_EQ(folded.getIntForKey(9u), 2u);
  delete datum;

  ZuDictionaryW wide;
  ZuSubStringW key(u"Dsn");
  ZuSubStringW other(u"DSN");
  wide.setCaseInsensitive(true);
  ASSERT_EQ(wide.initialize(2), 0);
  ASSERT_EQ(wide.addAssoc(&key, nullptr), 0);
  EXPECT_EQ(wide.doesExist(other), 1);
}

TEST(DictionaryTest, EqualKeyReplacesWithoutLeakOrDoubleCount) {
  int deaths = 0;
  {
    ZuDictionary dict;
    dict.setOwnsKeysAndData(true);
    ASSERT_EQ(dict.initialize(4), 0);
    ASSERT_EQ(dict.addAssoc(1u, new Datum(&deaths)), 0);
    Datum* second = new Datum(&deaths);
    ASSERT_EQ(dict.addAssoc(1u, second), 0);
    // Re-adding the same pointer afterwards must not destroy it, and the next check confirms
    // deaths stays 1.
    EXPECT_EQ(deaths, 1);  // the displaced datum went with its association
    EXPECT_EQ(dict.getCount(), 1u);
    EXPECT_EQ(dict.getPtrForKey(1u), second);
    ASSERT_EQ(dict.addAssoc(1u, second), 0);  // same datum again survives
    EXPECT_EQ(deaths, 1);
    dict.deleteKeyAndData();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(dict.getCount(), 0u);
  }
  // Without ownership only the association goes; the caller keeps the datum.
  Datum kept(&deaths);
  ZuDictionary dict;
  ASSERT_EQ(dict.initialize(4), 0);
  ASSERT_EQ(dict.addAssoc(1u, &kept), 0);
  // kept is not destroyed on replacement; it is destroyed only when the test's scope ends.
  ASSERT_EQ(dict.addAssoc(1u, nullptr), 0);
  EXPECT_EQ(deaths, 2);
}

TEST(DictionaryTest, DeleteKeyAndDataDestroysOwnedKeys) {
  int deaths = 0;
  ZuDictionary dict;
  ASSERT_EQ(dict.initialize(2), 0);
  ASSERT_EQ(dict.addAssoc(new ZuSubString("k1"), new Datum(&deaths)), 0);
  ASSERT_EQ(dict.addAssoc(new ZuSubString("k2"), new Datum(&deaths)), 0);
  ASSERT_EQ(dict.addAssoc(new ZuSubString("k3"), nullptr), 0);  // grows
  // No ownership was set, yet deleteKeyAndData destroys both data, and k1 is gone afterwards.
  dict.deleteKeyAndData();
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(dict.doesExist(ZuSubString("k1")), 0);
}

// Random additions and lookups against std::unordered_map: number keys and
// string keys drawn from a small pool so that replacements happen often.
TEST(DictionaryTest, AgreesWithUnorderedMapOverRandomOperations) {
  std::mt19937 random(12345);
  std::vector<std::string> pool;
  for (int i = 0; i < 300; ++i) pool.push_back("key" + std::to_string(i * 7919 % 1000));
  std::vector<ZuSubString*> views;
  for (const std::string& s : pool) views.push_back(new ZuSubString(s.c_str()));

  ZuDictionary dict;
  ASSERT_EQ(dict.initialize(0), 0);
  std::unordered_map<uint32_t, uint32_t> numbers;
  std::unordered_map<std::string, ZuObject*> strings;
  std::vector<ZuObject*> data;
  for (int step = 0; step < 4000; ++step) {
    uint32_t pick = random() % 300;
    switch (random() % 4) {
      case 0: {
        uint32_t value = random();
        // Number keys are multiples of 11 below 3300, so a repeated pick replaces the value, just
        // as operator[] does in the model.
        ASSERT_EQ(dict.addAssoc(pick * 11u, value), 0);
        numbers[pick * 11u] = value;
        break;
      }
      case 1: {
        data.push_back(new ZuSubString());
        ASSERT_EQ(dict.addAssoc(views[pick], data.back()), 0);
        strings[pool[pick]] = data.back();
        break;
      }
      case 2: {
        auto it = numbers.find(pick * 11u);
        EXPECT_EQ(dict.getIntForKey(pick * 11u), it == numbers.end() ? 0u : it->second);
        break;
      }
      default: {
        ZuSubString probe(pool[pick].c_str());
        auto it = strings.find(pool[pick]);
        EXPECT_EQ(dict.getPtrForKey(probe), it == strings.end() ? nullptr : it->second);
      }
    }
    ASSERT_EQ(dict.getCount(), numbers.size() + strings.size());
    // After every step the count stays below the slot count, so at least one slot is empty.
    ASSERT_LT(dict.getCount(), dict.getSlotCount());
  }
  for (ZuObject* d : data) delete d;
  for (ZuSubString* v : views) delete v;
}

}  // namespace
