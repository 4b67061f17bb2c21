// Circular intrusive lists of nodes: ZuList of ZuNode (singly linked) and
// ZuDList of ZuDNode (doubly linked), each with a cursor on the node most
// recently reached.
#ifndef ZU_CORE_LIST_H
#define ZU_CORE_LIST_H

#include "zu/base/export.h"

#include <cstdint>
#include <type_traits>

#include "zu/base/object.h"

// A doubly linked node; both links are null while it is in no list.
class ZU_EXPORT ZuDNode : public ZuObject {
 public:
  ZuDNode* next = nullptr;
  ZuDNode* previous = nullptr;
};

// The list logic shared by both forms. The list does not own its nodes:
// destroying it leaves them alone; only deleteNodes destroys them.
// Not locked: one thread at a time.
template <class Node>
class ZU_EXPORT ZuLinkedList : public ZuObject {
  static constexpr bool kDoubly = std::is_base_of_v<ZuDNode, Node>;

 public:
  ZuLinkedList() = default;
  ZuLinkedList(const ZuLinkedList&) = delete;
  ZuLinkedList& operator=(const ZuLinkedList&) = delete;

  void insert(Node* node) { linkAfter(node, last); if (last == nullptr) last = node; }
  void append(Node* node) { linkAfter(node, last); last = node; }
  // Position 0 inserts first; a position at or beyond count appends.
  void insertAtPos(Node* node, uint32_t position) {
    if (position == 0) return insert(node);
    if (position >= count) return append(node);
    linkAfter(node, nodeAt(position - 1));
  }

  // REQUIRES: node is a member of this list.
  void unlink(Node* node) {
    Node* before = predecessor(node);
    if (before == node) {
      last = nullptr;
    } else {
      before->next = node->next;
      if constexpr (kDoubly) node->next->previous = before;
      if (last == node) last = before;
    }
    node->next = nullptr;
    if constexpr (kDoubly) node->previous = nullptr;
    --count;
    if (cursor == node) cursor = nullptr;
  }

  Node* removeFirstNode() { return last == nullptr ? nullptr : take(first()); }
  Node* removeLastNode() { return last == nullptr ? nullptr : take(last); }

  // The node at position (null past the end); the cursor is left on it.
  Node* getNodeAtPos(uint32_t position) {
    cursor = position < count ? nodeAt(position) : nullptr;
    return cursor;
  }
  Node* getLastNode() { return cursor = last; }

  void moveLastNodeToPos(uint32_t position) {
    Node* node = removeLastNode();
    if (node != nullptr) insertAtPos(node, position);
  }

  void deleteNodes() {
    while (last != nullptr) {
      cursor = first();
      delete take(cursor);
    }
  }

  Node* getFirstNode() const { return last == nullptr ? nullptr : first(); }
  Node* getCursor() const { return cursor; }
  uint32_t getCount() const { return count; }

 private:
  Node* first() const { return static_cast<Node*>(last->next); }
  Node* take(Node* node) { unlink(node); return node; }

  // Links node behind `after`, or as the only node when after is null.
  void linkAfter(Node* node, Node* after) {
    if (after == nullptr) {
      node->next = node;
      if constexpr (kDoubly) node->previous = node;
      last = node;
    } else {
      node->next = after->next;
      after->next = node;
      if constexpr (kDoubly) {
        node->previous = after;
        static_cast<Node*>(node->next)->previous = node;
      }
    }
    ++count;
  }

  Node* nodeAt(uint32_t position) const {
    Node* node = first();
    for (uint32_t i = 0; i < position; ++i) node = static_cast<Node*>(node->next);
    return node;
  }

  Node* predecessor(Node* node) const {
    if constexpr (kDoubly) {
      return static_cast<Node*>(node->previous);
    } else {
      Node* walk = last;
      while (walk->next != node) walk = static_cast<Node*>(walk->next);
      return walk;
    }
  }

 public:
  Node* last = nullptr;
  uint32_t count = 0;
  Node* cursor = nullptr;
};

// Singly linked: unlink walks from the first node to find the predecessor.
class ZuList : public ZuLinkedList<ZuNode> {};
// Doubly linked: unlink uses the previous link.
class ZuDList : public ZuLinkedList<ZuDNode> {};

#endif
