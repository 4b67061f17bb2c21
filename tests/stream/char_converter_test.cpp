// The character stream converters against ICU's one-call conversions: the
// same bytes however the value is cut into source pieces and sink spaces.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "stream/converter_test_helpers.h"
#include "support/test_support.h"
#include "zu/conv/converter_pool.h"
#include "zu/core/error.h"
#include "zu/stream/data_converter.h"

namespace {

using zutest::PieceSource;
using zutest::SpaceSink;

// UTF-8, UTF-16LE and BE, Shift_JIS, EUC-JP, GB18030, windows-1252, IBM037.
const int32_t kSets[] = {106, 1014, 1013, 17, 18, 114, 2252, 2028};

// ASCII, Latin-1, the euro, Japanese, Chinese and two characters outside
// the BMP, so UTF-16 pieces split surrogate pairs.
std::u16string shortText() {
  std::u16string piece =
      u"Plain ASCII, Latin-1 \u00e4\u00f6\u00fc\u00df, euro \u20ac, Japanese "
      u"\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8, Chinese \u4e2d\u6587, emoji "
      u"\U0001F600\U0001F601 and ~\\ done.\n";
  return piece + piece;
}

std::string setName(int32_t set) { return std::to_string(set); }

// The largest character of the sets checked (UTF-8 and GB18030 take four
// bytes for characters outside the BMP) and the widest terminator.
constexpr uint32_t kSmallestSpace = 4 + 2;

struct Outcome {
  std::string bytes;
  std::vector<int> mores;
  bool overran = false;
  int result = 0;
};

// One value from S to T through a converter fed by pieces and spaces.
Outcome stream(int32_t from, int32_t to, const std::string& input, zutest::SizeOf pieces, bool lend,
           zutest::SizeOf spaces, int whole) {
  auto* source = new PieceSource(input, std::move(pieces));
  SpaceSink sink(lend, std::move(spaces));
  sink.keepOnReplace = 1;
  ZuCharConverter converter(source, &sink, from, to, whole, ZU_SUBSTITUTE_SILENTLY);
  Outcome run;
  run.result = converter.convert();
  run.bytes = sink.bytes;
  run.mores = sink.mores;
  run.overran = sink.overran;
  return run;
}

void expectHandOvers(const Outcome& run) {
  ASSERT_FALSE(run.mores.empty());
  EXPECT_EQ(run.mores.back(), 0);
  for (size_t i = 0; i + 1 < run.mores.size(); ++i) EXPECT_EQ(run.mores[i], 1) << "hand-over " << i;
}

zutest::SizeOf oneByte() {
  return [](size_t) { return 1u; };
}

zutest::SizeOf randomSizes(unsigned seed, uint32_t low, uint32_t high) {
  auto engine = std::make_shared<std::mt19937>(seed);
  return [engine, low, high](size_t) {
    return std::uniform_int_distribution<uint32_t>(low, high)(*engine);
  };
}

TEST(CharConverterStream, OneBytePiecesIntoSmallSpacesMatchIcu) {
  std::u16string text = shortText();
  for (int32_t from : kSets) {
    std::string input = zutest::encodeIn(from, text);
    for (int32_t to : kSets) {
      SCOPED_TRACE(setName(from) + " to " + setName(to));
      std::string expected = zutest::icuConvert(to, from, input);
      Outcome run = stream(from, to, input, oneByte(), true, randomSizes(7, kSmallestSpace, kSmallestSpace + 9), 1);
      ASSERT_EQ(run.result, 0);
      EXPECT_FALSE(run.overran);
      EXPECT_EQ(run.bytes, expected);
      expectHandOvers(run);
    }
  }
}

TEST(CharConverterStream, RandomPiecesIntoSpacesOrWriteDataMatchIcu) {
  std::u16string text = convtest::sampleText();
  unsigned seed = 1;
  for (int32_t from : kSets) {
    std::string input = zutest::encodeIn(from, text);
    for (int32_t to : kSets) {
      std::string expected = zutest::icuConvert(to, from, input);
      for (bool lend : {true, false}) {
        SCOPED_TRACE(setName(from) + " to " + setName(to) + (lend ? " lent" : " writeData"));
        ++seed;
        Outcome run = stream(from, to, input, randomSizes(seed, 1, 17), lend,
                         randomSizes(seed * 31, kSmallestSpace, 40), 0);
        ASSERT_EQ(run.result, 0);
        EXPECT_FALSE(run.overran);
        EXPECT_EQ(run.bytes, expected);
        expectHandOvers(run);
      }
    }
  }
}

// One chunk far larger than the pivot: decoding overflows it and encoding
// runs in slices.
TEST(CharConverterStream, OneLargeChunkMatchesIcu) {
  std::u16string text;
  for (int i = 0; i < 6; ++i) text += convtest::sampleText();
  for (int32_t from : {17, 1013, 106}) {
    std::string input = zutest::encodeIn(from, text);
    for (int32_t to : {106, 1014, 114, 2028}) {
      SCOPED_TRACE(setName(from) + " to " + setName(to));
      Outcome run = stream(from, to, input, [&](size_t) { return static_cast<uint32_t>(input.size()); },
                       true, [](size_t) { return 4096u; }, 0);
      ASSERT_EQ(run.result, 0);
      EXPECT_EQ(run.bytes, zutest::icuConvert(to, from, input));
    }
  }
}

// A sink whose only space is refilled by the host after each call: every
// piece ends on a whole character, is terminated, and the pieces join up
// to ICU's result.
TEST(CharConverterStream, LastSpacesEndOnWholeCharactersAndAreTerminated) {
  std::u16string text = shortText();
  for (int32_t from : kSets) {
    std::string input = zutest::encodeIn(from, text);
    std::u16string seen = convtest::decode(zutest::icuName(from), input);
    for (int32_t to : kSets) {
      std::string expected = zutest::icuConvert(to, from, input);
      std::vector<size_t> endList = zutest::characterEnds(to, seen);
      std::set<size_t> ends(endList.begin(), endList.end());
      uint32_t terminator = (to == 1013 || to == 1014) ? 2 : 1;
      for (uint32_t size : {kSmallestSpace, 7u, 11u, 64u}) {
        SCOPED_TRACE(setName(from) + " to " + setName(to) + " in " + std::to_string(size));
        std::vector<unsigned char> buffer(size + 1, 0x77);
        ZuMemorySink sink(buffer.data(), size, 0, 1, 1);
        ZuCharConverter converter(new PieceSource(input, randomSizes(size, 1, 9)), &sink, from, to, 1,
                                  ZU_SUBSTITUTE_SILENTLY);
        std::string all;
        for (int round = 0; round < 10000; ++round) {
          sink.reset();
          ASSERT_EQ(converter.resetSink(), 0);
          ASSERT_EQ(converter.convert(), 0);
          ASSERT_LE(sink.written + terminator, size);
          all.append(reinterpret_cast<char*>(buffer.data()), sink.written);
          ASSERT_TRUE(ends.count(all.size()) == 1 || all.size() > expected.size())
              << "piece ends inside a character at " << all.size();
          for (uint32_t i = 0; i < terminator; ++i) EXPECT_EQ(buffer[sink.written + i], 0);
          EXPECT_EQ(buffer[size], 0x77);
          if (sink.truncated == 0) break;
        }
        EXPECT_EQ(all, expected);
      }
    }
  }
}

// The counting pass converts into a temporary-file sink (spilling to its
// file), reports the total, and the real pass then copies those bytes.
TEST(CharConverterStream, TemporaryFileCountingPassReportsTheBytesDelivered) {
  std::u16string text = convtest::sampleText();
  for (auto [from, to] : {std::pair{17, 106}, std::pair{106, 1013}, std::pair{1014, 114}}) {
    SCOPED_TRACE(setName(from) + " to " + setName(to));
    std::string input = zutest::encodeIn(from, text);
    std::string expected = zutest::icuConvert(to, from, input);
    auto* original = new PieceSource(input, randomSizes(3, 1, 300));
    SpaceSink sink(true, randomSizes(5, kSmallestSpace, 100));
    sink.keepOnReplace = 1;
    ZuTmpFileSink countSink(256, 1);
    countSink.keepOnReplace = 1;
    ZuTmpFileSource countSource;
    ZuCharConverter converter(original, &sink, from, to, 0, ZU_SUBSTITUTE_SILENTLY);
    ZuDataSource* previous = nullptr;
    ASSERT_EQ(converter.calculateSinkBytes(&countSink, &countSource, &previous), 0);
    EXPECT_EQ(previous, original);
    delete previous;
    EXPECT_EQ(converter.expectedSinkBytes, static_cast<int32_t>(expected.size()));
    EXPECT_NE(countSink.path[0], 0) << "the count spilled to its file";
    EXPECT_TRUE(sink.bytes.empty());
    ASSERT_EQ(converter.convert(), 0);
    EXPECT_EQ(sink.bytes, expected);
    EXPECT_EQ(converter.expectedSinkBytes, 0);
  }
}

TEST(CharConverterStream, SinkBytesFromLengths) {
  struct Case {
    int32_t from, to, bytes, chars, expected;
  };
  const Case cases[] = {
      {106, 106, 40, -1, 40},     // equal sets: the source's bytes
      {2252, 1014, 40, -1, 80},   // single-byte to UTF-16
      {1013, 1014, 40, -1, 40},   // UTF-16 to UTF-16
      {1014, 2028, 40, -1, 20},   // UTF-16 to a single-byte set
      {17, 1014, 40, -1, -1},     // characters of a varying width: unknown
      {17, 1014, 40, 25, 50},     // unless the characters are given
      {2252, 106, 40, -1, -1},    // a target of varying width: unknown
      {2252, 1014, -1, -1, -1},
  };
  for (const Case& c : cases) {
    ZuCharConverter converter(nullptr, nullptr, c.from, c.to, 0, ZU_SUBSTITUTE_SILENTLY);
    converter.calculateSinkBytes(c.bytes, c.chars);
    EXPECT_EQ(converter.expectedSinkBytes, c.expected) << c.from << " to " << c.to;
  }
}

// Converters go back to the pool reset, even in the middle of a value, and
// a converter is reused through both forms of reset.
TEST(CharConverterStream, ReuseThroughResetAndPrepareToCache) {
  ZuICUHandleCache pool(8, ZU_SUBSTITUTE_SILENTLY, 0);
  std::u16string text = shortText();
  std::string sjis = zutest::encodeIn(17, text);
  std::string eucjp = zutest::encodeIn(18, text);

  // A portion that ends on a lead byte leaves the pool's decoder holding
  // half a character when it goes back.
  SpaceSink scrap(true, [](size_t) { return 10u; });
  scrap.keepOnReplace = 1;
  ZuCharConverterInput halfway(new PieceSource(sjis.substr(0, sjis.find('\x93') + 1), oneByte()),
                               &scrap, 17, 106, ZU_SUBSTITUTE_SILENTLY, &pool);
  ASSERT_EQ(halfway.convert(), 0);
  ASSERT_EQ(halfway.prepareToCache(), 0);
  ICUSubstitutionErrorInfo* record = nullptr;
  UConverter* pooled = pool.getHandleForKey(17, &record);
  ASSERT_NE(pooled, nullptr);
  UErrorCode status = U_ZERO_ERROR;
  EXPECT_EQ(ucnv_toUCountPending(pooled, &status), 0) << "given back reset";
  pool.addAssoc(17, pooled, record);

  SpaceSink sink(true, [](size_t) { return 10u; });
  sink.keepOnReplace = 1;
  ZuCharConverter converter(&pool);
  ASSERT_EQ(converter.reset(new PieceSource(sjis, randomSizes(1, 1, 5)), &sink, 17, 106, 0), 0);
  ASSERT_EQ(converter.convert(), 0);
  EXPECT_EQ(sink.bytes, zutest::icuConvert(106, 17, sjis));

  ASSERT_EQ(converter.prepareToCache(), 0);
  sink.reset();
  ASSERT_EQ(converter.reset(new PieceSource(eucjp, randomSizes(2, 1, 5)), &sink, 18, 1013, 1), 0);
  ASSERT_EQ(converter.convert(), 0);
  std::string expected = zutest::icuConvert(1013, 18, eucjp);
  EXPECT_EQ(sink.bytes, expected);

  ASSERT_EQ(converter.reset(), 0);  // rewinds source and sink
  EXPECT_TRUE(sink.bytes.empty());
  ASSERT_EQ(converter.convert(), 0);
  EXPECT_EQ(sink.bytes, expected);
}

TEST(CharConverterStream, NotedSubstitutionWarnsOncePerCall) {
  zutest::ErrorListScope errors;
  SpaceSink sink(true, [](size_t) { return 16u; });
  sink.keepOnReplace = 1;
  std::string utf8 = zutest::encodeIn(106, u"price \u20ac, name \u65e5\u672c");
  ZuCharConverter converter(new PieceSource(utf8, oneByte()), &sink, 106, 2028, 0, ZU_SUBSTITUTE_NOTE);
  ASSERT_EQ(converter.convert(), 0);
  EXPECT_EQ(errors.lastNumber(), ZU_WARN_CONVERT_SUBSTITUTED);
  char16_t state[6];
  errors.list().getLastError()->getEffectiveState(state);
  EXPECT_EQ(std::u16string(state), u"01000");
  EXPECT_EQ(errors.list().getWarningCount(), 1);
  EXPECT_EQ(sink.bytes, zutest::icuConvert(2028, 106, utf8));

  ASSERT_EQ(converter.reset(new PieceSource(utf8.substr(0, 5), oneByte()), &sink, 106, 2028, 0), 0);
  ASSERT_EQ(converter.convert(), 0);
  EXPECT_EQ(errors.list().getWarningCount(), 1) << "the note was cleared";
}

// In the failing mode an unmappable character fails the call, and every
// later call reports the same failure until the converter is reset.
TEST(CharConverterStream, FailureIsReportedAgainUntilReset) {
  zutest::ErrorListScope errors;
  SpaceSink sink(true, [](size_t) { return 16u; });
  sink.keepOnReplace = 1;
  std::string utf8 = zutest::encodeIn(106, u"abc \u65e5 def");
  ZuCharConverter converter(new PieceSource(utf8, oneByte()), &sink, 106, 2252, 0, ZU_SUBSTITUTE_FAIL);
  EXPECT_EQ(converter.convert(), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_CONVERT_FAILED);
  int before = errors.list().getErrorCount();
  EXPECT_EQ(converter.convert(), 1);
  EXPECT_EQ(errors.list().getErrorCount(), before + 1);

  ASSERT_EQ(converter.reset(new PieceSource("plain", oneByte()), &sink, 106, 2252, 0), 0);
  EXPECT_EQ(converter.convert(), 0);
  EXPECT_EQ(sink.bytes, "plain");
}

// Portions cut anywhere, even inside a character or a UTF-16 unit, join
// up: the decoder is flushed only when the last portion ends.
TEST(CharConverterInput, PortionsCutInsideCharactersJoinUp) {
  std::u16string text = shortText();
  for (int32_t from : {17, 114, 106, 1014, 1013}) {
    std::string input = zutest::encodeIn(from, text);
    for (int32_t to : {106, 1013, 18}) {
      std::string expected = zutest::icuConvert(to, from, input);
      for (bool lend : {true, false}) {
        for (bool markFinal : {true, false}) {
          SCOPED_TRACE(setName(from) + " to " + setName(to) + (lend ? " lent" : " writeData") +
                       (markFinal ? " final" : " flushSink"));
          SpaceSink sink(lend, [](size_t) { return 7u; });
          sink.keepOnReplace = 1;
          // Odd cut points fall inside multibyte characters and units.
          size_t cuts[] = {0, 13, 14 + input.size() / 3, input.size() - 5, input.size()};
          ZuCharConverterInput converter(nullptr, &sink, from, to, ZU_SUBSTITUTE_SILENTLY);
          for (size_t p = 0; p + 1 < std::size(cuts); ++p) {
            std::string portion = input.substr(cuts[p], cuts[p + 1] - cuts[p]);
            ASSERT_EQ(converter.resetSource(new PieceSource(portion, randomSizes(p, 1, 6))), 0);
            if (markFinal && p + 2 == std::size(cuts)) converter.finalPortion = 1;
            ASSERT_EQ(converter.convert(), 0);
          }
          ASSERT_EQ(converter.flushSink(), 0);
          EXPECT_EQ(sink.bytes, expected);
          expectHandOvers({sink.bytes, sink.mores, false, 0});
        }
      }
    }
  }
}

// Bytes already in memory go into the sink's space; a Shift_JIS value cut
// by a small space ends on a whole character and the next call delivers
// the rest.
TEST(SimpleCharConverter, CutsOnWholeCharactersAndResumes) {
  std::u16string text = u"ab\u65e5\u672c\u8a9ecd";
  for (int32_t set : {17, 106, 1014}) {
    SCOPED_TRACE(setName(set));
    std::string value = zutest::encodeIn(set, text);
    std::vector<size_t> endList = zutest::characterEnds(set, text);
    std::set<size_t> ends(endList.begin(), endList.end());
    uint32_t terminator = set == 1014 ? 2 : 1;
    std::vector<unsigned char> buffer(8);
    ZuMemorySink sink(buffer.data(), 6, 0, 1, 1);
    ZuSimpleCharConverter converter;
    ASSERT_EQ(converter.reset(value.data(), static_cast<uint32_t>(value.size()), &sink, set, 1), 0);
    std::string all;
    for (int round = 0; round < 20 && all.size() < value.size(); ++round) {
      sink.reset();
      ASSERT_EQ(converter.convert(), 0);
      all.append(reinterpret_cast<char*>(buffer.data()), sink.written);
      EXPECT_EQ(ends.count(all.size()), 1u) << all.size();
      EXPECT_EQ(buffer[sink.written], 0);
      if (terminator == 2) {
        EXPECT_EQ(buffer[sink.written + 1], 0);
      }
      EXPECT_EQ(sink.truncated, all.size() < value.size() ? 1 : 0);
    }
    EXPECT_EQ(all, value);
  }
  ZuSimpleCharConverter converter;
  zutest::ErrorListScope errors;
  EXPECT_EQ(converter.reset(), 1);
  EXPECT_EQ(errors.lastNumber(), ZU_ERR_CONVERT_FAILED);
}

}  // namespace

