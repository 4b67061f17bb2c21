// A growable byte stream for building and receiving wire messages. The
// newest two blocks stay in memory so that recent data (length prefixes,
// headers) can be patched and sent cheaply; older blocks spill to a private
// temporary file. Offsets are stream offsets. One thread at a time.
#ifndef ZU_NET_BLK_TMP_FILE_H
#define ZU_NET_BLK_TMP_FILE_H

#include "zu/base/export.h"

#include <sys/types.h>

#include <cstdint>

#include "zu/base/object.h"

class ZuSock;

// Results are 0 success, 1 failure unless said otherwise.
class ZU_EXPORT BlkTmpFile : public ZuObject {
 public:
  // blockSize: capacity of each tail buffer; 0 is refused by initialize.
  explicit BlkTmpFile(uint32_t blockSize);
  ~BlkTmpFile() override;
  BlkTmpFile(const BlkTmpFile&) = delete;
  BlkTmpFile& operator=(const BlkTmpFile&) = delete;

  // bigEndianNative: nonzero makes the readBE* reads copy bytes as they
  // are; its truth also makes every other integer reversed (swap).
  int initialize(uint16_t bigEndianNative);
  // Empty again; storage and the file stay.
  void clear();
  // clear, and the temporary file deleted.
  void clearAndClose();

  int append(const void* data, uint32_t count);
  int appendInt8(uint8_t value);
  int appendInt16(uint16_t value);
  int appendInt32(uint32_t value);
  int appendInt64(uint64_t value);

  // At the cursor, which advances by the width even when the read fails.
  int readInt16(void* out);
  int readInt32(void* out);
  int readInt64(void* out);
  int readBEInt16(void* out);
  int readBEInt32(void* out);
  int readBEInt64(void* out);

  int read(uint32_t offset, void* out, uint32_t count);
  // Overwrites in place; a write reaching past the end grows the stream, a
  // write starting past the end is refused.
  int write(uint32_t offset, const void* data, uint32_t count);
  // The byte at offset and how many bytes follow it there (0 beyond the
  // data). forWrite 1: the caller may change them; they go back to the
  // file on the next lending or transfer. Valid until the next call.
  int tmpPointer(uint32_t offset, void** pointer, uint32_t* available, uint16_t forWrite);
  // Appends count bytes of from starting at offset in it.
  int copy(uint32_t offset, BlkTmpFile* from, uint32_t count);
  int truncate(uint32_t newLength);

  // Receives at least count bytes (peek goes to readPipe); a closed
  // connection sets *ended and succeeds when ended is given.
  int appendFromWire(ZuSock* socket, uint32_t count, int unused, int peek, int* ended);
  int writeToWire(uint32_t offset, ZuSock* socket, uint32_t count, int unused);

  uint32_t getLength() const { return length_; }
  uint32_t getPosition() const { return cursor_; }
  void setPosition(uint32_t offset) { cursor_ = offset; }
  uint32_t getBlockSize() const { return blockSize_; }
  uint32_t getFileSize() const { return fileSize_; }
  // Null before the file exists.
  const char* getPath() const { return path_; }

 private:
  struct Block {
    unsigned char* data = nullptr;
    uint32_t used = 0;
    uint32_t base = 0;
  };
  struct Copy {
    unsigned char* data = nullptr;
    uint32_t length = 0;
    uint32_t offset = 0;
  };

  int ready();
  int openFile();
  int flushOther();
  void swapBlocks();
  int fileRead(uint32_t offset, void* out, uint32_t count);
  int fileWrite(uint32_t offset, const void* data, uint32_t count);
  int loadCache(uint32_t offset, uint32_t count);
  int readFilePart(uint32_t offset, unsigned char* out, uint32_t count);
  int writeBackWindow();
  void clipCopies();
  int readInt(void* out, uint32_t width, bool reverse);
  int appendInt(const void* value, uint32_t width);

  Block blocks_[2];
  uint32_t current_ = 0;
  const uint32_t blockSize_;
  uint32_t length_ = 0;
  uint32_t cursor_ = 0;
  int handle_ = 0;
  char* path_ = nullptr;
  uint32_t fileSize_ = 0;
  Copy window_;
  uint16_t windowMode_ = 0;
  Copy cache_;
  uint16_t bigEndianNative_ = 1;
  uint16_t swap_ = 0;
  ZuSock* socket_ = nullptr;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

#endif
