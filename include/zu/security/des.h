// DES of the library's own in CBC mode, and the triple-DES and single-DES
// forms with the chaining of one database protocol built from it.
#ifndef ZU_SECURITY_DES_H
#define ZU_SECURITY_DES_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/security/crypto.h"

// DES in CBC mode. The key schedule is built for the direction SetKey is
// given; ProcessBlock's direction only decides whether the chain is mixed
// in before (encryption) or after (decryption). Keys (parity bits ignored)
// and blocks are big-endian. With a zero IV one block is plain DES.
class ZU_EXPORT DESwCBCEncryptor : public ZuCrypto {
 public:
  DESwCBCEncryptor() : ZuCrypto(iv_, chain_, 8) {}
  ~DESwCBCEncryptor() override;

  void SetKey(const unsigned char* key, CipherDir direction) override;  // 8 bytes
  void SetIV(const unsigned char* iv) override;                        // 8 bytes
  void ProcessBlock(unsigned char* block, const unsigned char* chain, CipherDir direction) override;

  // The schedule's DES operation on one block, no chaining.
  void cipherBlock(unsigned char* block) const;

 private:
  unsigned char key_[8] = {};
  unsigned char iv_[8] = {};
  unsigned char chain_[8] = {};
  // Per round, the eight 6-bit subkey pieces in the order the round
  // function reads them (see des.cpp).
  uint32_t schedule_[32] = {};
};

// Single DES with its own chaining: output = DES(input) XOR register, and
// the register becomes the input block (so with a decryption key this is
// CBC decryption). ProcessBlock ignores its chain and direction arguments.
class ZU_EXPORT DESwCBCEncryptorOracle : public ZuCrypto {
 public:
  DESwCBCEncryptorOracle() : ZuCrypto(iv_, chain_, 8) {}
  ~DESwCBCEncryptorOracle() override;

  void SetKey(const unsigned char* key, CipherDir direction) override;  // 8 bytes
  void SetIV(const unsigned char* iv) override;
  void ProcessBlock(unsigned char* block, const unsigned char* chain, CipherDir direction) override;

 private:
  DESwCBCEncryptor des_;
  unsigned char iv_[8] = {};
  unsigned char chain_[8] = {};
};

// Key handling shared by the two triple-DES forms: a 24-byte key K1 K2 K3,
// or a 16-byte key K1 K2 with K1 again as K3 at strength 112. After SetKey
// the next block prepares E(K1), D(K2), E(K3); the Reset calls prepare the
// reverse, D(K3), E(K2), D(K1), at once.
class ZU_EXPORT ZuDES3OracleBase : public ZuCrypto {
 public:
  ~ZuDES3OracleBase() override;

  // 112: 16-byte keys; any other strength: 24-byte keys (the default 168).
  void setCipherStrength(int32_t bits);
  int32_t getCipherStrength() const { return strength_; }

  void SetKey(const unsigned char* key, CipherDir direction) override;  // direction unused
  void SetIV(const unsigned char* iv) override;                        // 8 bytes

 protected:
  ZuDES3OracleBase() : ZuCrypto(iv_, chain_, 8) {}
  void copyKey(const unsigned char* key);
  void prepareForward();
  void prepareReverse();
  // Prepares the forward schedules when the key changed, then runs the
  // three ciphers over the block.
  void cipherThree(unsigned char* block);

  unsigned char key_[24] = {};
  unsigned char iv_[8] = {};
  unsigned char chain_[8] = {};
  int32_t strength_ = 168;
  DESwCBCEncryptor first_;
  DESwCBCEncryptor second_;
  DESwCBCEncryptor third_;
};

// output = third(second(first(input))) XOR register; the register becomes
// the input block. After ResetKeyAndIV this is triple-DES CBC decryption.
class ZU_EXPORT DES3EncryptorOracle : public ZuDES3OracleBase {
 public:
  DES3EncryptorOracle() = default;
  void ProcessBlock(unsigned char* block, const unsigned char* chain, CipherDir direction) override;
  // Copies the key, prepares the reverse schedules, sets IV and register.
  void ResetKeyAndIV(const unsigned char* key, const unsigned char* iv);
};

// The block is XORed with the register, then runs through the three
// ciphers; the register becomes the output block. After SetKey this is
// triple-DES CBC encryption.
class ZU_EXPORT DES3EncryptorOracleE : public ZuDES3OracleBase {
 public:
  DES3EncryptorOracleE() = default;
  void ProcessBlock(unsigned char* block, const unsigned char* chain, CipherDir direction) override;
  // Copies the key and prepares the reverse schedules.
  void ResetKey(const unsigned char* key);
};

#endif
