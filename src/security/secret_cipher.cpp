// Serves the secret buffers of the stream area with the library's DES.
#include "stream/hooks.h"
#include "zu/security/des.h"

namespace {

void secretCipher(const unsigned char* key, const unsigned char* from, unsigned char* to,
                  uint32_t size, bool decipher) {
  // A cipher per call: the key schedule lives only as long as the call,
  // and the destructor wipes it.
  DESwCBCEncryptor cipher;
  cipher.SetKey(key, decipher ? ZU_DECRYPT : ZU_ENCRYPT);
  cipher.SetIV(key);
  if (size == 0) return;
  if (decipher)
    cipher.DecryptData(from, to, size);
  else
    cipher.EncryptData(from, to, size);
}

[[maybe_unused]] const bool secretCipherInstalled = (zuSetSecretCipherHook(&secretCipher), true);

}  // namespace
