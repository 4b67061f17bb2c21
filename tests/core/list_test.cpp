/*
 * Tests the linked lists ZuList, whose nodes link forward through next, and ZuDList, whose nodes
 * also link back through previous, with one typed suite run on both and a ZuDList-only case. Nodes
 * are test objects derived from the list's node type and are linked in place, so a list holds no
 * copies. The order is read by position with getNodeAtPos and, for ZuDList, checked against a walk
 * back over previous links. getLastNode sets the list's cursor and unlinking that node clears it.
 */
#include "zu/core/list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A node that names itself and counts its destructions.
template <class Base>
class Named : public Base {
 public:
  // A null deaths pointer means destructions go uncounted.
  Named(char n, int* deaths = nullptr) : name(n), destroyed(deaths) {}
  ~Named() override {
    if (destroyed != nullptr) ++*destroyed;
  }
  char name;
  int* destroyed;
};

template <class List>
std::string order(List& list) {
  std::string text;
  for (uint32_t i = 0; i < list.getCount(); ++i) {
    using Node = std::remove_pointer_t<decltype(list.last)>;
    // The cast holds because every node in these tests is a Named of the list's node type.
    text += static_cast<Named<Node>*>(list.getNodeAtPos(i))->name;
  }
  return text;
}

// The walk backwards over previous links must agree with the forward order.
std::string backwards(ZuDList& list) {
  std::string text;
  ZuDNode* node = list.last;
  // Starts at last and follows previous once per counted node, so a wrong link shows up as a wrong
  // letter.
  for (uint32_t i = 0; i < list.getCount(); ++i, node = node->previous) text += static_cast<Named<ZuDNode>*>(node)->name;
  return text;
}

template <class List>
class ListTest : public ::testing::Test {};
using ListTypes = ::testing::Types<ZuList, ZuDList>;
TYPED_TEST_SUITE(ListTest, ListTypes);

TYPED_TEST(ListTest, InsertsUnlinksAndPositions) {
  using Node = std::remove_pointer_t<decltype(TypeParam().last)>;
  Named<Node> a('A'), b('B'), c('C'), d('D'), e('E');
  TypeParam list;
  list.append(&a);
  list.append(&b);
  list.append(&c);
  // Position 1 places D after A: A, B, C becomes A, D, B, C.
  list.insertAtPos(&d, 1);
  EXPECT_EQ(order(list), "ADBC");
  EXPECT_EQ(list.getNodeAtPos(4), nullptr);
  EXPECT_EQ(list.getCursor(), nullptr);

  // The result is unused; the call only sets the cursor to the last node.
  list.getLastNode();
  EXPECT_EQ(list.getCursor(), &c);
  list.unlink(&c);
  EXPECT_EQ(list.last, &b);
  EXPECT_EQ(list.getCursor(), nullptr);  // the cursor's node went away
  // An unlinked node keeps no link to the list.
  EXPECT_EQ(c.next, nullptr);

  list.insert(&e);
  list.insertAtPos(&c, 5);  // beyond the end appends
  EXPECT_EQ(order(list), "EADBC");
  // Moving the last node to position 0 turns "EADBC" into "CEADB".
  list.moveLastNodeToPos(0);
  EXPECT_EQ(order(list), "CEADB");
  EXPECT_EQ(list.removeFirstNode(), &c);
  EXPECT_EQ(list.removeLastNode(), &b);
  EXPECT_EQ(order(list), "EAD");
  list.unlink(&a);
  list.unlink(&e);
  list.unlink(&d);
  EXPECT_EQ(list.last, nullptr);
  EXPECT_EQ(list.getCount(), 0u);
  EXPECT_EQ(list.removeFirstNode(), nullptr);
  if constexpr (std::is_same_v<TypeParam, ZuDList>) {
    EXPECT_EQ(d.previous, nullptr);
  }
}

TYPED_TEST(ListTest, DestructionLeavesNodesAndDeleteNodesDestroysThem) {
  using Node = std::remove_pointer_t<decltype(TypeParam().last)>;
  int deaths = 0;
  auto* x = new Named<Node>('X', &deaths);
  {
    TypeParam list;
    list.append(x);
  }
  // Destroying a list leaves its nodes alive.
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(x->name, 'X');
  // The links are cleared so that x starts the second list with no links from the first.
  x->next = nullptr;
  if constexpr (std::is_same_v<TypeParam, ZuDList>) x->previous = nullptr;

  TypeParam list;
  list.append(x);
  list.append(new Named<Node>('Y', &deaths));
  list.insert(new Named<Node>('Z', &deaths));
  // deleteNodes destroys all three nodes and leaves the list empty.
  list.deleteNodes();
  EXPECT_EQ(deaths, 3);
  EXPECT_EQ(list.getCount(), 0u);
  EXPECT_EQ(list.last, nullptr);
}

TEST(DListTest, PreviousLinksFollowEveryChange) {
  Named<ZuDNode> a('A'), b('B'), c('C'), d('D');
  ZuDList list;
  list.insert(&b);
  list.insert(&a);
  list.append(&d);
  // Position 2 of A, B, D puts C before D, so the backward walk reads "DCBA".
  list.insertAtPos(&c, 2);
  EXPECT_EQ(backwards(list), "DCBA");
  list.unlink(&d);
  EXPECT_EQ(backwards(list), "CBA");
  // On A, B, C moving C to position 1 gives A, C, B, read backwards as "BCA".
  list.moveLastNodeToPos(1);
  EXPECT_EQ(backwards(list), "BCA");
}

}  // namespace
