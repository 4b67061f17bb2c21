/*
 * Checks ZuPTree, which keeps data at numbered positions: adding at a position moves later entries
 * up by one, and a hole is a position with no entry. A vector model, with -1 for holes, is driven
 * through the same random adds, deletes and hole insertions, then compared with the tree read both
 * forward and backward through ZuTreeIterator. Smaller cases check short sequences, a root split,
 * and a split that fails for lack of space.
 */
#include "zu/stream/ptree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace {

// The sequence as (position, data) pairs, read forward and backward; the
// two readings must agree.
std::vector<std::pair<uint32_t, uint32_t>> readBack(ZuPTree& tree) {
  std::vector<std::pair<uint32_t, uint32_t>> forward;
  std::vector<std::pair<uint32_t, uint32_t>> backward;
  ZuTreeIterator it;
  it.initialize(&tree);
  uint32_t position = 0;
  uint32_t found = 0;
  unsigned char data[100] = {};
  // getFirst and getNext clear found past the last entry, and holes are skipped, so the positions
  // can jump.
  EXPECT_EQ(0, tree.getFirst(&position, data, &found, &it));
  while (found) {
    uint32_t value;
    memcpy(&value, data, 4);
    forward.emplace_back(position, value);
    EXPECT_EQ(0, tree.getNext(&position, data, &found, &it));
  }
  EXPECT_EQ(0, tree.getLast(&position, data, &found, &it));
  while (found) {
    uint32_t value;
    memcpy(&value, data, 4);
    // Backward entries are put at the front, so both lists end up in ascending order.
    backward.emplace(backward.begin(), position, value);
    EXPECT_EQ(0, tree.getPrevious(&position, data, &found, &it));
  }
  EXPECT_EQ(forward, backward);
  return forward;
}

// Holes are -1; positions past the end are holes too.
std::vector<std::pair<uint32_t, uint32_t>> entriesOf(const std::vector<int64_t>& model) {
  std::vector<std::pair<uint32_t, uint32_t>> entries;
  for (size_t i = 0; i < model.size(); ++i) {
    if (model[i] >= 0) entries.emplace_back(static_cast<uint32_t>(i), static_cast<uint32_t>(model[i]));
  }
  return entries;
}

TEST(ZuPTree, MatchesVectorUnderRandomOperations) {
  zutest::ErrorListScope errors;
  // With 100-byte data a node holds at most 19 children, so 10000 steps make the tree deeper than
  // two levels; with 4096 as the second argument, the storage has a backing file by the end.
  ZuPTree tree(100, 4096);
  ASSERT_EQ(19, tree.getMaxChildren());
  std::vector<int64_t> model;
  std::mt19937 random(7);
  unsigned char data[100] = {};
  uint32_t serial = 0;
  for (int step = 0; step < 10000; ++step) {
    uint32_t size = static_cast<uint32_t>(model.size());
    uint32_t op = random() % 10;
    if (op < 6) {
      // Positions reach two past the end, and adding past the end pads the model with holes first,
      // as the tree does.
      uint32_t p = random() % (size + 3);
      ++serial;
      memcpy(data, &serial, 4);
      ASSERT_EQ(0, tree.addAtPos(p, data));
      if (p > model.size()) model.resize(p, -1);
      model.insert(model.begin() + p, serial);
    } else if (op < 9) {
      // A delete at or past the end finds nothing; inside the range it removes the entry or hole
      // and closes the gap.
      uint32_t p = random() % (size + 2);
      uint32_t found = 7;
      ASSERT_EQ(0, tree.deleteKeyAtPos(p, &found));
      // found is 1 only when a real entry sat at p; it starts at 7, so the delete must write it.
      uint32_t expected = p < size && model[p] >= 0 ? 1u : 0u;
      ASSERT_EQ(expected, found) << step;
      if (p < size) model.erase(model.begin() + p);
    } else {
      // A hole at the end changes nothing in the model, since positions past the end read as holes
      // already.
      uint32_t p = random() % (size + 1);
      ASSERT_EQ(0, tree.addHoleAtPos(p));
      if (p < size) model.insert(model.begin() + p, -1);
    }
    if (step % 2000 == 0) {
      ASSERT_EQ(entriesOf(model), readBack(tree)) << step;
    }
  }
  ASSERT_EQ(entriesOf(model), readBack(tree));
  EXPECT_EQ(entriesOf(model).size(), tree.getCount());
  EXPECT_GT(tree.getMaxDepth(), 2);
  EXPECT_TRUE(tree.storage().hasBackingFile());
}

