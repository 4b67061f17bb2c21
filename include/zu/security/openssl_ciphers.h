// AES, triple-DES and RC4 taken from the OpenSSL library bound at run time
// (ZuCipherCallMapper), behind the ZuCrypto interface. AES and triple-DES
// fetch their ciphers from the default library context and its providers
// as the host has set them up; RC4 uses OpenSSL's own key schedule and
// stream calls, which need no provider. The library loads no provider.
#ifndef ZU_SECURITY_OPENSSL_CIPHERS_H
#define ZU_SECURITY_OPENSSL_CIPHERS_H

#include <cstdint>

#include "zu/base/export.h"
#include "zu/base/types.h"
#include "zu/security/crypto.h"
#include "zu/security/openssl_binding.h"

// What the OpenSSL-based ciphers share: the binding and the library file
// it opens, and the strength. One thread at a time.
class ZU_EXPORT ZuOpenSSLCipher : public ZuCrypto {
 public:
  ~ZuOpenSSLCipher() override = default;

  // Binds OpenSSL unless bound: only the configured library when one is
  // set, else the derived name with its fallbacks. 0/1.
  virtual int initialize();
  // The binding, bound when needed (for digests); null when binding fails.
  ZuCipherCallMapper* getCipherMapper();

  // Only this library file is tried; null or "" goes back to the derived
  // name. Read when the cipher binds, so set it before initialize. 0/1 (1:
  // over 1,024 characters, the setting unchanged).
  int setCryptoLibName(const char* name);
  const char* getCryptoLibName() const { return explicitLibrary_ != 0 ? libraryName_ : nullptr; }

  // Key size in bits; set it before the key. 0/1 (1: outside what the
  // cipher takes, the strength unchanged).
  int setCipherStrength(int32_t bits);
  int32_t getCipherStrength() const { return strength_; }

 protected:
  ZuOpenSSLCipher(unsigned char* iv, unsigned char* chain, uint16_t size, int32_t strength,
                  int32_t minStrength, int32_t maxStrength)
      : ZuCrypto(iv, chain, size),
        strength_(strength),
        minStrength_(minStrength),
        maxStrength_(maxStrength) {}
  // The strength changed: the key is read differently.
  virtual void strengthChanged() { changed = 1; }
  // Binds as initialize does; 0/1.
  int bind();

  ZuCipherCallMapper cipher_;
  int32_t strength_;

 private:
  int32_t minStrength_;
  int32_t maxStrength_;
  int16_t explicitLibrary_ = 0;
  char libraryName_[ZU_PATH_AREA + 1] = {};
};

// A block cipher in CBC mode through EVP. Encryption and decryption keep
// contexts of their own, each prepared from the key and the IV storage on
// its first block after a change of key, IV, strength or padding; the chain
// lives in the context, so ProcessBlock's chain argument is not used and
// each direction goes on from its own last block. A context that OpenSSL
// fails stays failed until the next change: its blocks come out as zeros,
// never as the input, and the failure is on the error list once.
class ZU_EXPORT ZuEvpBlockCipher : public ZuOpenSSLCipher {
 public:
  ~ZuEvpBlockCipher() override;

  // Binds, makes both contexts and checks the selected cipher can be
  // fetched from the default library context (error 7581 when not). 0/1.
  int initialize() override;

  // The key is the same for both directions; direction is not used.
  // REQUIRES: key holds getKeyLength() bytes.
  void SetKey(const unsigned char* key, CipherDir direction) override;
  // Copies one block into the IV and the chaining register.
  void SetIV(const unsigned char* iv) override;
  void ProcessBlock(unsigned char* block, const unsigned char* chain, CipherDir direction) override;

  // Padding for encryption (EVP's; the default 0). Whole blocks are all
  // the drivers pass, so it changes no output; decryption always runs
  // without, since with it OpenSSL holds the last block back.
  void setPadding(int32_t padding);
  int32_t getPadding() const { return padding_; }

  // Key bytes for the current strength.
  virtual uint32_t getKeyLength() const = 0;
  // OpenSSL's name of the selected cipher, such as "AES-256-CBC".
  virtual const char* getCipherName() const = 0;

 protected:
  ZuEvpBlockCipher(uint16_t size, int32_t strength, int32_t minStrength, int32_t maxStrength)
      : ZuOpenSSLCipher(iv_, chain_, size, strength, minStrength, maxStrength) {}
  void strengthChanged() override { markStale(); }
  // REQUIRES: bound.
  virtual const evp_cipher_st* selectedCipher() const = 0;

 private:
  void markStale();
  // Initialises the direction's context; the call that failed, or null.
  const char* prepare(CipherDir direction);
  void fail(CipherDir direction, unsigned char* block, uint32_t error, const char* call);

  unsigned char key_[32] = {};
  unsigned char iv_[16] = {};
  unsigned char chain_[16] = {};
  int32_t padding_ = 0;
  evp_cipher_ctx_st* context_[2] = {};  // by CipherDir; OpenSSL's
  uint8_t stale_[2] = {1, 1};
  uint8_t failed_[2] = {};
};

// AES in CBC mode: strength 128 or 256 picks AES-128 or AES-256, any other
// AES-192 (the default 256).
class ZU_EXPORT AESwCBCEncryptor final : public ZuEvpBlockCipher {
 public:
  AESwCBCEncryptor() : ZuEvpBlockCipher(16, 256, 1, INT32_MAX) {}
  uint32_t getKeyLength() const override;
  const char* getCipherName() const override;

 protected:
  const evp_cipher_st* selectedCipher() const override;
};

// Triple-DES in CBC mode (EDE): strength 112 takes a 16-byte key K1 K2 with
// K1 again as K3, any other strength a 24-byte key (the default 168).
class ZU_EXPORT DES3Encryptor final : public ZuEvpBlockCipher {
 public:
  DES3Encryptor() : ZuEvpBlockCipher(8, 168, 1, INT32_MAX) {}
  uint32_t getKeyLength() const override;
  const char* getCipherName() const override;

 protected:
  const evp_cipher_st* selectedCipher() const override;
};

// RC4 over whole messages (block size 0): EncryptData and DecryptData are
// the same operation and one key stream runs on across calls, restarting
// when the key or the strength changes. Strength 8 to 2,048 bits, taken in
// whole bytes (the default 128). Without a binding the output is zeros and
// the failure is on the error list.
class ZU_EXPORT RC4Encryptor final : public ZuOpenSSLCipher {
 public:
  RC4Encryptor() : ZuOpenSSLCipher(nullptr, nullptr, 0, 128, 8, 2048) {}
  ~RC4Encryptor() override;

  // REQUIRES: key holds getKeyLength() bytes. direction is not used.
  void SetKey(const unsigned char* key, CipherDir direction) override;
  // A stream cipher has no IV.
  void SetIV(const unsigned char* iv) override;
  // REQUIRES: input and output hold length bytes; they may be the same.
  void ProcessData(uint32_t length, const unsigned char* input, unsigned char* output) override;

  uint32_t getKeyLength() const { return static_cast<uint32_t>(strength_) / 8; }

 private:
  unsigned char key_[256] = {};
  // OpenSSL's RC4_KEY: two 32-bit indices and 256 32-bit words.
  alignas(8) unsigned char state_[1032] = {};
  uint8_t failed_ = 0;
};

#endif
