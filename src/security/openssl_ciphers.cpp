/*
 * Block and stream ciphers that run on an OpenSSL library bound at run time through call mappers.
 * ZuOpenSSLCipher binds its mapper on first need, either to an explicitly named library or to the
 * loader's default. ZuEvpBlockCipher keeps one EVP context per direction. A change of key, IV or
 * padding marks both directions stale, and each direction re-prepares its context at its next
 * block, so setters may come in any order before processing. A failed direction zeroes its blocks
 * and reports once until the next change. The AES and triple-DES kinds derive key length, name and
 * cipher from the strength; RC4 rebuilds its key schedule lazily.
 */
#include "zu/security/openssl_ciphers.h"

#include <cstring>

#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"
#include "mds/wipe.h"

namespace {

// Empties OpenSSL's error queue of the calling thread, so what a failed
// call left there is not taken later for a failure of the host's own, and
// returns the oldest code (0: none).
uint64_t drainOpenSSLErrors(const ZuCipherCallMapper& cipher) {
  uint64_t first = 0;
  for (unsigned long code = cipher.ERR_get_error(); code != 0; code = cipher.ERR_get_error()) {
    if (first == 0) first = code;
  }
  return first;
}

}  // namespace

// ---- ZuOpenSSLCipher ----

int ZuOpenSSLCipher::bind() {
  // Once bound, the mapper is kept, so a library name set afterwards has no effect on this object.
  if (cipher_.isBound()) return 0;
  // The stored name is passed only after setCryptoLibName has accepted one; otherwise load gets
  // nullptr.
  return cipher_.load(explicitLibrary_ != 0 ? libraryName_ : nullptr);
}

int ZuOpenSSLCipher::initialize() { return bind(); }

// Null when binding fails, so callers must check before calling through the mapper.
ZuCipherCallMapper* ZuOpenSSLCipher::getCipherMapper() { return bind() == 0 ? &cipher_ : nullptr; }

int ZuOpenSSLCipher::setCryptoLibName(const char* name) {
  // Null or empty returns the object to the unnamed default.
  if (name == nullptr || name[0] == '\0') {
    explicitLibrary_ = 0;
    libraryName_[0] = '\0';
    return 0;
  }
  // strnlen stops at the area's size, so a long or unterminated name is never read past that
  // bound. A length equal to the size leaves no room for the terminator and is refused, keeping
  // the previous name.
  size_t length = strnlen(name, sizeof libraryName_);
  if (length >= sizeof libraryName_) return 1;
  std::memcpy(libraryName_, name, length + 1);
  explicitLibrary_ = 1;
  return 0;
}

int ZuOpenSSLCipher::setCipherStrength(int32_t bits) {
  // The limits are inclusive. A refused value leaves strength_ as it was, and strengthChanged is
  // not called.
  if (bits < minStrength_ || bits > maxStrength_) return 1;
  strength_ = bits;
  strengthChanged();
  return 0;
}

// ---- ZuEvpBlockCipher ----

ZuEvpBlockCipher::~ZuEvpBlockCipher() {
  // A context is null when initialize never ran or stopped partway, so each one is checked before
  // it is freed.
  for (evp_cipher_ctx_st* context : context_) {
    if (context != nullptr) cipher_.evp_cipher_ctx_free(context);
  }
  zuWipeSecret(key_, sizeof key_);
}

void ZuEvpBlockCipher::markStale() {
  stale_[ZU_ENCRYPT] = 1;
  stale_[ZU_DECRYPT] = 1;
  changed = 1;
}