namespace {

// The library's block sink lends a new block for every space: the value
// lies in its blocks in order, with no empty block left between them.
TEST(CharConverterStream, FillsTheBlockSinkInOrder) {
  std::string input = zutest::encodeIn(18, convtest::sampleText());
  std::string expected = zutest::icuConvert(106, 18, input);
  ZuMultiMemorySink sink(100, 1, 1);
  ZuCharConverter converter(new PieceSource(input, randomSizes(9, 1, 50)), &sink, 18, 106, 0,
                            ZU_SUBSTITUTE_SILENTLY);
  ASSERT_EQ(converter.convert(), 0);
  ASSERT_EQ(sink.total, expected.size());
  std::string joined;
  for (uint32_t i = 0; i < sink.blocks.getCount(); ++i) {
    joined.append(static_cast<const char*>(sink.blocks.blockAt(i)), 100);
  }
  EXPECT_EQ(joined.substr(0, expected.size()), expected);
}

// Rebinding destroys the source and sink held, except a source the
// converter was told it does not own and a sink that keeps itself.
TEST(CharConverterStream, RebindingDestroysWhatItOwns) {
  static int destroyed = 0;
  struct Counted : PieceSource {
    Counted() : PieceSource("x", [](size_t) { return 1u; }) {}
    ~Counted() override { ++destroyed; }
  };
  struct CountedSink : SpaceSink {
    explicit CountedSink(int keep) : SpaceSink(true, [](size_t) { return 8u; }) { keepOnReplace = keep; }
    ~CountedSink() override { ++destroyed; }
  };
  destroyed = 0;
  auto* keptSink = new CountedSink(1);
  {
    ZuCharConverter converter(new Counted, new CountedSink(0), 106, 106, 0, ZU_SUBSTITUTE_SILENTLY);
    ASSERT_EQ(converter.reset(new Counted, keptSink, 106, 106, 0), 0);
    EXPECT_EQ(destroyed, 2);  // the first source and the first sink
    auto* borrowed = new Counted;
    ASSERT_EQ(converter.reset(borrowed, keptSink, 106, 106, 0), 0);
    EXPECT_EQ(destroyed, 3);  // the second source
    converter.ownsSource = 0;  // borrowed stays the test's
    ASSERT_EQ(converter.reset(getEmptyDataSource(), keptSink, 106, 106, 0), 0);
    EXPECT_EQ(destroyed, 3);
    delete borrowed;
  }
  EXPECT_EQ(destroyed, 4);  // the shared empty source and the kept sink survive
  delete keptSink;
}

}  // namespace

