/*
 * Tests an ordered tree of fixed-size entries whose nodes live in pages of a ZuTmpFile, which
 * tests reach through storage() to read or plant raw node bytes. Random add, delete, lookup and
 * change sequences are checked against std::map or std::multimap models by walking the tree
 * forwards and backwards. Table tests pin the entry and node size arithmetic, the byte layout of a
 * node, how the root splits, and the three split orders at the smallest node. The remaining tests
 * cover duplicate keys, search past deleted entries, the iterator depth limit, key changes, trees
 * without deletion markers, and iterator walks that start from search positions.
 */
#include "zu/stream/tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "zu/core/error_numbers.h"
#include "support/test_support.h"

namespace {

// Per the size table below, an entry takes 4 child bytes, then the key, the data and the marker,
// rounded up to 4 (4+4+100+1 = 109 becomes 112). A node then needs 8 + 18*112 + 4 = 2028 bytes for
// 19 children.
constexpr uint16_t kWide = 100;  // data bytes that leave 19 children per node

struct Wide {
  unsigned char bytes[kWide];
};

// The first 4 bytes carry the value so valueOf can recover it, and the rest is a pattern from it.
// Distinct serials therefore give distinct data, which deleting one duplicate by its data relies
// on.
Wide wide(uint32_t value) {
  Wide w;
  for (uint32_t i = 0; i < kWide; ++i) w.bytes[i] = static_cast<unsigned char>(value * 31 + i);
  memcpy(w.bytes, &value, 4);
  return w;
}

uint32_t valueOf(const Wide& w) {
  uint32_t v;
  memcpy(&v, w.bytes, 4);
  return v;
}

using Model = std::multimap<uint32_t, uint32_t>;

// Walks the tree both ways and compares with the model entry by entry.
void expectSame(ZuTree& tree, const Model& model) {
  // A count mismatch would make the entry-by-entry walk below misreport, so it is checked first.
  ASSERT_EQ(model.size(), tree.getCount());
  ZuTreeIterator it;
  it.initialize(&tree);
  uint32_t key = 0;
  uint32_t found = 0;
  Wide data;
  // getFirst and getNext leave found at 1 while an entry was returned, and getNext sets it to 0
  // after the last one.
  ASSERT_EQ(0, tree.getFirst(&key, &data, &found, &it));
  for (const auto& entry : model) {
    ASSERT_EQ(1u, found);
    ASSERT_EQ(entry.first, key);
    ASSERT_EQ(0, memcmp(wide(entry.second).bytes, data.bytes, kWide));
    ASSERT_EQ(0, tree.getNext(&key, &data, &found, &it));
  }
  EXPECT_EQ(0u, found);
  // The backward walk compares only the value in the first 4 bytes, since the forward walk already
  // checked whole data.
  ASSERT_EQ(0, tree.getLast(&key, &data, &found, &it));
  for (auto entry = model.rbegin(); entry != model.rend(); ++entry) {
    ASSERT_EQ(1u, found);
    ASSERT_EQ(entry->first, key);
    ASSERT_EQ(entry->second, valueOf(data));
    ASSERT_EQ(0, tree.getPrevious(&key, &data, &found, &it));
  }
  EXPECT_EQ(0u, found);
}

// Random adds, deletions, key and data changes against a std::multimap,
// in a tree whose storage has the smallest cache so that pages are
// evicted and read back all the time.
void runModel(int duplicates, uint32_t seed) {
  zutest::ErrorListScope errors;
  ZuTree tree(4, kWide, treeZUSIZE_TCompare, 1, duplicates, 1, 4096);
  // 19 follows from the 112-byte entry worked out beside kWide.
  ASSERT_EQ(19, tree.getMaxChildren());
  Model model;
  std::mt19937 random(seed);
  uint32_t serial = 0;
  for (int step = 0; step < 10000; ++step) {
    uint32_t key = random() % 1500;
    // A starting value of 7 is neither 0 nor 1, so a call that left found unset would fail the
    // checks.
    uint32_t found = 7;
    int op = static_cast<int>(random() % 10);
    if (op < 5) {
      Wide data = wide(++serial);
      ASSERT_EQ(0, tree.add(&key, &data, &found));
      if (duplicates || model.find(key) == model.end()) {
        EXPECT_EQ(0u, found);
        model.emplace(key, serial);
      } else {
        EXPECT_EQ(1u, found);
      }
    } else if (op < 8) {
      // With duplicates delete by data: the run's last entry, or data that
      // no entry holds.
      auto range = model.equal_range(key);
      // Serials only grow, so serial + 1 is data no entry holds. Op 7 always asks for it.
      uint32_t wanted = range.first == range.second ? serial + 1 : std::prev(range.second)->second;
      if (op == 7) wanted = serial + 1;
      Wide data = wide(wanted);
      ASSERT_EQ(0, tree.deleteKeyAndData(&key, &data, &found));
      auto hit = range.first;
      while (hit != range.second && (duplicates && hit->second != wanted)) ++hit;
      if (hit == range.second || (op == 7 && duplicates)) {
        EXPECT_EQ(0u, found) << key;
      } else {
        EXPECT_EQ(1u, found) << key;
        model.erase(hit);
      }
    } else if (op == 8) {
      Wide data;
      ASSERT_EQ(0, tree.getData(&key, &data, &found, nullptr));
      auto hit = model.find(key);
      ASSERT_EQ(hit != model.end() ? 1u : 0u, found) << key;
      if (found) {
        EXPECT_EQ(hit->second, valueOf(data));
      }
    } else if (!duplicates) {
      uint32_t to = random() % 1500;
      auto from = model.find(key);
      // changeKey is refused only when the old key exists, the new key differs and is already
      // present. An absent old key or an unchanged key returns 0.
      bool taken = from != model.end() && to != key && model.count(to) != 0;
      int result = tree.changeKey(&key, &to);
      if (taken) {
        EXPECT_EQ(1, result);
        EXPECT_EQ(ZU_ERR_TREE_KEY_EXISTS, errors.lastNumber());
      } else {
        ASSERT_EQ(0, result);
        if (from != model.end()) {
          uint32_t value = from->second;
          model.erase(from);
          model.emplace(to, value);
        }
      }
    } else {
      Wide data = wide(++serial);
      ASSERT_EQ(0, tree.changeData(&key, &data));
      auto hit = model.find(key);
      if (hit != model.end()) hit->second = serial;
    }
    // The full walk runs at steps 0, 2500, 5000 and 7500, plus once after the loop.
    if (step % 2500 == 0) expectSame(tree, model);
  }
  expectSame(tree, model);
  // A depth above 2 and a backing file show the tree outgrew one node and its pages were written
  // out through evictions.
  EXPECT_GT(tree.getMaxDepth(), 2);
  EXPECT_TRUE(tree.storage().hasBackingFile());
}

TEST(ZuTree, MatchesMapUnderRandomOperations) { runModel(0, 11); }
TEST(ZuTree, MatchesMultimapUnderRandomOperations) { runModel(1, 12); }

TEST(ZuTree, SizesFollowEntryLength) {
  struct Case {
    uint16_t key, data;
    int markers;
    uint16_t entry, children, node;
  };
  // Node size is an 8-byte header, children−1 entries and a 4-byte last child: 8+48*16+4 = 780,
  // 8+19*104+4 = 1988, 8+2*1016+4 = 2044. An entry of 1020 bytes would need 2052 for three
  // children, and those cases are unusable.
  const Case cases[] = {{4, 4, 1, 16, 49, 780}, {100, 0, 0, 104, 20, 1988}, {4, 1010, 0, 1020, 2, 0},
                        {4, 1009, 1, 1020, 2, 0}, {4, 1008, 1, 1020, 2, 0}, {4, 1006, 1, 1016, 3, 2044},
                        {4, 1010, 0, 1020, 2, 0}};
  for (const Case& c : cases) {
    ZuTree tree(c.key, c.data, nullptr, c.markers, 0, 1);
    EXPECT_EQ(c.entry, tree.getEntrySize()) << c.key << " " << c.data;
    // Every case listed with node 0 must report unusable.
    EXPECT_EQ(c.node != 0, tree.isUsable());
    if (tree.isUsable()) {
      EXPECT_EQ(c.children, tree.getMaxChildren());
      EXPECT_EQ(c.node, tree.getNodeSize());
    }
  }
}

TEST(ZuTree, OversizedEntriesAreRefused) {
  zutest::ErrorListScope errors;
  ZuTree tree(4, 1011, nullptr, 0, 0, 1);  // entry of 1,020 bytes
  std::vector<unsigned char> data(1011, 1);
  uint32_t key = 1;
  uint32_t found = 9;
  for (int i = 0; i < 2; ++i) {
    // Each add is refused the same way, so the tree never gets a root or a count.
    EXPECT_EQ(1, tree.add(&key, data.data(), &found));
    EXPECT_EQ(ZU_ERR_TREE_UNUSABLE, errors.lastNumber());
  }
  EXPECT_EQ(0u, tree.getCount());
  EXPECT_EQ(0u, tree.getRoot());
  // The largest entry that still allows three children works.
  ZuTree fits(4, 1006, nullptr, 1, 0, 1);
  std::vector<unsigned char> small(1006, 2);
  for (uint32_t k = 0; k < 20; ++k) ASSERT_EQ(0, fits.add(&k, small.data(), &found));
  EXPECT_EQ(20u, fits.getCount());
  EXPECT_GE(fits.getMaxDepth(), 3);
}

// The node layout: header, then (child, key, data, marker, padding)
// entries of 16 bytes, the last child slot at the end, reserved word kept.
TEST(ZuTree, NodeLayoutIsByteExact) {
  ZuTree tree(4, 4, treeZUSIZE_TCompare, 1, 0, 1);
  uint32_t found = 0;
  for (uint32_t k : {30u, 10u, 20u}) {
    uint32_t d = k + 0x01020300;
    ASSERT_EQ(0, tree.add(&k, &d, &found));
  }
  uint32_t root = tree.getRoot();
  ASSERT_NE(0u, root);
  // The reserved word belongs to derived trees: it must survive changes.
  uint16_t mark = 0xBEEF;
  // Offset 2 is the reserved word, right after the 2-byte children count.
  ASSERT_EQ(0, tree.storage().tmpWrite(root + 2, &mark, 2));
  uint32_t k = 20;
  // Deleting the middle key of a three-key leaf shifts 30 down. The expected image below shows
  // children 3, the node's own address at 4, entries at 12 and 28, and every other byte zero,
  // deleted slot included.
  ASSERT_EQ(0, tree.deleteKeyAndData(&k, nullptr, &found));
  ASSERT_EQ(1u, found);
  unsigned char node[780];
  ASSERT_EQ(0, tree.storage().tmpRead(root, node, sizeof node));
  unsigned char expected[780] = {};
  uint16_t children = 3;
  memcpy(expected, &children, 2);
  memcpy(expected + 2, &mark, 2);
  memcpy(expected + 4, &root, 4);
  const uint32_t keys[] = {10, 30};
  for (int i = 0; i < 2; ++i) {
    uint32_t d = keys[i] + 0x01020300;
    memcpy(expected + 12 + i * 16, &keys[i], 4);
    memcpy(expected + 16 + i * 16, &d, 4);
  }
  EXPECT_EQ(0, memcmp(expected, node, sizeof node));
  // A lone key of a leaf is only marked: marker byte at 12 + 4 + 4.
  ZuTree single(4, 4, nullptr, 1, 0, 1);
  uint32_t d = 5;
  ASSERT_EQ(0, single.add(&k, &d, &found));
  ASSERT_EQ(0, single.deleteKeyAndData(&k, nullptr, &found));
  ASSERT_EQ(0, single.storage().tmpRead(single.getRoot(), node, 32));
  // The count stays at 2 (one key) and only the marker byte changes. The tree still counts zero
  // entries and iterates none.
  EXPECT_EQ(2, node[0]);
  EXPECT_EQ(1, node[20]);
  EXPECT_EQ(0u, single.getCount());
  ASSERT_EQ(0, single.getFirst(nullptr, nullptr, &found, nullptr));
  EXPECT_EQ(0u, found);
  // Re-adding the key clears the marker instead of taking a new slot.
  ASSERT_EQ(0, single.add(&k, &d, &found));  // the slot is reused
  ASSERT_EQ(0, single.storage().tmpRead(single.getRoot(), node, 32));
  EXPECT_EQ(2, node[0]);
  EXPECT_EQ(0, node[20]);
}

TEST(ZuTree, FortyNinthKeySplitsRoot) {
  ZuTree tree(4, 4, treeZUSIZE_TCompare, 1, 0, 1);
  uint32_t found = 0;
  // Keys 1 to 48 fill the 49-child root exactly.
  for (uint32_t k = 1; k <= 48; ++k) ASSERT_EQ(0, tree.add(&k, &k, &found));
  uint32_t first = tree.getRoot();
  uint32_t k = 49;
  ASSERT_EQ(0, tree.add(&k, &k, &found));
  // The old root node becomes the left child. The new root holds separator 25 with children at 8
  // and 24 (8 + 16), so each half keeps 24 keys and 25 children.
  ASSERT_NE(first, tree.getRoot());
  unsigned char root[780];
  ASSERT_EQ(0, tree.storage().tmpRead(tree.getRoot(), root, sizeof root));
  uint16_t children;
  uint32_t left, key, right;
  memcpy(&children, root, 2);
  memcpy(&left, root + 8, 4);
  memcpy(&key, root + 12, 4);
  memcpy(&right, root + 24, 4);
  EXPECT_EQ(2, children);
  EXPECT_EQ(first, left);
  EXPECT_EQ(25u, key);
  unsigned char half[780];
  ASSERT_EQ(0, tree.storage().tmpRead(left, half, sizeof half));
  memcpy(&children, half, 2);
  EXPECT_EQ(25, children);
  ASSERT_EQ(0, tree.storage().tmpRead(right, half, sizeof half));
  memcpy(&children, half, 2);
  EXPECT_EQ(25, children);
}

// Each of the three split cases at the smallest node (three children).
TEST(ZuTree, SplitCasesKeepOrder) {
  // The orders are ascending, descending, swapped pairs and mixed. With two keys per node, seven
  // keys pass through every split case, and data[0] checks that data moves with its key.
  const std::vector<std::vector<uint32_t>> orders = {{1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1},
                                                     {1, 3, 2, 5, 4, 7, 6}, {4, 1, 7, 2, 6, 3, 5}};
  for (const auto& order : orders) {
    ZuTree tree(4, 1006, treeZUSIZE_TCompare, 1, 0, 1);
    std::vector<unsigned char> data(1006);
    uint32_t found = 0;
    for (uint32_t k : order) {
      data[0] = static_cast<unsigned char>(k);
      ASSERT_EQ(0, tree.add(&k, data.data(), &found));
    }
    uint32_t key = 0;
    uint32_t expect = 1;
    ASSERT_EQ(0, tree.getFirst(&key, data.data(), &found, nullptr));
    while (found) {
      EXPECT_EQ(expect, key);
      EXPECT_EQ(expect, data[0]);
      ++expect;
      ASSERT_EQ(0, tree.getNext(&key, data.data(), &found, nullptr));
    }
    EXPECT_EQ(8u, expect);
  }
}

TEST(ZuTree, DuplicatesAndExistingKeys) {
  ZuTree plain(4, 4, treeZUSIZE_TCompare, 1, 0, 1);
  ZuTree dups(4, 4, treeZUSIZE_TCompare, 1, 1, 1);
  uint32_t k = 8;
  uint32_t found = 0;
  uint32_t a = 1, b = 2, got = 0;
  ASSERT_EQ(0, plain.add(&k, &a, &found));
  // Without duplicates a second add reports found 1 and keeps the first data. With duplicates both
  // are kept, and getData returns the one added first.
  ASSERT_EQ(0, plain.add(&k, &b, &found));
  EXPECT_EQ(1u, found);
  ASSERT_EQ(0, plain.getData(&k, &got, &found, nullptr));
  EXPECT_EQ(1u, got);
  EXPECT_EQ(1u, plain.getCount());
  ASSERT_EQ(0, dups.add(&k, &a, &found));
  ASSERT_EQ(0, dups.add(&k, &b, &found));
  EXPECT_EQ(0u, found);
  EXPECT_EQ(2u, dups.getCount());
  ASSERT_EQ(0, dups.getData(&k, &got, &found, nullptr));
  EXPECT_EQ(1u, got);
}

// Equal keys spread over many nodes, all but the last deleted: the search
// passes the deleted ones and still finds it.
TEST(ZuTree, SearchPassesDeletedDuplicates) {
  ZuTree tree(4, 4, treeZUSIZE_TCompare, 1, 1, 1, 4096);
  uint32_t found = 0;
  for (uint32_t i = 0; i < 300; ++i) {
    // Key 1 gets data 0–99, key 5 gets 100–249, and key 9 gets 250–299. Deleting 100–248 leaves
    // 249 as the only live 5 and a count of 300 − 149 = 151.
    uint32_t k = i < 100 ? 1 : (i < 250 ? 5 : 9);
    ASSERT_EQ(0, tree.add(&k, &i, &found));
  }
  uint32_t five = 5;
  for (uint32_t i = 100; i < 249; ++i) {
    ASSERT_EQ(0, tree.deleteKeyAndData(&five, &i, &found));
    ASSERT_EQ(1u, found) << i;
  }
  uint32_t data = 0;
  ASSERT_EQ(0, tree.getData(&five, &data, &found, nullptr));
  ASSERT_EQ(1u, found);
  EXPECT_EQ(249u, data);
  uint32_t key = 0;
  // With a null iterator getPrevious steps back from where getData landed, past the deleted fives,
  // to key 1 with data 99.
  ASSERT_EQ(0, tree.getPrevious(&key, &data, &found, nullptr));
  EXPECT_EQ(1u, key);
  EXPECT_EQ(99u, data);
  EXPECT_EQ(151u, tree.getCount());
}

// A chain of single-key nodes deeper than an iterator's path: searching
// it is refused, and the tree takes no more entries.
class DeepTree : public ZuTree {
 public:
  DeepTree() : ZuTree(4, 4, treeZUSIZE_TCompare, 1, 0, 1) {}
  // Builds the chain bottom up: each new node has one key whose left child is the previous node,
  // so depth equals levels. Keys 100 and up all exceed the probe key 1, so a search descends the
  // whole chain.
  void plantChain(uint32_t levels) {
    uint32_t below = 0;
    for (uint32_t level = 0; level < levels; ++level) {
      uint32_t node = 0;
      ASSERT_EQ(0, makeNode(&node));
      unsigned char n[ZuTmpFile::kPageSize];
      ASSERT_EQ(0, readNode(node, n));
      uint32_t key = 100 + level;
      uint32_t data = level;
      // Four data bytes followed by a zero marker byte.
      unsigned char entry[5] = {};
      memcpy(entry, &data, 4);
      setChild(n, 0, below);
      insertEntry(n, 0, &key, entry, 0);
      ASSERT_EQ(0, writeNode(n));
      below = node;
    }
    root_ = below;
    count_ = levels;
  }
};

TEST(ZuTree, PathsDeeperThanTheLimitAreRefused) {
  zutest::ErrorListScope errors;
  DeepTree fits;
  fits.plantChain(ZuTreeIterator::kMaxDepth);
  uint32_t key = 1;
  uint32_t found = 0;
  // Exactly kMaxDepth levels can still be searched, and key 1 is simply absent.
  ASSERT_EQ(0, fits.doesExist(&key, &found));
  EXPECT_EQ(0u, found);
  DeepTree deep;
  deep.plantChain(ZuTreeIterator::kMaxDepth + 1);
  // One level more is refused and leaves the tree unusable, so later adds fail and getFirst
  // returns 1 with found 0.
  EXPECT_EQ(1, deep.doesExist(&key, &found));
  EXPECT_EQ(ZU_ERR_TREE_TOO_DEEP, errors.lastNumber());
  EXPECT_FALSE(deep.isUsable());
  EXPECT_EQ(1, deep.add(&key, &key, &found));
  EXPECT_EQ(ZU_ERR_TREE_UNUSABLE, errors.lastNumber());
  EXPECT_EQ(1, deep.getFirst(nullptr, nullptr, &found, nullptr));
  EXPECT_EQ(0u, found);
}

TEST(ZuTree, ChangeKeyRefusals) {
  zutest::ErrorListScope errors;
  ZuTree tree(4, 4, treeZUSIZE_TCompare, 1, 0, 1);
  uint32_t found = 0;
  for (uint32_t k : {1u, 2u}) ASSERT_EQ(0, tree.add(&k, &k, &found));
  uint32_t one = 1, two = 2, three = 3, data = 0;
  // Moving key 1 onto existing key 2 is refused and changes nothing: both entries remain and 1 is
  // still found.
  EXPECT_EQ(1, tree.changeKey(&one, &two));
  EXPECT_EQ(ZU_ERR_TREE_KEY_EXISTS, errors.lastNumber());
  EXPECT_EQ(2u, tree.getCount());
  ASSERT_EQ(0, tree.getData(&one, &data, &found, nullptr));
  EXPECT_EQ(1u, found);
  EXPECT_EQ(0, tree.changeKey(&three, &one));  // absent old key
  EXPECT_EQ(2u, tree.getCount());
  ASSERT_EQ(0, tree.doesExist(&three, &found));
  EXPECT_EQ(0u, found);
  // The entry keeps its data under the new key, and the old key is gone.
  ASSERT_EQ(0, tree.changeKey(&one, &three));
  EXPECT_EQ(2u, tree.getCount());
  ASSERT_EQ(0, tree.getData(&three, &data, &found, nullptr));
  EXPECT_EQ(1u, found);
  EXPECT_EQ(1u, data);
  ASSERT_EQ(0, tree.doesExist(&one, &found));
  EXPECT_EQ(0u, found);
}

TEST(ZuTree, NoDeletionWithoutMarkers) {
  zutest::ErrorListScope errors;
  // With markers off, deleteCurrent after a positioning getData, deleteKeyAndData and changeKey
  // are all refused, and the entry stays.
  ZuTree tree(4, 4, treeZUSIZE_TCompare, 0, 0, 1);
  uint32_t k = 3, found = 0, other = 4;
  ASSERT_EQ(0, tree.add(&k, &k, &found));
  ASSERT_EQ(0, tree.getData(&k, nullptr, &found, nullptr));
  EXPECT_EQ(1, tree.deleteCurrent(nullptr));
  EXPECT_EQ(ZU_ERR_TREE_NO_MARKERS, errors.lastNumber());
  EXPECT_EQ(1, tree.deleteKeyAndData(&k, &k, &found));
  EXPECT_EQ(1, tree.changeKey(&k, &other));
  EXPECT_EQ(1u, tree.getCount());
  ASSERT_EQ(0, tree.doesExist(&k, &found));
  EXPECT_EQ(1u, found);
}

TEST(ZuTree, WalksFromSearchPositions) {
  ZuTree tree(4, 4, treeZUSIZE_TCompare, 1, 0, 1, 4096);
  uint32_t found = 0;
  // The tree holds the even keys 0 to 1998, 1000 entries.
  for (uint32_t k = 0; k < 2000; k += 2) ASSERT_EQ(0, tree.add(&k, &k, &found));
  ZuTreeIterator it;
  it.initialize(&tree);
  uint32_t key = 0;
  // Only even probes are found. From a missed probe such as 777, getNext yields 778 and
  // getPrevious then 776. From 1000 they yield 1002 and 1000.
  for (uint32_t probe : {0u, 1u, 777u, 1000u, 1997u}) {
    uint32_t data = 0;
    ASSERT_EQ(0, tree.getData(&probe, &data, &found, &it));
    EXPECT_EQ(probe % 2 == 0 ? 1u : 0u, found);
    ASSERT_EQ(0, tree.getNext(&key, &data, &found, &it));
    ASSERT_EQ(1u, found);
    EXPECT_EQ(probe % 2 == 0 ? probe + 2 : probe + 1, key);
    ASSERT_EQ(0, tree.getPrevious(&key, &data, &found, &it));
    ASSERT_EQ(1u, found);
    EXPECT_EQ(probe % 2 == 0 ? probe : probe - 1, key);
  }
  ASSERT_EQ(0, tree.getLast(&key, nullptr, &found, &it));
  EXPECT_EQ(1998u, key);
  ASSERT_EQ(0, tree.getNext(&key, nullptr, &found, &it));
  EXPECT_EQ(0u, found);
  // reset empties the tree, so a fresh getFirst finds nothing.
  tree.reset();
  EXPECT_EQ(0u, tree.getCount());
  ASSERT_EQ(0, tree.getFirst(&key, nullptr, &found, &it));
  EXPECT_EQ(0u, found);
}

}  // namespace
