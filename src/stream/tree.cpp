// B-tree nodes in ZuTmpFile pages. Nodes are read whole into a local
// buffer and written back, so no pointer into a cached page is held while
// another node is touched (a page may be evicted meanwhile).
#include "zu/stream/tree.h"

#include <cstdlib>
#include <cstring>

#include "zu/core/byte_primitives.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"

namespace {

constexpr uint32_t kUsableSpace = ZuTmpFile::kPageSize - 12;  // a page less the node header and last child

// Unaligned access through memcpy; node fields are in host byte order.
uint16_t load16(const unsigned char* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}
uint32_t load32(const unsigned char* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
void store16(unsigned char* p, uint16_t v) { memcpy(p, &v, 2); }
void store32(unsigned char* p, uint32_t v) { memcpy(p, &v, 4); }

}  // namespace

void ZuTreeIterator::initialize(ZuTree* owner) {
  tree = owner;
  depth = 0;
  base = 0;
  positioned = 0;
}

// Compares the first four bytes as unsigned 32-bit numbers and ignores the length.
int16_t treeZUSIZE_TCompare(const void* first, const void* second, uint16_t /*length*/) {
  uint32_t a;
  uint32_t b;
  memcpy(&a, first, 4);
  memcpy(&b, second, 4);
  return static_cast<int16_t>(a < b ? -1 : (a > b ? 1 : 0));
}

ZuTree::ZuTree(uint16_t keyLength, uint16_t dataLength, ZuTreeCompare compareFunction,
               int deletionMarkers, int duplicates, uint32_t noLock, uint16_t cacheSize)
    : keyLength_(keyLength),
      dataLength_(dataLength),
      compare_(compareFunction),
      flags_(static_cast<uint8_t>((deletionMarkers ? kMarkers : 0) | (duplicates ? kDuplicates : 0))),
      markerSize_(deletionMarkers ? 1 : 0),
      storage_(cacheSize, noLock) {
  // An entry is child offset, key, data and marker, rounded up to 4; e.g. key 6, data 4, marker 1
  // gives 15, rounded to 16.
  uint32_t entry = (static_cast<uint32_t>(keyLength) + dataLength + 4 + markerSize_ + 3) & ~3u;
  // As many entries as fit the usable space, plus the last child, capped at kMaxChildren.
  uint32_t children = kUsableSpace / entry + 1;
  if (children > kMaxChildren) children = kMaxChildren;
  // Fewer than three children cannot be split around a median.
  if (children < 3) {
    // A tree whose entries are too large stays unusable, and add reports it.
    usable_ = false;
    children = 3;
  }
  entrySize_ = static_cast<uint16_t>(entry > 0xFFFF ? 0xFFFF : entry);
  maxChildren_ = static_cast<uint16_t>(children);
  // The node is children - 1 entries plus the 12 bytes kUsableSpace leaves out, so it fits one
  // page.
  nodeSize_ = usable_ ? static_cast<uint16_t>(entry * (children - 1) + 12) : 0;
  iterator_.initialize(this);
  if (usable_) storage_.getContiguousSpace(1);  // offset 0 never names a node
}

ZuTree::~ZuTree() {
  free(pendingKey_);
  free(medianKey_);
  free(pendingData_);
  free(medianData_);
}

// Drops every node along with the storage and the cache, and reserves the opening bytes again.
void ZuTree::reset() {
  storage_.tmpTruncate(0);
  if (usable_) storage_.getContiguousSpace(1);
  root_ = 0;
  count_ = 0;
  nodeCount_ = 0;
  maxDepth_ = 0;
  lastDepth_ = 0;
  relativeBase_ = 0;
  iterator_.initialize(this);
}

// compare_ takes precedence over altCompare_; with neither, BUTMMCMP's result is reduced to its
// sign.
int16_t ZuTree::compareKeys(const void* first, const void* second) const {
  if (compare_ != nullptr) return compare_(first, second, keyLength_);
  if (altCompare_ != nullptr) return altCompare_(altContext_, first, second);
  int r = BUTMMCMP(first, second, keyLength_);
  return static_cast<int16_t>(r < 0 ? -1 : (r > 0 ? 1 : 0));
}

// ---- node buffers ----

uint16_t ZuTree::childrenOf(const unsigned char* n) const { return load16(n); }
void ZuTree::setChildren(unsigned char* n, uint16_t children) const { store16(n, children); }
// Entry i starts with the offset of child i, followed by key, data and marker; so key i lies
// between child i and child i + 1.
uint32_t ZuTree::childOf(const unsigned char* n, uint32_t i) const {
  return load32(n + kNodeHeader + i * entrySize_);
}
void ZuTree::setChild(unsigned char* n, uint32_t i, uint32_t child) const {
  store32(n + kNodeHeader + i * entrySize_, child);
}
unsigned char* ZuTree::keyOf(unsigned char* n, uint32_t i) const {
  return n + kNodeHeader + 4 + i * entrySize_;
}
const unsigned char* ZuTree::keyOf(const unsigned char* n, uint32_t i) const {
  return n + kNodeHeader + 4 + i * entrySize_;
}
// The marker byte follows the data; a tree without markers has no deleted entries.
bool ZuTree::deletedAt(const unsigned char* n, uint32_t i) const {
  return markerSize_ != 0 && keyOf(n, i)[keyLength_ + dataLength_] != 0;
}

// The new key's right child goes into slot i + 1 and child i stays its left; an empty node becomes
// one key with two child slots.
void ZuTree::insertEntry(unsigned char* n, uint32_t i, const void* key, const void* dataMarker,
                         uint32_t rightChild) const {
  uint32_t keys = childrenOf(n) == 0 ? 0 : childrenOf(n) - 1u;
  unsigned char* at = keyOf(n, i);
  // Entry i up to the last child slot moves up by one entry.
  memmove(at + entrySize_, at, (keys - i) * entrySize_);
  // Clears key, data, marker and padding; the child slot ending the entry is set below.
  memset(at, 0, entrySize_ - 4u);
  memcpy(at, key, keyLength_);
  memcpy(at + keyLength_, dataMarker, dataLength_ + markerSize_);
  setChild(n, i + 1, rightChild);
  setChildren(n, static_cast<uint16_t>(keys + 2));
}

// Node numbers are byte offsets in storage_; a node is always read whole.
int ZuTree::readNode(uint32_t node, unsigned char* buffer) {
  return storage_.tmpRead(node, buffer, nodeSize_);
}

// Each node keeps its own offset at byte 4, so a buffer knows where it goes back.
int ZuTree::writeNode(const unsigned char* buffer) {
  return storage_.tmpWrite(load32(buffer + 4), buffer, nodeSize_);
}

// A zeroed node with no children; getContiguousSpace keeps it within one page and returns 0 on
// failure.
int ZuTree::makeNode(uint32_t* node) {
  uint32_t at = storage_.getContiguousSpace(nodeSize_);
  if (at == 0) return 1;
  unsigned char buffer[ZuTmpFile::kPageSize] = {};
  store32(buffer + 4, at);
  if (storage_.tmpWrite(at, buffer, nodeSize_) != 0) return 1;
  ++nodeCount_;
  *node = at;
  return 0;
}

// Buffers for the key and data being inserted and for a split's median, swapped while splits carry
// keys up; each holds at least one byte.
int ZuTree::ensureBuffers() {
  if (pendingKey_ != nullptr) return 0;
  size_t keyBytes = keyLength_ ? keyLength_ : 1;
  size_t dataBytes = static_cast<size_t>(dataLength_) + markerSize_ + 1;
  pendingKey_ = static_cast<unsigned char*>(malloc(keyBytes));
  medianKey_ = static_cast<unsigned char*>(malloc(keyBytes));
  pendingData_ = static_cast<unsigned char*>(calloc(1, dataBytes));
  medianData_ = static_cast<unsigned char*>(calloc(1, dataBytes));
  // All four stay or none does, so pendingKey_ alone tells whether they exist.
  if (pendingKey_ && medianKey_ && pendingData_ && medianData_) return 0;
  free(pendingKey_);
  free(medianKey_);
  free(pendingData_);
  free(medianData_);
  pendingKey_ = medianKey_ = pendingData_ = medianData_ = nullptr;
  ramAddMemoryError();
  return 1;
}

// ---- searching and walking ----

int ZuTree::treeSearch(const void* key, uint32_t* nodeOut, uint32_t* indexOut, uint32_t* found,
                       ZuTreeIterator* iterator, int descend) {
  // Descends from the root recording node and index at each level. With descend the position lands
  // after the last equal key, so a duplicate goes in at the end of its run.
  ZuTreeIterator* it = restart(iterator);
  *found = 0;
  if (root_ == 0) return 0;
  unsigned char n[ZuTmpFile::kPageSize];
  uint32_t node = root_;
  for (;;) {
    // The path holds kMaxDepth levels.
    if (it->depth == ZuTreeIterator::kMaxDepth) return tooDeep();
    if (readNode(node, n) != 0) return 1;
    // First key not below the sought one (or above it, when descending
    // after equal keys); deleted keys still separate their children.
    uint32_t low = 0;
    // high starts at the key count so low can land past the last key; e.g. keys 10, 20, 30 seeking
    // 25 give 2, leading to child 2.
    uint32_t high = childrenOf(n) - 1u;
    while (low < high) {
      uint32_t middle = (low + high) / 2;
      int16_t c = compareKeys(keyOf(n, middle), key);
      if (c < 0 || (descend && c == 0)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    it->nodes[it->depth] = node;
    it->indexes[it->depth] = low;
    ++it->depth;
    uint32_t child = childOf(n, low);
    // Child offset 0 names no node, so a zero child marks a leaf.
    if (child == 0) break;
    node = child;
  }
  lastDepth_ = static_cast<uint16_t>(it->depth);
  if (lastDepth_ > maxDepth_) maxDepth_ = lastDepth_;
  *nodeOut = it->nodes[it->depth - 1];
  *indexOut = it->indexes[it->depth - 1];
  // Inserting needs only the leaf position.
  if (descend) return 0;
  // Equal keys may lie on either side of a separator and some may be
  // deleted: walk the run in key order until a live one shows.
  ZuTreeIterator probe = *it;
  uint32_t live = 0;
  // stepForward from the found gap returns that key if live, else the next live one; if that is
  // not equal, there is no live match.
  if (stepForward(&probe, probe.indexes[probe.depth - 1], &live) != 0) return 1;
  if (!live) return 0;
  unsigned char n2[ZuTmpFile::kPageSize];
  if (readNode(probe.nodes[probe.depth - 1], n2) != 0) return 1;
  if (compareKeys(keyOf(n2, probe.indexes[probe.depth - 1]), key) != 0) return 0;
  *it = probe;
  *nodeOut = it->nodes[it->depth - 1];
  *indexOut = it->indexes[it->depth - 1];
  *found = 1;
  return 0;
}

ZuTreeIterator* ZuTree::restart(ZuTreeIterator* iterator) {
  ZuTreeIterator* it = use(iterator);
  it->depth = 0;
  it->base = 0;
  it->positioned = 0;
  return it;
}

// Records the gap by which the walk leaves the current node, then pushes child and reads it into
// n.
int ZuTree::descend(ZuTreeIterator* it, uint32_t gap, uint32_t child, unsigned char* n) {
  if (it->depth == ZuTreeIterator::kMaxDepth) return tooDeep();
  it->indexes[it->depth - 1] = gap;
  it->nodes[it->depth] = child;
  ++it->depth;
  return readNode(child, n);
}

// In-order step: from gap in the deepest node, go down to the leftmost leaf under child gap, else
// take key gap, else climb until a parent has a key at the gap it was left by; deleted keys are
// skipped.
int ZuTree::stepForward(ZuTreeIterator* it, uint32_t gap, uint32_t* found) {
  *found = 0;
  it->positioned = 0;
  unsigned char n[ZuTmpFile::kPageSize];
  if (it->depth == 0) return 0;
  if (readNode(it->nodes[it->depth - 1], n) != 0) return 1;
  for (;;) {
    uint32_t child = childOf(n, gap);
    if (child != 0) {
      if (descend(it, gap, child, n) != 0) return 1;
      gap = 0;
      continue;
    }
    // childrenOf - 1 is the key count; reaching depth 0 means the walk ran past the last key.
    while (gap >= childrenOf(n) - 1u) {
      --it->depth;
      if (it->depth == 0) return 0;
      gap = it->indexes[it->depth - 1];
      if (readNode(it->nodes[it->depth - 1], n) != 0) return 1;
    }
    it->indexes[it->depth - 1] = gap;
    if (!deletedAt(n, gap)) {
      it->positioned = 1;
      *found = 1;
      return 0;
    }
    // The next gap's child holds the keys in between.
    ++gap;
  }
}

// Mirror of stepForward: go down to the rightmost leaf under child gap, else take key gap - 1,
// climbing while gap is 0.
int ZuTree::stepBackward(ZuTreeIterator* it, uint32_t gap, uint32_t* found) {
  *found = 0;
  it->positioned = 0;
  unsigned char n[ZuTmpFile::kPageSize];
  if (it->depth == 0) return 0;
  if (readNode(it->nodes[it->depth - 1], n) != 0) return 1;
  for (;;) {
    uint32_t child = childOf(n, gap);
    if (child != 0) {
      if (descend(it, gap, child, n) != 0) return 1;
      gap = childrenOf(n) - 1u;
      continue;
    }
    while (gap == 0) {
      --it->depth;
      if (it->depth == 0) return 0;
      gap = it->indexes[it->depth - 1];
      if (readNode(it->nodes[it->depth - 1], n) != 0) return 1;
    }
    --gap;
    it->indexes[it->depth - 1] = gap;
    if (!deletedAt(n, gap)) {
      it->positioned = 1;
      *found = 1;
      return 0;
    }
  }
}

int ZuTree::current(ZuTreeIterator* it, void* key, void* data) {
  unsigned char n[ZuTmpFile::kPageSize];
  if (readNode(it->nodes[it->depth - 1], n) != 0) return 1;
  const unsigned char* at = keyOf(n, it->indexes[it->depth - 1]);
  if (key != nullptr) memcpy(key, at, keyLength_);
  if (data != nullptr) memcpy(data, at + keyLength_, dataLength_);
  return 0;
}

int ZuTree::getFirst(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator) {
  ZuTreeIterator* it = restart(iterator);
  *found = 0;
  if (root_ == 0) return 0;
  // Gap 0 of the root makes stepForward descend to the leftmost leaf.
  it->nodes[0] = root_;
  it->indexes[0] = 0;
  it->depth = 1;
  if (stepForward(it, 0, found) != 0) return 1;
  return *found ? current(it, key, data) : 0;
}

int ZuTree::getLast(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator) {
  ZuTreeIterator* it = restart(iterator);
  *found = 0;
  if (root_ == 0) return 0;
  unsigned char n[ZuTmpFile::kPageSize];
  if (readNode(root_, n) != 0) return 1;
  it->nodes[0] = root_;
  it->depth = 1;
  // The root's last child gap leads to the rightmost leaf.
  if (stepBackward(it, childrenOf(n) - 1u, found) != 0) return 1;
  return *found ? current(it, key, data) : 0;
}

int ZuTree::getNext(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator) {
  ZuTreeIterator* it = use(iterator);
  *found = 0;
  if (it->depth == 0) return 0;
  uint32_t top = it->indexes[it->depth - 1];
  // After a returned entry the walk moves past it; when positioned was cleared, the stored index
  // is tried as it is.
  if (stepForward(it, it->positioned ? top + 1 : top, found) != 0) return 1;
  return *found ? current(it, key, data) : 0;
}

int ZuTree::getPrevious(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator) {
  ZuTreeIterator* it = use(iterator);
  *found = 0;
  if (it->depth == 0) return 0;
  // stepBackward takes key index - 1, so the current key itself is not returned again.
  if (stepBackward(it, it->indexes[it->depth - 1], found) != 0) return 1;
  return *found ? current(it, key, data) : 0;
}

// ---- adding ----

int ZuTree::add(const void* key, const void* data, uint32_t* found) {
  *found = 0;
  // usable_ is false when a node cannot hold three children, or after tooDeep.
  if (!usable_) {
    addError(ZU_ERR_TREE_UNUSABLE) << static_cast<uint32_t>(keyLength_ + dataLength_);
    return 1;
  }
  if (ensureBuffers() != 0) return 1;
  // Copied because a split swaps this buffer with the median buffer.
  memcpy(pendingKey_, key, keyLength_);
  if (dataLength_ != 0) memcpy(pendingData_, data, dataLength_);
  // A new entry is always live.
  if (markerSize_ != 0) pendingData_[dataLength_] = 0;
  // First entry: a root leaf with one key and no children.
  if (root_ == 0) {
    uint32_t node = 0;
    if (makeNode(&node) != 0) return 1;
    unsigned char n[ZuTmpFile::kPageSize];
    if (readNode(node, n) != 0) return 1;
    insertEntry(n, 0, pendingKey_, pendingData_, 0);
    if (writeNode(n) != 0) return 1;
    root_ = node;
    count_ = 1;
    iterator_.initialize(this);
    return 0;
  }
  uint32_t node = 0;
  uint32_t index = 0;
  int duplicates = (flags_ & kDuplicates) != 0;
  changed_ = false;
  // With duplicates the search lands past the run of equal keys and reports nothing found;
  // without, a live equal key ends the add with *found set.
  if (treeSearch(pendingKey_, &node, &index, found, &iterator_, duplicates) != 0) return 1;
  if (*found) return 0;
  unsigned char n[ZuTmpFile::kPageSize];
  if (readNode(node, n) != 0) return 1;
  uint32_t keys = childrenOf(n) - 1u;
  // Relative keys are stored less the leaf's base; a split carries the
  // absolute key up.
  unsigned char stored[4];
  const unsigned char* storedKey = pendingKey_;
  // Relative keys: the 4-byte key is stored less the iterator's base.
  if (flags_ & kRelative) {
    relativeBase_ = iterator_.base;
    store32(stored, load32(pendingKey_) - relativeBase_);
    storedKey = stored;
  }
  // A deleted entry at the insertion point lies between the right neighbours in the leaf, so it is
  // reused in place with no shift and no split.
  if (index < keys && deletedAt(n, index)) {
    unsigned char* at = keyOf(n, index);
    memcpy(at, storedKey, keyLength_);
    memcpy(at + keyLength_, pendingData_, dataLength_ + markerSize_);
    changed_ = true;
    if (writeNode(n) != 0) return 1;
  } else if (childrenOf(n) < maxChildren_) {
    insertEntry(n, index, storedKey, pendingData_, 0);
    changed_ = true;
    if (writeNode(n) != 0) return 1;
  } else {
    // A full leaf splits, upward as far as needed.
    if (insertWithSplit(&iterator_, node, index) != 0) return 1;
  }
  ++count_;
  iterator_.positioned = 0;
  // The saved path no longer fits the changed nodes, so the iterator is cleared.
  iterator_.depth = 0;
  return 0;
}

int ZuTree::insertWithSplit(ZuTreeIterator* it, uint32_t /*node*/, uint32_t index) {
  unsigned char n[ZuTmpFile::kPageSize];
  // A path full from leaf to root grows the tree by one level.
  uint32_t full = 0;
  // Counts full nodes from the leaf upward; the first node with room stops the splits there.
  for (uint32_t level = it->depth; level-- > 0;) {
    if (readNode(it->nodes[level], n) != 0) return 1;
    if (childrenOf(n) < maxChildren_) break;
    ++full;
  }
  // A new root would need one level more than the path can hold.
  if (full == it->depth && it->depth >= ZuTreeIterator::kMaxDepth) return tooDeep();
  // Every node the splits need is made first, so that running out of
  // space leaves the tree as the search left it.
  uint32_t fresh[ZuTreeIterator::kMaxDepth + 1];
  // One new node per split, plus a new root when every node on the path is full.
  uint32_t needed = full + (full == it->depth ? 1 : 0);
  for (uint32_t k = 0; k < needed; ++k) {
    if (makeNode(&fresh[k]) != 0) {
      while (k-- > 0) {
        storage_.tmpFreeSpace(fresh[k], nodeSize_);
        --nodeCount_;
      }
      return 1;
    }
  }
  changed_ = true;
  uint32_t used = 0;
  uint32_t right = 0;
  uint32_t level = it->depth - 1;
  for (;;) {
    uint32_t node = it->nodes[level];
    if (readNode(node, n) != 0) return 1;
    // The carried key and the new right node from the split below go into the first node with
    // room.
    if (childrenOf(n) < maxChildren_) {
      uint32_t absolute = load32(pendingKey_);
      if (flags_ & kRelative) store32(pendingKey_, absolute - relativeBase_);
      insertEntry(n, index, pendingKey_, pendingData_, right);
      if (writeNode(n) != 0) return 1;
      if ((flags_ & kRelative) && right != 0) return doDecKeys(right, absolute);
      return 0;
    }
    uint32_t made = fresh[used++];
    // split leaves the key to carry up in the median buffers; the swap makes it the pending entry
    // without copying.
    if (split(node, index, right, made) != 0) return 1;
    unsigned char* swapKey = pendingKey_;
    pendingKey_ = medianKey_;
    medianKey_ = swapKey;
    unsigned char* swapData = pendingData_;
    pendingData_ = medianData_;
    medianData_ = swapData;
    right = made;
    // Splitting the root: the new root gets the old root as child 0, then the median and the new
    // node as child 1.
    if (level == 0) {
      uint32_t top = fresh[used++];
      if (readNode(top, n) != 0) return 1;
      setChild(n, 0, root_);
      insertEntry(n, 0, pendingKey_, pendingData_, right);
      if (writeNode(n) != 0) return 1;
      root_ = top;
      if (flags_ & kRelative) return doDecKeys(right, load32(pendingKey_));
      return 0;
    }
    // Going up a level, the key stored just before the parent's gap is taken off relativeBase_.
    if (flags_ & kRelative) {
      uint32_t taken = it->indexes[level - 1];
      if (taken > 0) {
        unsigned char parent[ZuTmpFile::kPageSize];
        if (readNode(it->nodes[level - 1], parent) != 0) return 1;
        relativeBase_ -= load32(keyOf(parent, taken - 1));
      }
    }
    --level;
    // The carried key goes where this level's path left the node.
    index = it->indexes[level];
  }
}

int ZuTree::split(uint32_t node, uint32_t index, uint32_t rightChild, uint32_t newNode) {
  unsigned char n[ZuTmpFile::kPageSize];
  unsigned char d[ZuTmpFile::kPageSize];
  if (readNode(node, n) != 0 || readNode(newNode, d) != 0) return 1;
  uint32_t keys = childrenOf(n) - 1u;
  // E.g. maxChildren_ 5, 4 keys, h 2: inserting at 3 moves key 3 on, sends key 2 up and puts the
  // new key first in the new node; inserting at 2 moves keys 2 and 3 and sends the new key up;
  // inserting at 1 sends key 1 up.
  uint32_t h = maxChildren_ / 2u;
  uint32_t from = index > h ? h + 1 : h;  // first entry that moves
  // Child slot `from` and the entries after it move to the new node.
  memcpy(d + kNodeHeader, n + kNodeHeader + from * entrySize_, (keys - from) * entrySize_ + 4u);
  setChildren(d, static_cast<uint16_t>(keys - from + 1));
  uint32_t median = index > h ? h : (index < h ? h - 1 : h);
  if (index != h) {
    memcpy(medianKey_, keyOf(n, median), keyLength_);
    memcpy(medianData_, keyOf(n, median) + keyLength_, dataLength_ + markerSize_);
  } else {
    memcpy(medianKey_, pendingKey_, keyLength_);
    memcpy(medianData_, pendingData_, dataLength_ + markerSize_);
    // When the new key is the median, its right child becomes the new node's first child.
    setChild(d, 0, rightChild);
  }
  // The full node keeps the entries before the median and its left child.
  unsigned char* cut = keyOf(n, median);
  // Clears everything from the median on, so moved entries leave no stale bytes past the child
  // count.
  memset(cut, 0, static_cast<size_t>(nodeSize_) - static_cast<size_t>(cut - n));
  setChildren(n, static_cast<uint16_t>(median + 1));
  if (index > h) {
    // index - h - 1 because the new node starts at old entry h + 1.
    insertEntry(d, index - h - 1, pendingKey_, pendingData_, rightChild);
  } else if (index < h) {
    insertEntry(n, index, pendingKey_, pendingData_, rightChild);
  }
  if (writeNode(n) != 0 || writeNode(d) != 0) return 1;
  return 0;
}

int ZuTree::doDecKeys(uint32_t /*node*/, uint32_t /*key*/) { return 0; }

// Adds, for each level above the last, the key just before the gap the path took; a gap of 0 adds
// nothing. E.g. a root gap of 2 with root keys 10, 40, 70 adds 40.
int ZuTree::pathBase(const ZuTreeIterator* it, uint32_t* base) {
  unsigned char n[ZuTmpFile::kPageSize];
  *base = 0;
  for (uint32_t level = 0; level + 1 < it->depth; ++level) {
    uint32_t taken = it->indexes[level];
    if (taken == 0) continue;
    if (readNode(it->nodes[level], n) != 0) return 1;
    *base += load32(keyOf(n, taken - 1));
  }
  return 0;
}

// The mark sits in bytes 2 and 3 of the node.
uint16_t ZuTree::markOf(const unsigned char* n) { return load16(n + 2); }
void ZuTree::setMark(unsigned char* n, uint16_t mark) { store16(n + 2, mark); }
uint32_t ZuTree::key32(const unsigned char* n, uint32_t i) const { return load32(keyOf(n, i)); }
void ZuTree::setKey32(unsigned char* n, uint32_t i, uint32_t key) const { store32(keyOf(n, i), key); }

// ---- lookups and changes ----

int ZuTree::doesExist(const void* key, uint32_t* found) {
  uint32_t node = 0;
  uint32_t index = 0;
  // The search moves the tree's own iterator.
  return treeSearch(key, &node, &index, found, &iterator_, 0);
}

int ZuTree::getData(const void* key, void* data, uint32_t* found, ZuTreeIterator* iterator) {
  ZuTreeIterator* it = use(iterator);
  uint32_t node = 0;
  uint32_t index = 0;
  if (treeSearch(key, &node, &index, found, it, 0) != 0) return 1;
  if (!*found) return 0;
  // The search stops at the first live entry of the run of equal keys.
  return data != nullptr ? current(it, nullptr, data) : 0;
}

int ZuTree::changeData(const void* key, const void* data) {
  uint32_t node = 0;
  uint32_t index = 0;
  uint32_t found = 0;
  if (treeSearch(key, &node, &index, &found, &iterator_, 0) != 0) return 1;
  if (!found) return 0;
  return changeCurrentData(data, &iterator_);
}

// Overwrites only the data bytes; key and marker stay.
int ZuTree::changeCurrentData(const void* data, ZuTreeIterator* iterator) {
  ZuTreeIterator* it = use(iterator);
  if (!it->positioned || it->depth == 0) {
    addError(ZU_ERR_TREE_NOT_POSITIONED);
    return 1;
  }
  unsigned char n[ZuTmpFile::kPageSize];
  if (readNode(it->nodes[it->depth - 1], n) != 0) return 1;
  memcpy(keyOf(n, it->indexes[it->depth - 1]) + keyLength_, data, dataLength_);
  return writeNode(n);
}

// The paths hold kMaxDepth levels; a deeper tree is not used any further.
int ZuTree::tooDeep() {
  // Every later add then fails at once.
  usable_ = false;
  addError(ZU_ERR_TREE_TOO_DEEP) << ZuTreeIterator::kMaxDepth;
  return 1;
}

// Deleting and re-keying need the marker byte, so a tree built without markers refuses them.
int ZuTree::refuseDeletion() {
  addError(ZU_ERR_TREE_NO_MARKERS);
  return 1;
}

// In a leaf with two or more keys the entry is removed by shifting; otherwise it is only marked,
// so inner nodes keep their separators and no node is left without a key.
int ZuTree::deleteCurrent(ZuTreeIterator* iterator) {
  if (markerSize_ == 0) return refuseDeletion();
  ZuTreeIterator* it = use(iterator);
  if (!it->positioned || it->depth == 0) {
    addError(ZU_ERR_TREE_NOT_POSITIONED);
    return 1;
  }
  unsigned char n[ZuTmpFile::kPageSize];
  if (readNode(it->nodes[it->depth - 1], n) != 0) return 1;
  uint32_t i = it->indexes[it->depth - 1];
  uint32_t keys = childrenOf(n) - 1u;
  if (childOf(n, 0) == 0 && keys >= 2) {
    unsigned char* at = keyOf(n, i);
    memmove(at, at + entrySize_, (keys - 1 - i) * entrySize_);
    memset(keyOf(n, keys - 1), 0, entrySize_ - 4u);
    setChildren(n, static_cast<uint16_t>(keys));
  } else {
    keyOf(n, i)[keyLength_ + dataLength_] = 1;
  }
  if (writeNode(n) != 0) return 1;
  --count_;
  // The index now names the next entry or the marked one, which getNext then handles.
  it->positioned = 0;
  return 0;
}

// With duplicates, walks the run of equal keys comparing data bytes to pick the entry; without,
// the first live match is deleted whatever its data.
int ZuTree::deleteKeyAndData(const void* key, const void* data, uint32_t* found) {
  *found = 0;
  if (markerSize_ == 0) return refuseDeletion();
  uint32_t node = 0;
  uint32_t index = 0;
  uint32_t hit = 0;
  if (treeSearch(key, &node, &index, &hit, &iterator_, 0) != 0) return 1;
  if (hit && (flags_ & kDuplicates)) {
    // Search the run of equal keys for the entry holding these data.
    unsigned char n[ZuTmpFile::kPageSize];
    for (;;) {
      if (readNode(iterator_.nodes[iterator_.depth - 1], n) != 0) return 1;
      const unsigned char* at = keyOf(n, iterator_.indexes[iterator_.depth - 1]);
      if (compareKeys(at, key) != 0) {
        hit = 0;
        break;
      }
      if (memcmp(at + keyLength_, data, dataLength_) == 0) break;
      // stepForward skips deleted entries; no hit past the last key ends the run.
      if (stepForward(&iterator_, iterator_.indexes[iterator_.depth - 1] + 1, &hit) != 0) return 1;
      if (!hit) break;
    }
  }
  if (!hit) return 0;
  *found = 1;
  return deleteCurrent(&iterator_);
}

// Done as read data, delete, then add; without duplicates a new key that already exists is refused
// before anything changes.
int ZuTree::changeKey(const void* oldKey, const void* newKey) {
  if (markerSize_ == 0) return refuseDeletion();
  if (ensureBuffers() != 0) return 1;
  uint32_t node = 0;
  uint32_t index = 0;
  uint32_t found = 0;
  if (treeSearch(oldKey, &node, &index, &found, &iterator_, 0) != 0) return 1;
  if (!found) return 0;
  if (!(flags_ & kDuplicates) && compareKeys(oldKey, newKey) != 0) {
    if (treeSearch(newKey, &node, &index, &found, &iterator_, 0) != 0) return 1;
    if (found) {
      addError(ZU_ERR_TREE_KEY_EXISTS);
      return 1;
    }
    // The search for the new key moved iterator_, so the old key is found again.
    if (treeSearch(oldKey, &node, &index, &found, &iterator_, 0) != 0) return 1;
  }
  // One byte more keeps the allocation above zero when the data length is 0.
  unsigned char* data = static_cast<unsigned char*>(malloc(dataLength_ + 1u));
  if (data == nullptr) {
    ramAddMemoryError();
    return 1;
  }
  int result = current(&iterator_, nullptr, data);
  if (result == 0) result = deleteCurrent(&iterator_);
  if (result == 0) result = add(newKey, data, &found);
  free(data);
  return result;
}
