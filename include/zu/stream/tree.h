// An ordered map from fixed-length keys to fixed-length data, kept as a
// B-tree whose nodes each fill one page of a ZuTmpFile, so that a tree can
// grow beyond memory. Entries may carry deletion markers, keys may repeat,
// and a derived tree may make keys relative (see the positional tree).
#ifndef ZU_STREAM_TREE_H
#define ZU_STREAM_TREE_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"
#include "zu/stream/tmp_file.h"

class ZuTree;

using ZuTreeCompare = int16_t (*)(const void* first, const void* second, uint16_t length);
using ZuTreeAltCompare = int16_t (*)(void* context, const void* first, const void* second);

// A path from the root to one entry (positioned) or to the gap before an
// entry of a leaf (after a failed search). One thread at a time.
class ZU_EXPORT ZuTreeIterator : public ZuObject {
 public:
  static constexpr uint32_t kMaxDepth = 32;

  ZuTreeIterator() = default;
  void initialize(ZuTree* tree);

  ZuTree* tree = nullptr;
  uint32_t nodes[kMaxDepth] = {};    // node offsets, root first
  uint32_t indexes[kMaxDepth] = {};  // child taken; at the top the entry or gap
  uint32_t depth = 0;                // levels in use
  uint32_t base = 0;                 // relative-key mode: sum of separators above
  uint32_t positioned = 0;
};

// One thread at a time; the storage locks itself unless made with noLock.
class ZU_EXPORT ZuTree : public ZuObject {
 public:
  static constexpr uint32_t kNodeHeader = 8;
  static constexpr uint16_t kMaxChildren = 49;
  static constexpr uint16_t kDefaultCache = 32768;

  // cacheSize is the storage's page cache (tests use the smallest).
  ZuTree(uint16_t keyLength, uint16_t dataLength, ZuTreeCompare compareFunction,
         int deletionMarkers, int duplicates, uint32_t noLock,
         uint16_t cacheSize = kDefaultCache);
  ~ZuTree() override;
  ZuTree(const ZuTree&) = delete;
  ZuTree& operator=(const ZuTree&) = delete;

  // All return 0, or 1 with an error; found outputs tell the outcome.
  // A null iterator means the tree's own.
  int add(const void* key, const void* data, uint32_t* found);
  int doesExist(const void* key, uint32_t* found);
  int getData(const void* key, void* data, uint32_t* found, ZuTreeIterator* iterator);
  int changeData(const void* key, const void* data);
  int changeCurrentData(const void* data, ZuTreeIterator* iterator);
  // Moves an entry to a new key. An absent old key changes nothing (0); a
  // new key already present without duplicates changes nothing (1).
  int changeKey(const void* oldKey, const void* newKey);
  int deleteKeyAndData(const void* key, const void* data, uint32_t* found);
  int deleteCurrent(ZuTreeIterator* iterator);
  void reset();

  virtual int getFirst(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator);
  virtual int getNext(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator);
  virtual int getPrevious(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator);
  virtual int getLast(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator);
  // descend 0: stop at the first live entry equal to key (found 1, the
  // iterator positioned). descend 1: go to the leaf gap after every equal
  // key. node and index name the leaf gap when nothing was found.
  virtual int treeSearch(const void* key, uint32_t* node, uint32_t* index, uint32_t* found,
                         ZuTreeIterator* iterator, int descend);
  // Divides the full node around the pending entry going to index with its
  // right child; the median is left in the median buffers.
  virtual int split(uint32_t node, uint32_t index, uint32_t rightChild, uint32_t newNode);
  virtual int doDecKeys(uint32_t node, uint32_t key);

  uint16_t getKeyLength() const { return keyLength_; }
  uint16_t getDataLength() const { return dataLength_; }
  uint16_t getMaxChildren() const { return maxChildren_; }
  uint16_t getEntrySize() const { return entrySize_; }
  uint16_t getNodeSize() const { return nodeSize_; }
  uint32_t getRoot() const { return root_; }
  uint32_t getCount() const { return count_; }
  uint16_t getNodeCount() const { return nodeCount_; }
  uint16_t getMaxDepth() const { return maxDepth_; }
  bool isUsable() const { return usable_; }
  ZuTmpFile& storage() { return storage_; }

