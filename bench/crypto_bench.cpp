// zu's MD5, CRC-32 and DES-CBC beside OpenSSL and zlib on 64 KiB of random
// data. Single DES comes from OpenSSL's legacy provider, loaded into a
// context of the benchmark's own.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "zu/security/crc32.h"
#include "zu/security/des.h"
#include "zu/security/md5.h"

namespace {

constexpr size_t kBytes = 64 * 1024;

const std::vector<unsigned char>& data() {
  // Built once on first use; each byte is the low 8 bits of one 32-bit output from a fixed seed,
  // so every run hashes the same data.
  static const std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> b(kBytes);
    std::mt19937 random(64);
    for (auto& x : b) x = static_cast<unsigned char>(random());
    return b;
  }();
  return bytes;
}

// The same message as zuMD5 takes it: byte n is byte n % 4 of word n / 4.
const std::vector<uint32_t>& words() {
  static const std::vector<uint32_t> w = [] {
    std::vector<uint32_t> out(kBytes / 4);
    // Little-endian packing: byte 5, for instance, lands in bits 8 to 15 of word 1; 16384 words in
    // all.
    for (size_t i = 0; i < kBytes; ++i) out[i / 4] |= uint32_t{data()[i]} << (8 * (i % 4));
    return out;
  }();
  return w;
}

void setBytes(benchmark::State& state) { state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes)); }

void md5_zu(benchmark::State& state) {
  uint32_t result[4];
  for (auto _ : state) {
    // The message length is given in bits: 65536 * 8 = 524288.
    zuMD5(words().data(), static_cast<uint32_t>(kBytes * 8), result);
    benchmark::DoNotOptimize(result);
  }
  setBytes(state);
}

void md5_peer(benchmark::State& state) {
  unsigned char digest[16];
  unsigned int n = 0;
  for (auto _ : state) {
    // One-shot digest; n receives the digest length, 16.
    EVP_Digest(data().data(), kBytes, digest, &n, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  setBytes(state);
}

void crc32_zu(benchmark::State& state) {
  for (auto _ : state) {
    // The caller starts from all ones and inverts the result, the conditioning zlib's crc32
    // applies itself when started from 0.
    benchmark::DoNotOptimize(updateCRC32(0xFFFFFFFFu, data().data(), static_cast<uint32_t>(kBytes)) ^ 0xFFFFFFFFu);
  }
  setBytes(state);
}

void crc32_peer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, data().data(), static_cast<uInt>(kBytes)));
  setBytes(state);
}

// Eight-byte key and IV, one DES block each, shared by both sides.
const unsigned char kKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9b, 0xbc, 0xdf, 0xf1};
const unsigned char kIv[8] = {1, 2, 3, 4, 5, 6, 7, 8};

void desCbc_zu(benchmark::State& state) {
  std::vector<unsigned char> out(kBytes);
  DESwCBCEncryptor des;
  des.SetKey(kKey, ZU_ENCRYPT);
  for (auto _ : state) {
    // The IV is set inside the loop so every iteration encrypts from kIv, as the peer's init does.
    des.SetIV(kIv);
    des.EncryptData(data().data(), out.data(), static_cast<uint32_t>(kBytes));
    benchmark::DoNotOptimize(out.data());
  }
  setBytes(state);
}

void desCbc_peer(benchmark::State& state) {
  // A separate library context takes the legacy provider, leaving the default context untouched.
  OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
  OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(context, "legacy");
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(context, "DES-CBC", nullptr);
  EVP_CIPHER_CTX* cbc = EVP_CIPHER_CTX_new();
  if (legacy == nullptr || cipher == nullptr || cbc == nullptr) {
    state.SkipWithError("OpenSSL's legacy provider has no DES-CBC");
  } else {
    std::vector<unsigned char> out(kBytes);
    int written = 0;
    for (auto _ : state) {
      EVP_EncryptInit_ex(cbc, cipher, nullptr, kKey, kIv);
      // With padding off, 64 KiB (a whole number of 8-byte blocks) encrypts to exactly 64 KiB, and
      // no final block is needed.
      EVP_CIPHER_CTX_set_padding(cbc, 0);
      EVP_EncryptUpdate(cbc, out.data(), &written, data().data(), static_cast<int>(kBytes));
      benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
  }
  // Cleanup runs whether or not the case was skipped; the free calls accept null handles.
  EVP_CIPHER_CTX_free(cbc);
  EVP_CIPHER_free(cipher);
  if (legacy != nullptr) OSSL_PROVIDER_unload(legacy);
  OSSL_LIB_CTX_free(context);
}

}  // namespace

// Each /zu and /peer name pair gives one ratio line for its base name.
BENCHMARK(md5_zu)->Name("md5_64k/zu");
BENCHMARK(md5_peer)->Name("md5_64k/peer");
BENCHMARK(crc32_zu)->Name("crc32_64k/zu");
BENCHMARK(crc32_peer)->Name("crc32_64k/peer");
BENCHMARK(desCbc_zu)->Name("des_cbc_64k/zu");
BENCHMARK(desCbc_peer)->Name("des_cbc_64k/peer");

int main(int argc, char** argv) { return runBenchmarksWithRatios(argc, argv); }
