// ZuCharConverter streaming one long value through 4 KB sink spaces beside
// ICU converting the same bytes in one call, each into one output area.
// The value's size is --value_mb=N (default 100). Each pair prints how
// many times faster zu was; the outputs are checked equal before timing.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "conv/conv_internal.h"
#include "zu/stream/data_converter.h"

namespace {

// Default value size of 100 MiB (100 << 20 = 104857600 bytes); takeValueSize may replace it in
// main, and fixtures read it only when first built, after that parse.
size_t gValueBytes = size_t{100} << 20;
// The most the sink lends per getData call, against 32 KB handed out per source chunk, so each
// chunk needs several sink spaces.
constexpr uint32_t kSpace = 4096;
constexpr uint32_t kChunk = 32 * 1024;

// Hands the value out in place, 32 KB at a time, as a network or file
// source would.
class ChunkSource : public ZuDataSource {
 public:
  // Holds a reference, not a copy: the string must outlive the source.
  explicit ChunkSource(const std::string& bytes) : bytes_(bytes) {}
  void freeMemory() override {}
  int init() override { return reset(); }
  int reset() override {
    position_ = 0;
    return 0;
  }
  // Hands out the next slice in place. For a 70000-byte value the calls give 32768, 32768 and 4464
  // bytes, with more set to 0 on the third; once the end is reached, length is 0 and data is null.
  int getData(const void** data, uint32_t* length, int* more) override {
    size_t n = std::min<size_t>(kChunk, bytes_.size() - position_);
    *data = n != 0 ? bytes_.data() + position_ : nullptr;
    *length = static_cast<uint32_t>(n);
    position_ += n;
    *more = position_ < bytes_.size() ? 1 : 0;
    return 0;
  }
  // The copying form is refused: nothing got, no more, and a return of 1.
  int getData(void*, uint32_t, uint32_t* got, int* more) override {
    *got = 0;
    *more = 0;
    return 1;
  }

 private:
  const std::string& bytes_;
  size_t position_ = 0;
};

// Lends the output area 4 KB at a time.
class AreaSink : public ZuDataSink {
 public:
  explicit AreaSink(std::vector<char>* area) : ZuDataSink(1, 1), area_(area) {}
  void freeMemory() override {}
  int init() override { return reset(); }
  int reset() override {
    filled = 0;
    return 0;
  }
  // Writes pushed at the sink are refused; output arrives only through getData and dataWritten.
  int writeData(const void*, uint32_t, int) override { return 1; }
  // Room is the smaller of 4096 and what is left of the area, and more is always 1.
  int getData(void** space, uint32_t* room, int* more) override {
    *space = area_->data() + filled;
    *room = static_cast<uint32_t>(std::min<size_t>(kSpace, area_->size() - filled));
    *more = 1;
    return 0;
  }
  // filled is the byte count zuConvert returns and compares with ICU's.
  int dataWritten(uint32_t length, int) override {
    filled += length;
    return 0;
  }
  size_t filled = 0;

 private:
  std::vector<char>* area_;
};

// The piece is text to be encoded in the from set; from and to are set numbers passed both to
// zuOpenConverterForSet and to ZuCharConverter.
struct Sample {
  const char* label;
  int32_t from;
  int32_t to;
  const char16_t* piece;
};

const Sample kSamples[] = {
    {"shift_jis_to_utf8", 17, 106,
     u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3092\u5909\u63db\u3057\u307e\u3059\u3002"
     u"\u30c6\u30ad\u30b9\u30c8 ABC 123\u3001\u6f22\u5b57\u3068\u304b\u306a\u3002 "},
    {"utf8_to_utf16le", 106, 1014,
     u"The quick brown fox jumps over the lazy dog; caf\u00e9 \u20ac \u65e5\u672c \U0001F600. "},
    {"windows1252_to_utf16be", 2252, 1013,
     u"Les \u00e9l\u00e8ves na\u00efves ont re\u00e7u des pr\u00e9sents \u00e0 No\u00ebl. "},
};

// Aborts the run rather than report a failure.
UConverter* openOrDie(int32_t set) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = zuOpenConverterForSet(set, &status);
  if (converter == nullptr) abort();
  return converter;
}

// One per sample, kept for the run; both output areas get the same size, and expected holds the
// length of ICU's output.
struct Fixture {
  std::string input;
  std::vector<char> zuOut;
  std::vector<char> peerOut;
  size_t expected = 0;
  UConverter* from;
  UConverter* to;
};

