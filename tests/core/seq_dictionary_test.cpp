/*
 * Checks ZuSeqDictionary, which keeps associations in insertion order under view or number keys,
 * holding pointer or number data and reaching them by key or by index. The first test destroys no
 * datum, while the delete calls in the second destroy what they remove.
 */
#include "zu/core/seq_dictionary.h"

#include <gtest/gtest.h>

namespace {

class Datum : public ZuObject {
 public:
  explicit Datum(int* deaths) : destroyed(deaths) {}
  ~Datum() override { ++*destroyed; }
  int* destroyed;
};

TEST(SeqDictionaryTest, KeepsOrderAndFindsTheFirstOfTwins) {
  ZuSubString a("alpha"), b("beta"), again("alpha"), upper("BETA");
  int deaths = 0;
  Datum first(&deaths), second(&deaths), third(&deaths);
  ZuSeqDictionary dict;
  ASSERT_EQ(dict.addAssoc(&a, &first), 0);
  ASSERT_EQ(dict.addAssoc(&b, &second), 0);
  ASSERT_EQ(dict.addAssoc(&again, &third), 0);
  ASSERT_EQ(dict.addAssoc(7u, 70u), 0);
  EXPECT_EQ(dict.getCount(), 4u);
  // The duplicate "alpha" is stored, yet lookup returns the first one at index 0, and a miss
  // returns the count, 4.
  EXPECT_EQ(dict.getIndexForKey(again), 0u);
  EXPECT_EQ(dict.getPtrForKey(again), &first);
  EXPECT_EQ(dict.getSubKeyAtIndex(0), &a);
  EXPECT_EQ(dict.getSubKeyAtIndex(1), &b);
  EXPECT_EQ(dict.getSubKeyAtIndex(2), &again);
  // Index 3 holds a number key, so there is no view key there.
  EXPECT_EQ(dict.getSubKeyAtIndex(3), nullptr);
  EXPECT_EQ(dict.getIndexForKey(upper), 4u);
  dict.caseInsensitive = 1;
  // Once caseInsensitive is set, BETA finds beta at index 1.
  EXPECT_EQ(dict.getIndexForKey(&upper), 1u);
  EXPECT_EQ(dict.getIntForKey(7u), 70u);
  EXPECT_EQ(dict.getIntForKey(8u), 0u);
  EXPECT_EQ(dict.getIntKeyAtIndex(3), 7u);
  dict.changeData(7u, 71u);
  dict.changeData(upper, &third);
  dict.changeData(8u, 1u);  // absent: nothing happens
  EXPECT_EQ(dict.getIntDataAtIndex(3), 71u);
  EXPECT_EQ(dict.getPtrDataAtIndex(1), &third);
  EXPECT_EQ(dict.doesExist(8u), 0);
  EXPECT_EQ(deaths, 0);
}

TEST(SeqDictionaryTest, DeleteKeyAndDataReleasesWhatTheCallerHandedOver) {
  int deaths = 0;
  ZuSeqDictionaryW dict;
  ZuSubStringW probe(u"b");
  ASSERT_EQ(dict.addAssoc(new ZuSubStringW(u"a"), new Datum(&deaths)), 0);
  ASSERT_EQ(dict.addAssoc(new ZuSubStringW(u"b"), new Datum(&deaths)), 0);
  ASSERT_EQ(dict.addAssoc(3u, new Datum(&deaths)), 0);
  dict.deleteKeyAndDataAtIndex(0);
  EXPECT_EQ(deaths, 1);
  // Deleting index 0 moves b down to index 0.
  EXPECT_EQ(dict.getIndexForKey(probe), 0u);
  dict.deleteKeyAndData();
  EXPECT_EQ(deaths, 3);
  EXPECT_EQ(dict.getCount(), 0u);
}

}  // namespace