 protected:
  static constexpr uint8_t kMarkers = 1;
  static constexpr uint8_t kDuplicates = 2;
  static constexpr uint8_t kRelative = 4;

  int16_t compareKeys(const void* first, const void* second) const;
  int readNode(uint32_t node, unsigned char* buffer);
  int writeNode(const unsigned char* buffer);
  int makeNode(uint32_t* node);
  // Node buffer accessors (a full node read into memory).
  uint16_t childrenOf(const unsigned char* n) const;
  void setChildren(unsigned char* n, uint16_t children) const;
  uint32_t childOf(const unsigned char* n, uint32_t i) const;
  void setChild(unsigned char* n, uint32_t i, uint32_t child) const;
  unsigned char* keyOf(unsigned char* n, uint32_t i) const;
  const unsigned char* keyOf(const unsigned char* n, uint32_t i) const;
  bool deletedAt(const unsigned char* n, uint32_t i) const;
  // Inserts entry (key, data with marker byte) at i with right child.
  void insertEntry(unsigned char* n, uint32_t i, const void* key, const void* dataMarker,
                   uint32_t rightChild) const;
  ZuTreeIterator* use(ZuTreeIterator* iterator) { return iterator ? iterator : &iterator_; }
  // The iterator to use, emptied: no path, not on an entry.
  ZuTreeIterator* restart(ZuTreeIterator* iterator);
  // Leaves the node at the top of the path by its gap into child, read
  // into n.
  int descend(ZuTreeIterator* it, uint32_t gap, uint32_t child, unsigned char* n);
  // Steps from the gap at the top of the path to the next or previous live
  // entry; found 0 and the path emptied past either end.
  int stepForward(ZuTreeIterator* it, uint32_t gap, uint32_t* found);
  int stepBackward(ZuTreeIterator* it, uint32_t gap, uint32_t* found);
  int current(ZuTreeIterator* it, void* key, void* data);
  int insertWithSplit(ZuTreeIterator* it, uint32_t node, uint32_t index);
  int refuseDeletion();
  int tooDeep();
  // Relative-key mode: the sum of the separators left of the children the
  // path takes, which turns a stored key into an absolute one.
  int pathBase(const ZuTreeIterator* it, uint32_t* base);
  static uint16_t markOf(const unsigned char* n);
  static void setMark(unsigned char* n, uint16_t mark);
  uint32_t key32(const unsigned char* n, uint32_t i) const;
  void setKey32(unsigned char* n, uint32_t i, uint32_t key) const;
  int ensureBuffers();

  uint16_t keyLength_;
  uint16_t dataLength_;
  ZuTreeCompare compare_;
  ZuTreeAltCompare altCompare_ = nullptr;
  void* altContext_ = nullptr;
  uint8_t flags_;
  uint16_t maxChildren_;
  uint16_t entrySize_;
  uint16_t nodeSize_;
  uint16_t markerSize_;
  ZuTmpFile storage_;
  ZuTreeIterator iterator_;
  uint32_t root_ = 0;
  uint32_t relativeBase_ = 0;
  // The pending entry carried up a split and the median a split leaves.
  unsigned char* pendingKey_ = nullptr;
  unsigned char* medianKey_ = nullptr;
  unsigned char* pendingData_ = nullptr;  // data then marker byte
  unsigned char* medianData_ = nullptr;
  uint32_t count_ = 0;
  uint16_t nodeCount_ = 0;
  uint16_t maxDepth_ = 0;
  uint16_t lastDepth_ = 0;
  bool usable_ = true;
  bool changed_ = false;  // the last add touched a node
};

// Keys that begin with an unsigned 32-bit number, compared by it alone.
ZU_EXPORT int16_t treeZUSIZE_TCompare(const void* first, const void* second, uint16_t length);

#endif
