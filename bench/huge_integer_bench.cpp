// HugeInteger::modPow beside GMP's mpz_powm and OpenSSL's BN_mod_exp on the
// same 1024-bit operands: an odd modulus with its top bit set, a base below
// it and a full-length exponent, as in an RSA private-key operation.
#include <benchmark/benchmark.h>
#include <gmp.h>
#include <openssl/bn.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "zu/security/huge_integer.h"

namespace {

// 128 bytes is 1024 bits, the length every library is given; GMP's export can return fewer bytes,
// so its result is padded back to this length before the results are compared.
constexpr uint32_t kBytes = 128;

// Byte strings shared by all three benchmarks, so each library works on identical numbers.
struct Operands {
  std::vector<uint8_t> base, exponent, modulus;
};

const Operands& operands() {
  // Built once, on the first call, from the fixed seed 1024, so every run and every benchmark sees
  // the same operands.
  static const Operands o = [] {
    std::mt19937 random(1024);
    auto draw = [&random] {
      std::vector<uint8_t> bytes(kBytes);
      // mt19937 yields 32-bit values; the cast keeps only the low byte of each draw.
      for (auto& b : bytes) b = static_cast<uint8_t>(random());
      return bytes;
    };
    // Braced initialization evaluates left to right, so base, exponent and modulus take the first,
    // second and third run of 128 draws.
    Operands made{draw(), draw(), draw()};
    // Byte 0 is the most significant byte as mpz_import (order 1) and BN_bin2bn read it; its top
    // bit makes the modulus a full 1024 bits.
    made.modulus[0] |= 0x80;
    // Setting the last byte's low bit makes the modulus odd.
    made.modulus[kBytes - 1] |= 1;
    // With its top bit cleared, the base starts at most 0x7F while the modulus starts at least
    // 0x80, so the base is always below the modulus.
    made.base[0] &= 0x7F;
    made.exponent[0] |= 0x80;
    return made;
  }();
  return o;
}

// The result's bytes, for checking that the three agree.
std::vector<uint8_t> zuResult() {
  const Operands& o = operands();
  // Computed afresh on each call; it is only called after a peer's timed loop ends, so its cost is
  // not measured.
  const HugeInteger r = HugeInteger(o.base.data(), kBytes)
                            .modPow(HugeInteger(o.exponent.data(), kBytes), HugeInteger(o.modulus.data(), kBytes));
  std::vector<uint8_t> out(kBytes);
  r.Encode(out.data(), kBytes);
  return out;
}

void modpow_zu(benchmark::State& state) {
  const Operands& o = operands();
  const HugeInteger base(o.base.data(), kBytes);
  const HugeInteger exponent(o.exponent.data(), kBytes);
  const HugeInteger modulus(o.modulus.data(), kBytes);
  for (auto _ : state) {
    HugeInteger r = base.modPow(exponent, modulus);
    benchmark::DoNotOptimize(r);
  }
}

void modpow_gmp(benchmark::State& state) {
  const Operands& o = operands();
  mpz_t base, exponent, modulus, r;
  mpz_inits(base, exponent, modulus, r, nullptr);
  // kBytes words of one byte each, most significant first; the endian argument does not matter for
  // one-byte words, and no nail bits are used.
  mpz_import(base, kBytes, 1, 1, 1, 0, o.base.data());
  mpz_import(exponent, kBytes, 1, 1, 1, 0, o.exponent.data());
  mpz_import(modulus, kBytes, 1, 1, 1, 0, o.modulus.data());
  for (auto _ : state) {
    mpz_powm(r, base, exponent, modulus);
    benchmark::DoNotOptimize(r);
  }
  std::vector<uint8_t> out(kBytes);
  size_t count = 0;
  // Leading zero bytes are not written; for example, a result whose top byte is zero gives count
  // 127, and the insert below puts one zero byte in front to restore 128.
  mpz_export(out.data(), &count, 1, 1, 1, 0, r);
  out.resize(count);
  out.insert(out.begin(), kBytes - count, 0);
  // The result is checked after timing ends; a mismatch marks the run as an error rather than
  // stopping the program.
  if (out != zuResult()) state.SkipWithError("GMP and zu disagree");
  mpz_clears(base, exponent, modulus, r, nullptr);
}

void modpow_openssl(benchmark::State& state) {
  const Operands& o = operands();
  BIGNUM* base = BN_bin2bn(o.base.data(), kBytes, nullptr);
  BIGNUM* exponent = BN_bin2bn(o.exponent.data(), kBytes, nullptr);
  BIGNUM* modulus = BN_bin2bn(o.modulus.data(), kBytes, nullptr);
  BIGNUM* r = BN_new();
  // The context holds scratch values that BN_mod_exp reuses; it is made once, outside the loop, so
  // its allocation is not timed.
  BN_CTX* context = BN_CTX_new();
  for (auto _ : state) {
    BN_mod_exp(r, base, exponent, modulus, context);
    benchmark::DoNotOptimize(r);
  }
  std::vector<uint8_t> out(kBytes);
  // Pads with leading zeros to exactly kBytes, matching the GMP branch's padding.
  BN_bn2binpad(r, out.data(), kBytes);
  if (out != zuResult()) state.SkipWithError("OpenSSL and zu disagree");
  BN_CTX_free(context);
  BN_free(r);
  BN_free(modulus);
  BN_free(exponent);
  BN_free(base);
}

}  // namespace

// Each peer gets its own pair, so that the ratio is printed for both.
BENCHMARK(modpow_zu)->Name("modpow_1024_vs_gmp/zu")->Unit(benchmark::kMicrosecond);
BENCHMARK(modpow_gmp)->Name("modpow_1024_vs_gmp/peer")->Unit(benchmark::kMicrosecond);
BENCHMARK(modpow_zu)->Name("modpow_1024_vs_openssl/zu")->Unit(benchmark::kMicrosecond);
BENCHMARK(modpow_openssl)->Name("modpow_1024_vs_openssl/peer")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  setPeerAim("modpow", 0.2);  // within five times the peers' time
  return runBenchmarksWithRatios(argc, argv);
}
