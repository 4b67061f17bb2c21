// Positions as relative keys. During a split a new node's keys are made
// absolute and the node marked (the node's reserved word); doDecKeys turns
// them relative again once the separator above the node is known.
#include "zu/stream/ptree.h"

#include <cstring>

// The tree is built with 4-byte keys and flagged relative, so a node's keys count from the base
// that treeSearch accumulates along the path to it.
ZuPTree::ZuPTree(uint16_t dataLength, uint16_t cacheSize)
    : ZuTree(4, dataLength, treeZUSIZE_TCompare, 1, 0, 0, cacheSize) {
  flags_ |= kRelative;
}

// Walks from the root to a leaf, at each level taking the first key not below the sought position,
// recording node and index in the iterator and turning the position into the child's relative
// terms. In insert or delete mode every key from that index on is moved by one and written back on
// the way down, so all later positions shift. Example: root keys 10 and 20 with position 15 give
// low 1; the child under index 1 is taken, with position 5 and base 10.
int ZuPTree::treeSearch(const void* key, uint32_t* nodeOut, uint32_t* indexOut, uint32_t* found,
                        ZuTreeIterator* iterator, int descend) {
  ZuTreeIterator* it = restart(iterator);
  uint32_t p;
  memcpy(&p, key, 4);
  *found = 0;
  if (root_ == 0) return 0;
  unsigned char n[ZuTmpFile::kPageSize];
  uint32_t node = root_;
  for (;;) {
    if (it->depth == ZuTreeIterator::kMaxDepth) return tooDeep();
    if (readNode(node, n) != 0) return 1;
    uint32_t keys = childrenOf(n) - 1u;
    uint32_t low = 0;
    while (low < keys && key32(n, low) < p) ++low;
    // A deleted separator may hold the position of a live entry below it.
    uint32_t hit = low;
    while (hit < keys && key32(n, hit) == p && deletedAt(n, hit)) ++hit;
    bool match = hit < keys && key32(n, hit) == p;
    it->nodes[it->depth] = node;
    // Outside insert mode a match records the live entry's index; insert mode takes low, the first
    // key at or past the position, which has just moved up by one.
    it->indexes[it->depth] = match && !insertMode_ ? hit : low;
    ++it->depth;
    if (insertMode_ || deleteMode_) {
      int step = insertMode_ ? 1 : -1;
      for (uint32_t i = low; i < keys; ++i) setKey32(n, i, key32(n, i) + static_cast<uint32_t>(step));
      // Nothing is written when no key lay at or past low.
      if (low < keys && writeNode(n) != 0) return 1;
    }
    // With descend set, the search keeps going down past a matching separator.
    if (match && !insertMode_ && !descend) {
      it->positioned = 1;
      *found = 1;
      break;
    }
    uint32_t child = childOf(n, low);
    // A zero child is a leaf, where the search ends with its insertion or match point.
    if (child == 0) break;
    if (low > 0) {
      // The separator left of the child taken: below it, keys count from it.
      uint32_t separator = key32(n, low - 1);
      p -= separator;
      it->base += separator;
    }
    node = child;
  }
  lastDepth_ = static_cast<uint16_t>(it->depth);
  if (lastDepth_ > maxDepth_) maxDepth_ = lastDepth_;
  // relativeBase_ keeps the base of the last node reached; split uses it to move keys between
  // relative and absolute form.
  relativeBase_ = it->base;
  *nodeOut = it->nodes[it->depth - 1];
  *indexOut = it->indexes[it->depth - 1];
  return 0;
}

// Reverses the shift of a search: on each level of the recorded path, keys from the recorded index
// on go down by amount. Every node on the path is rewritten, even one with no key in that range.
int ZuPTree::undoShift(ZuTreeIterator* it, uint32_t amount) {
  unsigned char n[ZuTmpFile::kPageSize];
  for (uint32_t level = 0; level < it->depth; ++level) {
    if (readNode(it->nodes[level], n) != 0) return 1;
    uint32_t keys = childrenOf(n) - 1u;
    for (uint32_t i = it->indexes[level]; i < keys; ++i) setKey32(n, i, key32(n, i) - amount);
    if (writeNode(n) != 0) return 1;
  }
  return 0;
}

int ZuPTree::addAtPos(uint32_t position, const void* data) {
  uint32_t found = 0;
  insertMode_ = 1;
  int result = add(&position, data, &found);
  insertMode_ = 0;
  // A failure before any node changed (no space for the split) leaves only
  // the shift of the search, which is taken back.
  if (result != 0 && !changed_ && iterator_.depth != 0) undoShift(&iterator_, 1);
  return result;
}