// ICU's one call: the whole value through its own pivot into one area.
size_t icuConvert(Fixture& f) {
  char* target = f.peerOut.data();
  const char* source = f.input.data();
  UErrorCode status = U_ZERO_ERROR;
  // Converters keep state between calls, so both are reset to start each run fresh.
  ucnv_resetToUnicode(f.from);
  ucnv_resetFromUnicode(f.to);
  ucnv_convertEx(f.to, f.from, &target, f.peerOut.data() + f.peerOut.size(), &source,
                 source + f.input.size(), nullptr, nullptr, nullptr, nullptr, true, true, &status);
  // A failure yields 0, which fixture treats as a mismatch and every timed loop as a failed
  // conversion.
  return U_SUCCESS(status) ? static_cast<size_t>(target - f.peerOut.data()) : 0;
}

size_t zuConvert(Fixture& f, const Sample& sample) {
  AreaSink sink(&f.zuOut);
  ZuCharConverter converter(new ChunkSource(f.input), &sink, sample.from, sample.to, 0, 0);
  return converter.convert() == 0 ? sink.filled : 0;
}

Fixture& fixture(const Sample& sample) {
  // Indexed by the sample's position in kSamples, so sample must be an element of that array; each
  // fixture is built once on first use.
  static std::vector<Fixture*> made(std::size(kSamples), nullptr);
  size_t index = static_cast<size_t>(&sample - kSamples);
  if (made[index] != nullptr) return *made[index];
  auto* f = new Fixture;
  f->from = openOrDie(sample.from);
  f->to = openOrDie(sample.to);
  // The piece in the source set, repeated to the value's size.
  UConverter* encoder = openOrDie(sample.from);
  std::u16string text(sample.piece);
  // Room for four bytes per UTF-16 unit plus slack; n then trims it to the encoded length.
  std::string piece(text.size() * 4 + 8, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(encoder, piece.data(), static_cast<int32_t>(piece.size()), text.data(),
                              static_cast<int32_t>(text.size()), &status);
  ucnv_close(encoder);
  piece.resize(static_cast<size_t>(n));
  f->input.reserve(gValueBytes + piece.size());
  while (f->input.size() + piece.size() <= gValueBytes) f->input += piece;
  size_t room = f->input.size() * 3 + 64;  // a byte of input never grows past three
  f->zuOut.resize(room);
  f->peerOut.resize(room);
  f->expected = icuConvert(*f);
  size_t got = zuConvert(*f, sample);
  // Zero output or any byte difference aborts before timing, so both timed loops check only the
  // length.
  if (f->expected == 0 || got != f->expected || memcmp(f->zuOut.data(), f->peerOut.data(), got) != 0) {
    fprintf(stderr, "%s: zu's output differs from ICU's\n", sample.label);
    abort();
  }
  made[index] = f;
  return *f;
}

void zuStream(benchmark::State& state, const Sample* sample) {
  Fixture& f = fixture(*sample);
  for (auto _ : state) {
    // SkipWithError marks the run failed; the loop still runs to its end.
    if (zuConvert(f, *sample) != f.expected) state.SkipWithError("conversion failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.input.size()));
}

void icuOneCall(benchmark::State& state, const Sample* sample) {
  Fixture& f = fixture(*sample);
  for (auto _ : state) {
    if (icuConvert(f) != f.expected) state.SkipWithError("conversion failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.input.size()));
}

// Takes --value_mb=N out of the arguments before the benchmark library
// sees them.
void takeValueSize(int* argc, char** argv) {
  const char flag[] = "--value_mb=";
  int kept = 0;
  for (int i = 0; i < *argc; ++i) {
    // sizeof flag - 1 is 11, the flag's length without its terminator.
    if (strncmp(argv[i], flag, sizeof flag - 1) == 0) {
      long mb = strtol(argv[i] + sizeof flag - 1, nullptr, 10);
      // Sizes outside 1 to 1024 MB are ignored, but the flag is still removed; 8 gives 8 << 20 =
      // 8388608 bytes.
      if (mb > 0 && mb <= 1024) gValueBytes = static_cast<size_t>(mb) << 20;
      continue;
    }
    // argv[0] never matches the flag, so it is always kept first.
    argv[kept++] = argv[i];
  }
  *argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  takeValueSize(&argc, argv);
  for (const Sample& sample : kSamples) {
    std::string name = std::string("stream/") + sample.label;
    // Each benchmark gets a pointer into kSamples, valid for the whole run.
    benchmark::RegisterBenchmark((name + "/zu").c_str(), zuStream, &sample)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/peer").c_str(), icuOneCall, &sample)->Unit(benchmark::kMillisecond);
  }
  return runBenchmarksWithRatios(argc, argv);
}
