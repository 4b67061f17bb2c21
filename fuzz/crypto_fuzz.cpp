// The scrambler, DES and CRC-32 on arbitrary bytes. Scrambled text must read
// back, type 2 must refuse exactly the units it could not restore, any file
// must descramble without harm, the CBC encryption of the DES forms must be
// undone by their decryption, and CRC-32 must not depend on how the data is
// cut or which path computes it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "security/crc32_tables.h"
#include "zu/security/crc32.h"
#include "zu/security/des.h"
#include "zu/security/scrambler.h"
#include "fuzz_support.h"

namespace {

// The units are taken by value, so each call scrambles its own copy.
template <typename Unit>
void scramble(std::vector<Unit> units, uint16_t type, const Unit* key) {
  const std::vector<Unit> original = units;
  const auto count = static_cast<uint32_t>(units.size());
  bool unrestorable = false;
  // Marks inputs holding a unit equal to the complement of '\n' or of 0 (0xF5 and 0xFF for bytes,
  // 0xFFF5 and 0xFFFF for char16_t), the values type 2 must refuse.
  for (Unit u : units) unrestorable |= u == static_cast<Unit>(~Unit{'\n'}) || u == static_cast<Unit>(~Unit{0});
  const int result = encrypt(units.data(), count, type, key);
  zufuzz::check(result == (type == 2 && unrestorable ? 1 : 0));
  // Decryption runs only after a successful encrypt, and the units must equal the original either
  // way, so a refused type 2 call must leave them unchanged.
  if (result == 0) decrypt(units.data(), count, type, key);
  zufuzz::check(units == original);
  // A second decrypt of data that is no longer scrambled; nothing is checked except that it
  // completes.
  decrypt(units.data(), count, type, key);  // any file reads without harm
}

void cipherRoundTrips(const std::vector<unsigned char>& key, const std::vector<unsigned char>& data) {
  const unsigned char iv[8] = {7, 1, 7, 1, 7, 1, 7, 1};
  std::vector<unsigned char> plain = data;
  // Rounds the length up to a multiple of the 8-byte DES block, padding with zeros: 13 bytes
  // become 16, and 0 stays 0.
  plain.resize((plain.size() + 7) / 8 * 8);
  const auto length = static_cast<uint32_t>(plain.size());
  std::vector<unsigned char> cipher(plain.size());
  std::vector<unsigned char> back(plain.size());

  DESwCBCEncryptor encryptor;
  encryptor.SetKey(key.data(), ZU_ENCRYPT);
  encryptor.SetIV(iv);
  encryptor.EncryptData(plain.data(), cipher.data(), length);
  DESwCBCEncryptor decryptor;
  decryptor.SetKey(key.data(), ZU_DECRYPT);
  decryptor.SetIV(iv);
  decryptor.DecryptData(cipher.data(), back.data(), length);
  zufuzz::check(back == plain);

  DES3EncryptorOracleE tripleEncryptor;
  // Bit 0 of the first key byte picks 112 or 168, and the decryptor below is given the same
  // strength.
  tripleEncryptor.setCipherStrength(key[0] % 2 == 0 ? 112 : 168);
  tripleEncryptor.SetKey(key.data(), ZU_ENCRYPT);
  tripleEncryptor.SetIV(iv);
  tripleEncryptor.EncryptData(plain.data(), cipher.data(), length);
  DES3EncryptorOracle tripleDecryptor;
  tripleDecryptor.setCipherStrength(key[0] % 2 == 0 ? 112 : 168);
  // Here the key and IV are set in one call, instead of SetKey followed by SetIV.
  tripleDecryptor.ResetKeyAndIV(key.data(), iv);
  tripleDecryptor.DecryptData(cipher.data(), back.data(), length);
  zufuzz::check(back == plain);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 4096) return 0;
  zufuzz::InputReader in{input, input + size};
  // type ranges from 0 to 4, and the key takes 0 to 19 further input bytes.
  const auto type = static_cast<uint16_t>(in.next() % 5);
  std::string keyText = in.text(in.next() % 20);
  // Cutting at the first zero byte makes c_str() below end where the key text does.
  keyText = keyText.substr(0, keyText.find('\0'));
  const std::string rest(reinterpret_cast<const char*>(in.at), static_cast<size_t>(in.end - in.at));

  std::vector<unsigned char> bytes(rest.begin(), rest.end());
  const auto* byteKey = reinterpret_cast<const unsigned char*>(keyText.c_str());
  // An empty key is passed as null.
  scramble(bytes, type, keyText.empty() ? nullptr : byteKey);
  std::vector<char16_t> units(rest.size() / 2);
  for (size_t i = 0; i < units.size(); ++i) {
    // Bytes pair in little-endian order: 0x41 then 0x00 give unit 0x0041; an odd final byte is
    // left out.
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(rest[2 * i]) |
                                     static_cast<unsigned char>(rest[2 * i + 1]) << 8);
  }
  const std::u16string wideKey(keyText.begin(), keyText.end());
  scramble(units, type, keyText.empty() ? nullptr : wideKey.c_str());

  std::vector<unsigned char> key(24);
  // At most 24 key bytes are copied and the rest stay zero; a 5-byte key fills only key[0] through
  // key[4].
  std::memcpy(key.data(), keyText.data(), keyText.size() < 24 ? keyText.size() : 24);
  cipherRoundTrips(key, bytes);

  const auto length = static_cast<uint32_t>(bytes.size());
  const uint32_t whole = updateCRC32(0xFFFFFFFFu, bytes.data(), length);
  // Splits at length / type: 100 bytes with type 3 cut at 33, and type 0 cuts at 0, leaving the
  // first part empty.
  const uint32_t cut = type == 0 ? 0 : length / type;
  // Passing the first part's running value into the second part must give the same result as a
  // single pass.
  zufuzz::check(whole == updateCRC32(updateCRC32(0xFFFFFFFFu, bytes.data(), cut), bytes.data() + cut, length - cut));
  // The table-driven function must agree with updateCRC32 on the same bytes.
  zufuzz::check(whole == zuCRC32ByTables(0xFFFFFFFFu, bytes.data(), length));
  return 0;
}