// Runs only the insert-mode search, so every position at or past the given one moves up by one and
// no entry is added; the iterator's path is then dropped.
int ZuPTree::addHoleAtPos(uint32_t position) {
  uint32_t node = 0;
  uint32_t index = 0;
  uint32_t found = 0;
  insertMode_ = 1;
  int result = treeSearch(&position, &node, &index, &found, &iterator_, 0);
  insertMode_ = 0;
  iterator_.depth = 0;
  return result;
}

// The delete-mode search lowers every key at or past the position by one as it descends, closing
// up the positions after the removed entry.
int ZuPTree::deleteKeyAtPos(uint32_t position, uint32_t* found) {
  deleteMode_ = 1;
  int result = deleteKeyAndData(&position, nullptr, found);
  deleteMode_ = 0;
  return result;
}

int ZuPTree::split(uint32_t node, uint32_t index, uint32_t rightChild, uint32_t newNode) {
  // The pending key arrives absolute; the base split works in the full
  // node's relative terms, then the new node's keys are made absolute.
  uint32_t absolute;
  memcpy(&absolute, pendingKey_, 4);
  uint32_t relative = absolute - relativeBase_;
  memcpy(pendingKey_, &relative, 4);
  int result = ZuTree::split(node, index, rightChild, newNode);
  // The pending key goes back to absolute even when the base split fails.
  memcpy(pendingKey_, &absolute, 4);
  if (result != 0) return 1;
  unsigned char d[ZuTmpFile::kPageSize];
  if (readNode(newNode, d) != 0) return 1;
  uint32_t keys = childrenOf(d) - 1u;
  // The new node now holds absolute positions; the mark tells doDecKeys that they still have to be
  // made relative.
  for (uint32_t i = 0; i < keys; ++i) setKey32(d, i, key32(d, i) + relativeBase_);
  setMark(d, 1);
  if (writeNode(d) != 0) return 1;
  // The median moves up to the parent, so it is made absolute as well.
  uint32_t median;
  memcpy(&median, medianKey_, 4);
  median += relativeBase_;
  memcpy(medianKey_, &median, 4);
  uint32_t h = maxChildren_ / 2u;
  // Only when the split index is not the middle one and a right child exists is the marked chain
  // under rightChild lowered by the pending key's absolute position.
  if (index != h && rightChild != 0) return doDecKeys(rightChild, absolute);
  return 0;
}

// Walks down the leftmost children from node while nodes carry mark 1, subtracting amount from
// each key and clearing the mark; the first unmarked node or a zero child ends the walk, so each
// node is converted once.
int ZuPTree::doDecKeys(uint32_t node, uint32_t amount) {
  unsigned char n[ZuTmpFile::kPageSize];
  while (node != 0) {
    if (readNode(node, n) != 0) return 1;
    if (markOf(n) != 1) break;
    uint32_t keys = childrenOf(n) - 1u;
    for (uint32_t i = 0; i < keys; ++i) setKey32(n, i, key32(n, i) - amount);
    setMark(n, 0);
    if (writeNode(n) != 0) return 1;
    node = childOf(n, 0);
  }
  return 0;
}

// Turns a key a base traversal returned into an absolute position by adding the base pathBase
// gives for the iterator's path; failures, misses and a null key pass through untouched. Example:
// a leaf key 3 with a path base of 14 comes out as 17.
int ZuPTree::absolute(int result, void* key, uint32_t found, ZuTreeIterator* iterator) {
  if (result != 0 || !found || key == nullptr) return result;
  ZuTreeIterator* it = use(iterator);
  uint32_t base = 0;
  if (pathBase(it, &base) != 0) return 1;
  it->base = base;
  uint32_t position;
  memcpy(&position, key, 4);
  position += base;
  memcpy(key, &position, 4);
  return 0;
}

// Each traversal runs the ZuTree one and then makes the key it found absolute.
int ZuPTree::getFirst(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator) {
  int result = ZuTree::getFirst(key, data, found, iterator);
  return absolute(result, key, *found, iterator);
}
int ZuPTree::getNext(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator) {
  int result = ZuTree::getNext(key, data, found, iterator);
  return absolute(result, key, *found, iterator);
}
int ZuPTree::getPrevious(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator) {
  int result = ZuTree::getPrevious(key, data, found, iterator);
  return absolute(result, key, *found, iterator);
}
int ZuPTree::getLast(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator) {
  int result = ZuTree::getLast(key, data, found, iterator);
  return absolute(result, key, *found, iterator);
}
