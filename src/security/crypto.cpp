/*
 * Chains fixed-size blocks for ZuCrypto. EncryptData, DecryptData and ProcessString split a buffer
 * into blockSize pieces and pass each piece to ProcessBlock together with the chain, which is the
 * previous ciphertext block or the IV. A blockSize of zero skips chaining and sends the whole
 * buffer to ProcessData. chainStorage keeps the last ciphertext block between calls, so
 * consecutive out-of-place calls continue one chain, while in-place encryption and ProcessString
 * start again from ivStorage.
 */
#include "zu/security/crypto.h"

#include <cstring>

void ZuCrypto::ProcessBlock(unsigned char*, const unsigned char*, CipherDir) {}

void ZuCrypto::ProcessData(uint32_t, const unsigned char*, unsigned char*) {}

namespace {

// Rounds up: length 20 with size 8 gives 2 + 1 = 3 blocks, and length 0 gives 0 blocks.
uint32_t blockCount(uint32_t length, uint16_t size) { return length / size + (length % size != 0 ? 1 : 0); }

}  // namespace

void ZuCrypto::EncryptData(const unsigned char* input, unsigned char* output, uint32_t length) {
  const uint16_t size = blockSize;
  if (size == 0) {
    ProcessData(length, input, output);
    return;
  }
  const uint32_t blocks = blockCount(length, size);
  if (input == output) {
    // Restarts at the IV each time, so encrypting a buffer twice in place
    // gives the same result twice.
    unsigned char chain[MAX_BLOCK_SIZE];
    std::memcpy(chain, ivStorage, size);
    for (uint32_t i = 0; i < blocks; ++i) {
      unsigned char* block = output + size_t{i} * size;
      ProcessBlock(block, chain, ZU_ENCRYPT);
      std::memcpy(chain, block, size);
    }
    return;
  }
  // Out of place, each ciphertext block just written to output chains the next one, and the last
  // of them is saved so a later call continues the chain.
  const unsigned char* chain = chainStorage;
  for (uint32_t i = 0; i < blocks; ++i) {
    unsigned char* block = output + size_t{i} * size;
    std::memcpy(block, input + size_t{i} * size, size);
    ProcessBlock(block, chain, ZU_ENCRYPT);
    chain = block;
  }
  // With no blocks, chain still points at chainStorage, so the copy onto itself is skipped.
  if (blocks > 0) std::memcpy(chainStorage, chain, size);
}

void ZuCrypto::DecryptData(const unsigned char* input, unsigned char* output, uint32_t length) {
  const uint16_t size = blockSize;
  if (size == 0) {
    ProcessData(length, input, output);
    return;
  }
  const uint32_t blocks = blockCount(length, size);
  if (input == output) {
    // In place, each block is decrypted in a copy so that its ciphertext can become chainStorage
    // for the next block before the plaintext overwrites it.
    unsigned char copy[MAX_BLOCK_SIZE];
    for (uint32_t i = 0; i < blocks; ++i) {
      unsigned char* block = output + size_t{i} * size;
      std::memcpy(copy, block, size);
      ProcessBlock(copy, chainStorage, ZU_DECRYPT);
      std::memcpy(chainStorage, block, size);
      std::memcpy(block, copy, size);
    }
    return;
  }
  const unsigned char* chain = chainStorage;
  for (uint32_t i = 0; i < blocks; ++i) {
    const unsigned char* cipher = input + size_t{i} * size;
    unsigned char* block = output + size_t{i} * size;
    std::memcpy(block, cipher, size);
    ProcessBlock(block, chain, ZU_DECRYPT);
    // The next block chains on this block's ciphertext in input, not on the decrypted bytes in
    // output.
    chain = cipher;
  }
  if (blocks > 0) std::memmove(chainStorage, chain, size);
}

// Adds nothing to DecryptData, and chainStorage carries the chain from the earlier call.
void ZuCrypto::DecryptMoreData(const unsigned char* input, unsigned char* output, uint32_t length) {
  DecryptData(input, output, length);
}

void ZuCrypto::ProcessString(const unsigned char* input, uint32_t length, unsigned char* output) {
  const uint16_t size = blockSize;
  if (size == 0) {
    ProcessData(length, input, output);
    return;
  }
  // Every call starts from the IV and leaves chainStorage untouched.
  unsigned char chain[MAX_BLOCK_SIZE];
  std::memcpy(chain, ivStorage, size);
  const uint32_t blocks = blockCount(length, size);
  for (uint32_t i = 0; i < blocks; ++i) {
    const size_t done = size_t{i} * size;
    unsigned char* block = output + done;
    // The last block is zero-padded. With length 10 and size 8, the first block takes 8 bytes, the
    // second takes 2, and the second gets 6 zeros.
    const size_t take = length - done < size ? length - done : size;
    // memmove, because input and output may be the same buffer.
    std::memmove(block, input + done, take);
    std::memset(block + take, 0, size - take);
    ProcessBlock(block, chain, ZU_ENCRYPT);
    std::memcpy(chain, block, size);
  }
}

void ZuCrypto::ProcessString(const unsigned char* text, unsigned char* output) {
  // The length stops at the first zero byte, so any bytes after it are not processed.
  ProcessString(text, static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(text))), output);
}

void xorbuf(unsigned char* target, const unsigned char* source, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) target[i] ^= source[i];
}