TEST(ZuPTree, SmallSequences) {
  struct Op {
    char what;  // a add, h hole, d delete
    uint32_t position;
    uint32_t value;
  };
  struct Case {
    std::vector<Op> ops;
    std::vector<std::pair<uint32_t, uint32_t>> expected;
  };
  const Case cases[] = {
      {{{'a', 0, 1}, {'a', 0, 2}, {'a', 0, 3}}, {{0, 3}, {1, 2}, {2, 1}}},
      {{{'a', 0, 1}, {'a', 1, 2}, {'a', 2, 3}, {'a', 3, 4}, {'a', 4, 5}, {'d', 1, 1}},
       {{0, 1}, {1, 3}, {2, 4}, {3, 5}}},
      {{{'a', 0, 1}, {'a', 1, 2}, {'a', 2, 3}, {'h', 0, 0}}, {{1, 1}, {2, 2}, {3, 3}}},
      // Deleting at a hole finds nothing and closes the gap.
      {{{'a', 0, 1}, {'a', 1, 2}, {'h', 1, 0}, {'d', 1, 0}}, {{0, 1}, {1, 2}}},
  };
  // A hole moves later entries up by one, and deleting an entry moves them back down; ZuPTree(4)
  // stores one uint32_t a position.
  for (const Case& c : cases) {
    ZuPTree tree(4);
    for (const Op& op : c.ops) {
      uint32_t found = 9;
      if (op.what == 'a') {
        ASSERT_EQ(0, tree.addAtPos(op.position, &op.value));
      }
      if (op.what == 'h') {
        ASSERT_EQ(0, tree.addHoleAtPos(op.position));
      }
      if (op.what == 'd') {
        ASSERT_EQ(0, tree.deleteKeyAtPos(op.position, &found));
        EXPECT_EQ(op.value, found);
      }
    }
    EXPECT_EQ(c.expected, readBack(tree));
  }
}

TEST(ZuPTree, RootSplitKeepsPositions) {
  ZuPTree tree(4);
  ASSERT_EQ(49, tree.getMaxChildren());
  // 49 values, the most a node can hold, are enough to split the root; its right half is read
  // below.
  for (uint32_t i = 0; i < 49; ++i) ASSERT_EQ(0, tree.addAtPos(i, &i));
  std::vector<std::pair<uint32_t, uint32_t>> expected;
  for (uint32_t i = 0; i < 49; ++i) expected.emplace_back(i, i);
  ASSERT_EQ(expected, readBack(tree));
  // The mark of every node is cleared once the split is done.
  unsigned char root[780];
  ASSERT_EQ(0, tree.storage().tmpRead(tree.getRoot(), root, sizeof root));
  uint32_t right;
  memcpy(&right, root + 24, 4);
  unsigned char half[780];
  ASSERT_EQ(0, tree.storage().tmpRead(right, half, sizeof half));
  EXPECT_EQ(0, half[2] | half[3]);
  uint32_t front = 100;
  // A front insert after the split must move all 49 entries across both halves.
  ASSERT_EQ(0, tree.addAtPos(0, &front));
  expected.clear();
  expected.emplace_back(0, 100);
  for (uint32_t i = 0; i < 49; ++i) expected.emplace_back(i + 1, i);
  EXPECT_EQ(expected, readBack(tree));
}

// A split that finds no space leaves every position where it was.
TEST(ZuPTree, FailedSplitTakesShiftBack) {
  zutest::ErrorListScope errors;
  ZuPTree tree(4);
  // 48 values leave the root one short of the 49 that split it, so the next add needs a split.
  for (uint32_t i = 0; i < 48; ++i) ASSERT_EQ(0, tree.addAtPos(i, &i));
  auto before = readBack(tree);
  uint32_t rest = 0;
  // Taking all the remaining space leaves the split nothing to allocate.
  ASSERT_EQ(0, tree.storage().tmpFindSpace(ZuTmpFile::kEverything, &rest));
  uint32_t value = 99;
  // The add fails with 1, and reading back must match the tree as it was before.
  EXPECT_EQ(1, tree.addAtPos(10, &value));
  EXPECT_EQ(before, readBack(tree));
  EXPECT_EQ(48u, tree.getCount());
}

}  // namespace