int ZuEvpBlockCipher::initialize() {
  if (bind() != 0) return 1;
  // Only missing contexts are made, so calling initialize again after a failure keeps the ones
  // already created.
  for (evp_cipher_ctx_st*& context : context_) {
    if (context != nullptr) continue;
    context = cipher_.evp_cipher_ctx_new();
    if (context == nullptr) {
      ramAddMemoryError();
      return 1;
    }
  }
  // New contexts hold no key, so both directions must be prepared before their first block.
  markStale();
  // Without a key OpenSSL only fetches the cipher, which is what can fail:
  // a host whose default context lacks it (a FIPS-only set-up, say) finds
  // out here rather than from blocks of zeros.
  if (cipher_.evp_encryptinit_ex(context_[ZU_ENCRYPT], selectedCipher(), nullptr, nullptr, nullptr) != 1) {
    addError(ZU_ERR_CIPHER_UNAVAILABLE) << getCipherName() << drainOpenSSLErrors(cipher_);
    return 1;
  }
  return 0;
}

void ZuEvpBlockCipher::SetKey(const unsigned char* key, CipherDir) {
  // Exactly getKeyLength bytes are read, sized by the strength at this moment. The direction is
  // ignored because both contexts use the same key.
  std::memcpy(key_, key, getKeyLength());
  markStale();
}

void ZuEvpBlockCipher::SetIV(const unsigned char* iv) {
  // iv_ is what prepare hands to OpenSSL, so every re-preparation restarts the chaining from this
  // IV.
  std::memcpy(iv_, iv, blockSize);
  std::memcpy(chain_, iv, blockSize);
  markStale();
}

void ZuEvpBlockCipher::setPadding(int32_t padding) {
  // Only encryption uses this value; decryption always runs with padding off.
  padding_ = padding;
  markStale();
}

void ZuEvpBlockCipher::fail(CipherDir direction, unsigned char* block, uint32_t error, const char* call) {
  // The block is zeroed on every failure, but the error is added only for the first failure in a
  // direction until ProcessBlock re-prepares it.
  std::memset(block, 0, blockSize);
  if (failed_[direction] != 0) return;
  failed_[direction] = 1;
  if (error == ZU_ERR_CIPHER_NOT_READY) {
    addError(ZU_ERR_CIPHER_NOT_READY) << getCipherName();
  } else {
    addError(ZU_ERR_CIPHER_FAILED) << getCipherName() << call << drainOpenSSLErrors(cipher_);
  }
}

const char* ZuEvpBlockCipher::prepare(CipherDir direction) {
  evp_cipher_ctx_st* context = context_[direction];
  if (direction == ZU_ENCRYPT) {
    if (cipher_.evp_encryptinit_ex(context, selectedCipher(), nullptr, key_, iv_) != 1) {
      return "EVP_EncryptInit_ex";
    }
  } else if (cipher_.evp_decryptinit_ex(context, selectedCipher(), nullptr, key_, iv_) != 1) {
    return "EVP_DecryptInit_ex";
  }
  // With padding on, EVP_DecryptUpdate holds back the last whole block for the final call, so a
  // single block fed in would come back with nothing written.
  const int padding = direction == ZU_ENCRYPT ? padding_ : 0;
  return cipher_.evp_cipher_ctx_set_padding(context, padding) == 1 ? nullptr : "EVP_CIPHER_CTX_set_padding";
}

