// Conversion routines against ICU called directly and against glibc iconv,
// on the same 64 KiB texts: pure ASCII, ASCII with a few accents,
// windows-1252, Shift_JIS and IBM037. Each pair of cases prints how many
// times faster zu was; "vs_icu" pairs show zu's overhead over the ICU calls
// it wraps, "vs_iconv" pairs the speed against the system's converter.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "zu/conv/byte_conversions.h"

namespace {

// 65536 UTF-16 units of text per sample, before it is encoded into the sample's set.
constexpr size_t kTextUnits = 64 * 1024;

struct Sample {
  const char* label;
  const char* icuName;    // the source set for ICU and zu
  const char* iconvName;  // the same set for iconv
  std::u16string (*text)();
};

// Appends the piece until the text reaches kTextUnits, then cuts it to exactly that length, so the
// last copy of the piece may end part way through.
std::u16string repeat(const std::u16string& piece) {
  std::u16string text;
  while (text.size() < kTextUnits) text += piece;
  text.resize(kTextUnits);
  return text;
}

std::u16string asciiText() {
  return repeat(u"The quick brown fox jumps over the lazy dog; 0123456789 times, again. ");
}
std::u16string asciiHeavyText() {
  return repeat(u"The quick brown fox jumps over the lazy dog; it met a caf\u00e9 owner who said "
                u"nothing at all about it, and went on its way through the fields. ");
}
std::u16string latinText() {
  return repeat(u"Les \u00e9l\u00e8ves na\u00efves ont re\u00e7u des pr\u00e9sents "
                u"\u00e0 No\u00ebl; \u00fcber gr\u00fc\u00dfe M\u00e4dchen \u00c6r\u00f8. ");
}
std::u16string japaneseText() {
  return repeat(u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3092\u5909\u63db\u3057\u307e\u3059\u3002"
                u"\u30c6\u30ad\u30b9\u30c8 ABC 123\u3001\u6f22\u5b57\u3068\u304b\u306a\u3002");
}

// The same English text with a few accents feeds both "ascii_heavy" and "ibm037". fixture() finds
// a sample's slot by its position in this array, so samples must be passed as pointers into it.
const Sample kSamples[] = {
    {"ascii", "windows-1252", "WINDOWS-1252", asciiText},
    {"ascii_heavy", "windows-1252", "WINDOWS-1252", asciiHeavyText},
    {"windows1252", "windows-1252", "WINDOWS-1252", latinText},
    {"shift_jis", "Shift_JIS", "SHIFT_JIS", japaneseText},
    {"ibm037", "IBM037", "IBM037", asciiHeavyText},
};

// Only a failure status aborts; a warning from ucnv_open still returns the converter.
UConverter* openOrDie(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &status);
  if (U_FAILURE(status)) abort();
  return converter;
}