namespace {

// Into a sink with one fixed space, application data that does not fit is
// handed over in fills: nothing is dropped.
TEST(CharConverterInput, ValueLargerThanTheSpaceComesInFills) {
  std::string input = zutest::encodeIn(106, shortText());
  std::string expected = zutest::icuConvert(17, 106, input);
  std::vector<unsigned char> buffer(32);
  ZuMemorySink sink(buffer.data(), 32, 0, 1, 1);
  ZuCharConverterInput converter(new PieceSource(input, randomSizes(11, 1, 9)), &sink, 106, 17,
                                 ZU_SUBSTITUTE_SILENTLY);
  converter.finalPortion = 1;
  std::string all;
  for (int round = 0; round < 100; ++round) {
    sink.reset();
    ASSERT_EQ(converter.resetSink(), 0);
    ASSERT_EQ(converter.convert(), 0);
    all.append(reinterpret_cast<char*>(buffer.data()), sink.written);
    if (sink.truncated == 0) break;
  }
  EXPECT_EQ(all, expected);
}

// A UTF-16 value that ends inside a unit: the broken character is
// substituted as ICU's own decoder does, not dropped.
TEST(CharConverterStream, Utf16ValueEndingInsideAUnit) {
  std::string input = zutest::encodeIn(1014, u"ab\u00e9") + "\x41";
  for (int32_t to : {106, 1013}) {
    Outcome run = stream(1014, to, input, oneByte(), true, [](size_t) { return 8u; }, 0);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.bytes, zutest::icuConvert(to, 1014, input)) << to;
  }
}

}  // namespace
