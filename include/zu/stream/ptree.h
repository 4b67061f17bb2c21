// A tree whose keys are positions in a sequence: inserting or removing at a
// position shifts every later entry by one while touching only the keys on
// one search path, because stored keys are relative to the separator left
// of their node.
#ifndef ZU_STREAM_PTREE_H
#define ZU_STREAM_PTREE_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/stream/tree.h"

// One thread at a time.
class ZU_EXPORT ZuPTree : public ZuTree {
 public:
  explicit ZuPTree(uint16_t dataLength, uint16_t cacheSize = kDefaultCache);

  // Entries at position and after move up by one; the new entry takes it.
  int addAtPos(uint32_t position, const void* data);
  // Entries at position and after move up by one; position stays free.
  int addHoleAtPos(uint32_t position);
  // Removes the entry at position (found tells whether there was one) and
  // moves every later entry down by one.
  int deleteKeyAtPos(uint32_t position, uint32_t* found);

  // Keys come back as absolute positions.
  int getFirst(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator) override;
  int getNext(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator) override;
  int getPrevious(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator) override;
  int getLast(void* key, void* data, uint32_t* found, ZuTreeIterator* iterator) override;
  int treeSearch(const void* key, uint32_t* node, uint32_t* index, uint32_t* found,
                 ZuTreeIterator* iterator, int descend) override;
  int split(uint32_t node, uint32_t index, uint32_t rightChild, uint32_t newNode) override;
  // From node down along child 0: each marked node (keys still absolute)
  // gets amount taken off its keys and loses its mark.
  int doDecKeys(uint32_t node, uint32_t amount) override;

 private:
  int absolute(int result, void* key, uint32_t found, ZuTreeIterator* iterator);
  // Takes the shift of one search back off the path it changed.
  int undoShift(ZuTreeIterator* iterator, uint32_t amount);

  int insertMode_ = 0;
  int deleteMode_ = 0;
};

#endif