std::string encode(const char* set, const std::u16string& text) {
  UConverter* converter = openOrDie(set);
  // Four bytes per UTF-16 unit leaves room for any of these sets (a 65536-unit text gets a
  // 262144-byte buffer); the string is then cut to the n bytes ICU reports.
  std::string bytes(text.size() * 4, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(converter, bytes.data(), static_cast<int32_t>(bytes.size()), text.data(),
                              static_cast<int32_t>(text.size()), &status);
  ucnv_close(converter);
  bytes.resize(static_cast<size_t>(n));
  return bytes;
}

// Everything one sample's benchmarks share, made once.
struct Fixture {
  // input is what every bytes-to-UTF-8 and bytes-to-UTF-16 case converts; e.g. the "ascii" text in
  // windows-1252 is 65536 bytes.
  std::string input;      // the text in the sample's set
  std::string inputUtf8;  // the text in UTF-8 (the UTF-8 to UTF-16 peers)
  UConverter* source;
  UConverter* utf8;
  UConverter* utf16;
  iconv_t toUtf8;
  iconv_t toUtf16;
  // Output buffers reused by every iteration of every case on this sample.
  std::vector<char> bytes;
  std::vector<char16_t> units;
};

// Builds a sample's fixture lazily, on the first case that asks for it, outside the timed loop;
// later calls return the same object, so all cases on one sample share its converters and buffers.
Fixture& fixture(const Sample& sample) {
  static std::vector<Fixture*> made(std::size(kSamples), nullptr);
  size_t index = static_cast<size_t>(&sample - kSamples);
  if (made[index] == nullptr) {
    auto* f = new Fixture;
    std::u16string text = sample.text();
    f->input = encode(sample.icuName, text);
    f->inputUtf8 = encode("UTF-8", text);
    f->source = openOrDie(sample.icuName);
    f->utf8 = openOrDie("UTF-8");
    f->utf16 = openOrDie("UTF-16LE");
    f->toUtf8 = iconv_open("UTF-8", sample.iconvName);
    f->toUtf16 = iconv_open("UTF-16LE", sample.iconvName);
    // iconv_open reports failure as (iconv_t)-1, not as a null handle.
    if (f->toUtf8 == reinterpret_cast<iconv_t>(-1) || f->toUtf16 == reinterpret_cast<iconv_t>(-1)) abort();
    // The same four-bytes-per-unit margin as encode(), plus 64 spare, so no conversion should run
    // out of room.
    f->bytes.resize(text.size() * 4 + 64);
    f->units.resize(text.size() + 64);
    made[index] = f;
  }
  return *made[index];
}

// Runs one conversion per iteration; convert returns true on success.
template <typename Convert>
void timeIt(benchmark::State& state, size_t inputBytes, Convert convert) {
  for (auto _ : state) {
    // A failed conversion marks the case with an error instead of timing it.
    if (!convert()) state.SkipWithError("conversion failed");
  }
  // Throughput is counted in input bytes, so every side of a pair is measured over the same byte
  // count.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * inputBytes));
}

void zuBytesToUtf8(benchmark::State& state, const Sample* sample) {
  Fixture& f = fixture(*sample);
  timeIt(state, f.input.size(), [&] {
    int32_t written = 0;
    int32_t consumed = 0;
    int32_t code = vqAnsiToUTF8(f.bytes.data(), static_cast<int32_t>(f.bytes.size()), f.input.data(),
                                static_cast<int32_t>(f.input.size()), &written, &consumed, f.source,
                                f.utf8);
    benchmark::DoNotOptimize(written);
    return code == 0;
  });
}

void icuBytesToUtf8(benchmark::State& state, const Sample* sample) {
  Fixture& f = fixture(*sample);
  // A 2000-unit pivot buffer on the stack carries the UTF-16 text between the source converter and
  // the UTF-8 converter.
  UChar pivot[2000];
  timeIt(state, f.input.size(), [&] {
    char* target = f.bytes.data();
    const char* source = f.input.data();
    // Both pivot cursors restart at the buffer's start on every iteration.
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    UErrorCode status = U_ZERO_ERROR;
    // reset=true clears any state the converters and pivot kept from the previous iteration;
    // flush=true marks the end of the input.
    ucnv_convertEx(f.utf8, f.source, &target, f.bytes.data() + f.bytes.size(), &source,
                   source + f.input.size(), pivot, &pivotSource, &pivotTarget, pivot + 2000, true,
                   true, &status);
    benchmark::DoNotOptimize(target);
    return U_SUCCESS(status);
  });
}

void iconvRun(benchmark::State& state, iconv_t cd, const std::string& input, char* out, size_t room) {
  timeIt(state, input.size(), [&] {
    // iconv takes char**, so the const input is cast; iconv only reads through it.
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    char* target = out;
    size_t outLeft = room;
    // Passing null input and output returns the descriptor to its initial state, so every
    // iteration starts from the same state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t result = iconv(cd, &in, &inLeft, &target, &outLeft);
    benchmark::DoNotOptimize(target);
    // iconv returns (size_t)-1 on any failure, including a full output buffer.
    return result != static_cast<size_t>(-1);
  });
}

void iconvBytesToUtf8(benchmark::State& state, const Sample* sample) {
  Fixture& f = fixture(*sample);
  iconvRun(state, f.toUtf8, f.input, f.bytes.data(), f.bytes.size());
}

// Bytes to UTF-16 with zu's routine and the converter given.
void zuToUtf16(benchmark::State& state, Fixture& f, const std::string& input, UConverter* converter) {
  // Shared by the bytes-to-UTF-16 and UTF-8-to-UTF-16 cases; only the input and the converter
  // differ.
  timeIt(state, input.size(), [&] {
    int32_t written = 0;
    int32_t consumed = 0;
    int32_t code = vqAnsiToUCS2(f.units.data(), static_cast<int32_t>(f.units.size()), input.data(),
                                static_cast<int32_t>(input.size()), &written, &consumed, converter, 0);
    benchmark::DoNotOptimize(written);
    return code == 0;
  });
}

void zuBytesToUtf16(benchmark::State& state, const Sample* sample) {
  Fixture& f = fixture(*sample);
  zuToUtf16(state, f, f.input, f.source);
}

void icuBytesToUtf16(benchmark::State& state, const Sample* sample) {
  Fixture& f = fixture(*sample);
  timeIt(state, f.input.size(), [&] {
    UChar* target = f.units.data();
    const char* source = f.input.data();
    UErrorCode status = U_ZERO_ERROR;
    // Offsets are not requested; flush=true marks the end of the input.
    ucnv_toUnicode(f.source, &target, f.units.data() + f.units.size(), &source,
                   source + f.input.size(), nullptr, true, &status);
    benchmark::DoNotOptimize(target);
    return U_SUCCESS(status);
  });
}

void iconvBytesToUtf16(benchmark::State& state, const Sample* sample) {
  Fixture& f = fixture(*sample);
  // iconv measures its output room in bytes, so the unit count is doubled.
  iconvRun(state, f.toUtf16, f.input, reinterpret_cast<char*>(f.units.data()),
           f.units.size() * sizeof(char16_t));
}

// UTF-8 to UTF-16: zu through a UTF-8 converter against u_strFromUTF8.
void zuUtf8ToUtf16(benchmark::State& state, const Sample* sample) {
  Fixture& f = fixture(*sample);
  // The UTF-8 text goes through the fixture's UTF-8 converter, against ICU's direct UTF-8 to
  // UTF-16 routine.
  zuToUtf16(state, f, f.inputUtf8, f.utf8);
}

void icuUtf8ToUtf16(benchmark::State& state, const Sample* sample) {
  Fixture& f = fixture(*sample);
  timeIt(state, f.inputUtf8.size(), [&] {
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8(f.units.data(), static_cast<int32_t>(f.units.size()), &length, f.inputUtf8.data(),
                  static_cast<int32_t>(f.inputUtf8.size()), &status);
    benchmark::DoNotOptimize(length);
    return U_SUCCESS(status);
  });
}

using Body = void (*)(benchmark::State&, const Sample*);

// Both sides get one base name with the suffixes "/zu" and "/peer", the form the ratio reporter
// pairs.
void registerPair(const std::string& name, Body zu, Body peer, const Sample* sample) {
  benchmark::RegisterBenchmark((name + "/zu").c_str(), zu, sample);
  benchmark::RegisterBenchmark((name + "/peer").c_str(), peer, sample);
}

void registerAll() {
  for (const Sample& sample : kSamples) {
    std::string label = sample.label;
    // zu's case is registered under both vs_icu and vs_iconv, so each peer gets its own ratio,
    // e.g. "to_utf8/shift_jis/vs_iconv".
    registerPair("to_utf8/" + label + "/vs_icu", zuBytesToUtf8, icuBytesToUtf8, &sample);
    registerPair("to_utf8/" + label + "/vs_iconv", zuBytesToUtf8, iconvBytesToUtf8, &sample);
    registerPair("to_utf16/" + label + "/vs_icu", zuBytesToUtf16, icuBytesToUtf16, &sample);
    registerPair("to_utf16/" + label + "/vs_iconv", zuBytesToUtf16, iconvBytesToUtf16, &sample);
  }
  for (const Sample& sample : kSamples) {
    // rfind at position 0 tests for a leading "ascii", so only "ascii" and "ascii_heavy" get UTF-8
    // to UTF-16 pairs: 22 pairs in all.
    if (std::string(sample.label).rfind("ascii", 0) != 0) continue;
    registerPair(std::string("utf8_to_utf16/") + sample.label + "/vs_icu", zuUtf8ToUtf16,
                 icuUtf8ToUtf16, &sample);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Registration has to come before runBenchmarksWithRatios, which initialises and runs the
  // library.
  registerAll();
  return runBenchmarksWithRatios(argc, argv);
}
