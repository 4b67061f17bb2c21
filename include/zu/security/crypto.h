// The cipher interface: one block (or stream) operation per cipher class,
// with the cipher-block-chaining driver around it here.
#ifndef ZU_SECURITY_CRYPTO_H
#define ZU_SECURITY_CRYPTO_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/base/object.h"

enum CipherDir : int32_t {
  ZU_ENCRYPT = 0,
  ZU_DECRYPT = 1,
};

// A block cipher in CBC mode, or a stream cipher (block size 0). Each
// concrete class owns its key, IV and chaining register storage and points
// the base at the last two. The cipher operations report nothing. One
// thread at a time.
class ZU_EXPORT ZuCrypto : public ZuObject {
 public:
  // The largest block any cipher uses (AES); the drivers chain through
  // buffers of this size.
  static constexpr uint16_t MAX_BLOCK_SIZE = 16;

  ~ZuCrypto() override = default;
  ZuCrypto(const ZuCrypto&) = delete;
  ZuCrypto& operator=(const ZuCrypto&) = delete;

  // REQUIRES: key holds the bytes the cipher's key needs.
  virtual void SetKey(const unsigned char* key, CipherDir direction) = 0;
  // Copies one block into both the IV and the chaining register.
  virtual void SetIV(const unsigned char* iv) = 0;
  // One block in place; chain is the block it is chained with. Base: no-op.
  virtual void ProcessBlock(unsigned char* block, const unsigned char* chain, CipherDir direction);
  // A stream cipher's whole operation. Base: no-op.
  virtual void ProcessData(uint32_t length, const unsigned char* input, unsigned char* output);

  // Whole messages of n = ceil(length / block size) blocks, the last one
  // processed whole. In place (input == output) encryption restarts at the
  // IV and leaves the chaining register alone; every other form goes on
  // from the chaining register and leaves it at the last ciphertext block.
  // REQUIRES: input and output each hold n blocks and do not partly overlap.
  void EncryptData(const unsigned char* input, unsigned char* output, uint32_t length);
  void DecryptData(const unsigned char* input, unsigned char* output, uint32_t length);
  void DecryptMoreData(const unsigned char* input, unsigned char* output, uint32_t length);
  // CBC encryption from the IV, chaining register untouched. Bytes of the
  // last block past length are taken as zeros, never read.
  // REQUIRES: output holds n blocks.
  void ProcessString(const unsigned char* input, uint32_t length, unsigned char* output);
  void ProcessString(const unsigned char* text, unsigned char* output);

  uint16_t getBlockSize() const { return blockSize; }
  int isChanged() const { return changed; }

 protected:
  // iv and chain: the concrete class's storage of blockSize bytes each.
  ZuCrypto(unsigned char* iv, unsigned char* chain, uint16_t size)
      : ivStorage(iv), chainStorage(chain), blockSize(size) {}

  unsigned char* ivStorage;
  unsigned char* chainStorage;
  int32_t changed = 1;  // key or parameters changed since last prepared
  uint16_t blockSize;
};

// target[i] ^= source[i] for length bytes.
ZU_EXPORT void xorbuf(unsigned char* target, const unsigned char* source, uint32_t length);

#endif