void ZuEvpBlockCipher::ProcessBlock(unsigned char* block, const unsigned char*, CipherDir direction) {
  // Any other direction value returns with the block untouched.
  if (direction != ZU_ENCRYPT && direction != ZU_DECRYPT) return;
  evp_cipher_ctx_st* context = context_[direction];
  const bool encrypt = direction == ZU_ENCRYPT;
  if (stale_[direction] != 0) {
    // Staleness and the failure flag clear before preparing, so a failure here is reported once.
    // changed stays 1 while the other direction is still stale: after SetKey, the first encrypted
    // block leaves it at 1, and the first decrypted block brings it to 0.
    stale_[direction] = 0;
    failed_[direction] = 0;
    changed = stale_[ZU_ENCRYPT] | stale_[ZU_DECRYPT];
    if (context == nullptr) {
      fail(direction, block, ZU_ERR_CIPHER_NOT_READY, nullptr);
      return;
    }
    if (const char* failedCall = prepare(direction); failedCall != nullptr) {
      fail(direction, block, ZU_ERR_CIPHER_FAILED, failedCall);
      return;
    }
  }
  // A direction that failed since its last preparation zeroes every block without adding another
  // error.
  if (failed_[direction] != 0) {
    std::memset(block, 0, blockSize);
    return;
  }
  // blockSize must not exceed MAX_BLOCK_SIZE. The result lands here first and is copied over the
  // input block only on success.
  unsigned char out[MAX_BLOCK_SIZE];
  int written = 0;
  int ok = encrypt ? cipher_.evp_encryptupdate(context, out, &written, block, blockSize)
                   : cipher_.evp_decryptupdate(context, out, &written, block, blockSize);
  // Anything short of a whole block means OpenSSL kept or lost some of it;
  // the chain is broken either way.
  if (ok != 1 || written != blockSize) {
    fail(direction, block, ZU_ERR_CIPHER_FAILED, encrypt ? "EVP_EncryptUpdate" : "EVP_DecryptUpdate");
    return;
  }
  std::memcpy(block, out, blockSize);
}

// ---- AESwCBCEncryptor ----

uint32_t AESwCBCEncryptor::getKeyLength() const { return strength_ == 128 ? 16 : strength_ == 256 ? 32 : 24; }

const char* AESwCBCEncryptor::getCipherName() const {
  // Any strength other than 128 or 256 is treated as 192, the same fallback that getKeyLength and
  // selectedCipher use, so length, name and cipher agree.
  return strength_ == 128 ? "AES-128-CBC" : strength_ == 256 ? "AES-256-CBC" : "AES-192-CBC";
}

const evp_cipher_st* AESwCBCEncryptor::selectedCipher() const {
  return strength_ == 128   ? cipher_.evp_aes_128_cbc()
         : strength_ == 256 ? cipher_.evp_aes_256_cbc()
                            : cipher_.evp_aes_192_cbc();
}

// ---- DES3Encryptor ----

uint32_t DES3Encryptor::getKeyLength() const { return strength_ == 112 ? 16 : 24; }

// Strength 112 selects two-key triple DES with a 16-byte key; any other value selects three-key
// with 24 bytes, matching getKeyLength.
const char* DES3Encryptor::getCipherName() const { return strength_ == 112 ? "DES-EDE-CBC" : "DES-EDE3-CBC"; }

const evp_cipher_st* DES3Encryptor::selectedCipher() const {
  return strength_ == 112 ? cipher_.evp_des_ede_cbc() : cipher_.evp_des_ede3_cbc();
}

// ---- RC4Encryptor ----

RC4Encryptor::~RC4Encryptor() {
  zuWipeSecret(key_, sizeof key_);
  zuWipeSecret(state_, sizeof state_);
}

void RC4Encryptor::SetKey(const unsigned char* key, CipherDir) {
  // changed defers the key schedule to the next ProcessData, where the keystream restarts from its
  // beginning.
  std::memcpy(key_, key, getKeyLength());
  changed = 1;
}

// RC4 takes no IV, so there is nothing to store.
void RC4Encryptor::SetIV(const unsigned char*) {}

void RC4Encryptor::ProcessData(uint32_t length, const unsigned char* input, unsigned char* output) {
  // state_ is raw storage for OpenSSL's RC4 key schedule. It advances across calls, so successive
  // ProcessData calls continue one stream.
  auto* state = reinterpret_cast<rc4_key_st*>(state_);
  if (changed != 0) {
    // While the library is unbound, the output is zeroed and the error is added once. changed
    // stays 1, so the key is applied on the first call after binding.
    if (!cipher_.isBound()) {
      std::memset(output, 0, length);
      if (failed_ == 0) addError(ZU_ERR_CIPHER_NOT_READY) << "RC4";
      failed_ = 1;
      return;
    }
    cipher_.rc4_set_key(state, static_cast<int>(getKeyLength()), key_);
    changed = 0;
    failed_ = 0;
  }
  cipher_.rc4(state, length, input, output);
}
