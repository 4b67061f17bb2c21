// The temporary-file converters against ICU's one-call conversion, over
// every kind of source and target.
#include "zu/net/tmp_file_converters.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstring>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "zu/conv/code_pages.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/net/blk_tmp_file.h"
#include "zu/stream/mem_file.h"
#include "zu/stream/tmp_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Passed wherever a character-set number is expected; the terminator check below treats it like
// UTF-8, wanting one zero byte rather than two.
constexpr int32_t kEucKr = 38;  // one- and two-byte characters

// ICU's own conversion of the whole text at once.
Bytes icuConvert(const Bytes& text, int32_t from, int32_t to) {
  // An empty input returns an empty result without calling ICU, so the round trip of an empty
  // piece gives back an empty piece.
  if (text.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  // Room for four output bytes per input byte plus 16, so 3 input bytes get 28 bytes of output
  // space.
  std::vector<char> out(text.size() * 4 + 16);
  // ucnv_convert takes the target converter's name before the source's, which is why `to` comes
  // first; each set number goes through ucnvIANAidToICUname to get that name.
  int32_t n = ucnv_convert(ucnvIANAidToICUname(to), ucnvIANAidToICUname(from), out.data(),
                           static_cast<int32_t>(out.size()), reinterpret_cast<const char*>(text.data()),
                           static_cast<int32_t>(text.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  // n is the byte count ICU reports writing, so only the converted bytes are kept, not the spare
  // room.
  return Bytes(out.begin(), out.begin() + n);
}

// Concatenates piece the given number of times, so "xyz" three thousand times gives 9000 bytes.
Bytes repeated(const std::string& piece, size_t times) {
  Bytes out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

// Mixed UTF-8 text: ASCII, two- and three-byte characters and a surrogate
// pair, the surrogate pair outside EUC-KR.
const std::string kMixed = "ab\xC3\xA9\xE3\x81\x82\xE6\xBC\xA2" "c";
// Only appended in the cases whose targets are the UTF-16 and UTF-8 sets, never in the kEucKr
// case.
const std::string kEmoji = "\xF0\x9F\x98\x80";

// Where the read-mode source lives.
enum class Source { Memory, Blk, Tmp, Mem };

// Owns a source and the converter reading it; members are destroyed in reverse order, so the
// converter goes before the source it points at.
struct Stored {
  std::unique_ptr<BlkTmpFile> blk;
  std::unique_ptr<ZuTmpFile> tmp;
  std::unique_ptr<MemFile> mem;
  std::unique_ptr<ZuTmpConverterBase> converter;
};

// Builds the chosen source, fills it with text and attaches a read-mode converter from `from` to
// `to`. The Memory kind hands over text's own buffer, so text must outlive s. A failed ASSERT
// returns early and leaves s->converter null.
void make(Stored* s, Source kind, const Bytes& text, int32_t from, int32_t to) {
  uint32_t n = static_cast<uint32_t>(text.size());
  switch (kind) {
    case Source::Memory:
      s->converter = std::make_unique<ZuBlkTmpFileConverter>(text.data(), n, from, to);
      break;
    case Source::Blk:
      s->blk = std::make_unique<BlkTmpFile>(700);
      ASSERT_EQ(0, s->blk->initialize(1));
      ASSERT_EQ(0, s->blk->append(text.data(), n));
      s->converter = std::make_unique<ZuBlkTmpFileConverter>(s->blk.get(), n, from, to);
      break;
    case Source::Tmp:
      s->tmp = std::make_unique<ZuTmpFile>(4096, 1);
      ASSERT_EQ(0, s->tmp->tmpWrite(0, text.data(), n));
      s->converter = std::make_unique<ZuTmpFileConverter>(s->tmp.get(), n, from, to);
      break;
    case Source::Mem:
      s->mem = std::make_unique<MemFile>(333);
      ASSERT_EQ(0, s->mem->append(text.data(), n));
      // This converter takes no byte count, unlike the other three kinds.
      s->converter = std::make_unique<ZuTmpFileConverter>(s->mem.get(), from, to);
      break;
  }
}

// 10000 one-byte characters into 4096-byte terminated buffers: each full piece holds 4095 bytes
// plus the zero, so the pieces are 4095, 4095 and 1810, which add up to 10000.
TEST(TmpFileConverters, HandsOutSingleByteTextInTerminatedPieces) {
  Bytes text = repeated("q", 10000);
  for (Source kind : {Source::Memory, Source::Blk, Source::Tmp, Source::Mem}) {
    SCOPED_TRACE(static_cast<int>(kind));
    zutest::ErrorListScope errors;
    Stored s;
    make(&s, kind, text, ZU_CS_ISO_8859_1, ZU_CS_UTF8);
    const int32_t sizes[] = {4095, 4095, 1810};
    const int mores[] = {1, 1, 0};
    for (int call = 0; call < 3; ++call) {
      // Filled with 0xEE so that a zero after the output can only come from the converter.
      Bytes buffer(4096, 0xEE);
      int32_t produced = -1;
      int more = -1;
      // Counts errors and warnings together, so the check below sees exactly one new entry per
      // truncated call and none on the last.
      int before = errors.list().getErrorCount() + errors.list().getWarningCount();
      ASSERT_EQ(0, s.converter->convert(buffer.data(), 4096, 1, &produced, &more));
      EXPECT_EQ(sizes[call], produced);
      EXPECT_EQ(mores[call], more);
      EXPECT_EQ(0, buffer[static_cast<size_t>(produced)]);
      EXPECT_EQ(Bytes(static_cast<size_t>(produced), 'q'), Bytes(buffer.begin(), buffer.begin() + produced));
      if (more != 0) {
        EXPECT_EQ(before + 1, errors.list().getErrorCount() + errors.list().getWarningCount());
        // Every call that leaves text behind records a truncation warning but still returns 0.
        EXPECT_EQ(ZU_WARN_CONVERT_TRUNCATED, errors.lastNumber());
      } else {
        EXPECT_EQ(before, errors.list().getErrorCount() + errors.list().getWarningCount());
      }
    }
  }
}

// Each case converts the whole text with ICU, then pulls it through every source kind, buffer size
// and terminator mode, and checks the joined pieces against ICU's result.
TEST(TmpFileConverters, PiecesJoinToIcusConversionAndNeverSplitACharacter) {
  Bytes text = repeated(kMixed, 900);
  Bytes withEmoji = repeated(kMixed + kEmoji, 300);
  struct Case {
    const Bytes* text;
    int32_t target;
  };
  const Case cases[] = {
      {&text, ZU_CS_UTF16LE}, {&text, kEucKr}, {&withEmoji, ZU_CS_UTF16BE}, {&withEmoji, ZU_CS_UTF8},
  };
  for (const Case& c : cases) {
    Bytes expected = icuConvert(*c.text, ZU_CS_UTF8, c.target);
    for (Source kind : {Source::Memory, Source::Blk, Source::Tmp, Source::Mem}) {
      for (uint32_t size : {3u, 4u, 7u, 100u, 5000u}) {
        for (int terminate : {0, 1}) {
          SCOPED_TRACE(testing::Message() << "target " << c.target << " source " << static_cast<int>(kind)
                                          << " size " << size << " terminate " << terminate);
          zutest::ErrorListScope errors;
          Stored s;
          make(&s, kind, *c.text, ZU_CS_UTF8, c.target);
          Bytes joined;
          int more = 1;
          bool stuck = false;
          // The guard caps the loop at 100000 calls in case more never becomes 0.
          for (int guard = 0; more != 0 && guard < 100000; ++guard) {
            // Two spare bytes beyond the size given to the converter, filled with 0xEE, expose any
            // write past that size.
            Bytes buffer(size + 2, 0xEE);
            int32_t produced = 0;
            ASSERT_EQ(0, s.converter->convert(buffer.data(), size, terminate, &produced, &more));
            ASSERT_LE(static_cast<uint32_t>(produced), size);
            Bytes piece(buffer.begin(), buffer.begin() + produced);
            // No output while text remains means the next whole character and its terminator do
            // not fit. For example, size 3 with a UTF-16 target cannot hold a two-byte unit plus a
            // two-byte terminator.
            if (produced == 0 && more != 0) {
              // Only a buffer too small for the next whole character stops
              // all progress.
              ASSERT_EQ(1, terminate);
              ASSERT_LT(size, 8u);
              stuck = true;
              break;
            }
            if (terminate != 0) {
              // The terminator must fit inside size, so a terminated piece is always shorter than
              // the buffer.
              ASSERT_LT(static_cast<uint32_t>(produced), size);
              EXPECT_EQ(0, buffer[static_cast<size_t>(produced)]);
              // The UTF-16 targets end with two zero bytes, the one-byte-unit targets with one.
              if (c.target != ZU_CS_UTF8 && c.target != kEucKr) {
                EXPECT_EQ(0, buffer[static_cast<size_t>(produced) + 1]);
              }
              // Whole characters: the piece alone converts back exactly.
              Bytes back = icuConvert(icuConvert(piece, c.target, ZU_CS_UTF8), ZU_CS_UTF8, c.target);
              ASSERT_EQ(piece, back);
            }
            joined.insert(joined.end(), piece.begin(), piece.end());
          }
          // A stuck run never reaches the end, so its joined bytes are incomplete and are not
          // compared.
          if (!stuck) EXPECT_EQ(expected, joined);
        }
      }
    }
  }
}

// A terminated first call also reports how many bytes remain. The test sums the remaining
// unterminated pieces and expects that exact figure for UTF-16LE and ISO-8859-1, and -4 for UTF-8.
TEST(TmpFileConverters, EstimatesWhatRemainsForFixedWidthSets) {
  struct Case {
    int32_t target;
    bool known;
  };
  for (const Case& c : {Case{ZU_CS_UTF16LE, true}, Case{ZU_CS_ISO_8859_1, true}, Case{ZU_CS_UTF8, false}}) {
    SCOPED_TRACE(c.target);
    zutest::ErrorListScope errors;
    // 9000 bytes, which give 9000 bytes in ISO-8859-1 and 18000 in UTF-16LE, so first piece plus
    // rest equals those totals.
    Bytes text = repeated("xyz", 3000);
    ZuBlkTmpFileConverter converter(text.data(), static_cast<uint32_t>(text.size()), ZU_CS_US_ASCII,
                                    c.target);
    Bytes buffer(1000);
    int32_t produced = 0;
    int32_t estimate = 0;
    ASSERT_EQ(0, converter.convertWithEstimate(buffer.data(), 1000, 1, &produced, &estimate));
    int32_t rest = 0;
    int more = 1;
    while (more != 0) {
      int32_t piece = 0;
      ASSERT_EQ(0, converter.convert(buffer.data(), 1000, 0, &piece, &more));
      rest += piece;
    }
    EXPECT_EQ(c.known ? rest : -4, estimate);
    // After a reset everything comes again; with nothing left the estimate is 0.
    ASSERT_EQ(0, converter.reset(static_cast<uint32_t>(text.size())));
    // 40000 bytes holds even the 18000-byte UTF-16LE output and its terminator, so nothing remains
    // and the estimate is 0.
    Bytes whole(40000);
    ASSERT_EQ(0, converter.convertWithEstimate(whole.data(), 40000, 1, &produced, &estimate));
    EXPECT_EQ(static_cast<int32_t>(icuConvert(text, ZU_CS_US_ASCII, c.target).size()), produced);
    EXPECT_EQ(0, estimate);
  }
}

// Write-mode converters fed the same UTF-8 in slices of 1, 2, 5 and more bytes. Slices cut through
// multibyte characters, yet block file, temporary file and memory must each hold ICU's exact
// result.
TEST(TmpFileConverters, WritesPiecesSplitInsideCharactersOnce) {
  Bytes text = repeated(kMixed + kEmoji, 1500);  // decodes to more than one pivot
  Bytes expected = icuConvert(text, ZU_CS_UTF8, ZU_CS_UTF16LE);
  for (uint32_t piece : {1u, 2u, 5u, 4096u, 100000u}) {
    SCOPED_TRACE(piece);
    zutest::ErrorListScope errors;
    BlkTmpFile blk(512);
    ASSERT_EQ(0, blk.initialize(1));
    ZuTmpFile tmp(4096, 1);
    ZuBlkTmpFileConverter toBlk(ZU_CS_UTF8, ZU_CS_UTF16LE, &blk);
    ZuTmpFileConverter toTmp(ZU_CS_UTF8, ZU_CS_UTF16LE, &tmp);
    // Sized to exactly the expected output, so a single extra byte would fail.
    Bytes memory(expected.size());
    ZuTmpFileConverter toMemory(ZU_CS_UTF8, ZU_CS_UTF16LE, memory.data(), static_cast<uint32_t>(memory.size()));
    // Receives the running total written to the target; all three targets get the same bytes, so
    // the value after each triple of calls is the same.
    int32_t written = 0;
    for (size_t at = 0; at < text.size(); at += piece) {
      uint32_t n = static_cast<uint32_t>(std::min<size_t>(piece, text.size() - at));
      ASSERT_EQ(0, toBlk.convert(text.data() + at, n, &written));
      ASSERT_EQ(0, toTmp.convert(text.data() + at, n, &written));
      ASSERT_EQ(0, toMemory.convert(text.data() + at, n, &written));
    }
    EXPECT_EQ(static_cast<int32_t>(expected.size()), written);
    Bytes fromBlk(blk.getLength());
    ASSERT_EQ(0, blk.read(0, fromBlk.data(), blk.getLength()));
    EXPECT_EQ(expected, fromBlk);
    Bytes fromTmp(expected.size());
    ASSERT_EQ(0, tmp.tmpRead(0, fromTmp.data(), static_cast<uint32_t>(fromTmp.size())));
    EXPECT_EQ(expected, fromTmp);
    EXPECT_EQ(expected, memory);
    // Reset empties the target and starts over.
    ASSERT_EQ(0, toBlk.reset(0));
    EXPECT_EQ(0u, blk.getLength());
    // The text starts with "ab", whose two bytes become four in UTF-16LE.
    ASSERT_EQ(0, toBlk.convert(text.data(), 2, &written));
    EXPECT_EQ(4, written);
    Bytes again(4);
    ASSERT_EQ(0, blk.read(0, again.data(), 4));
    EXPECT_EQ((Bytes{'a', 0, 'b', 0}), again);
  }
}

// "abcdef" needs 12 bytes in UTF-16LE but the target holds 10; the call returns 1 and counts
// nothing written.
TEST(TmpFileConverters, AFullMemoryTargetWarnsAndFails) {
  zutest::ErrorListScope errors;
  Bytes memory(10);
  ZuTmpFileConverter converter(ZU_CS_UTF8, ZU_CS_UTF16LE, memory.data(), 10);
  const unsigned char text[] = "abcdef";
  int32_t written = -1;
  EXPECT_EQ(1, converter.convert(text, 6, &written));
  EXPECT_EQ(0, written);
  EXPECT_EQ(ZU_WARN_CONVERT_TRUNCATED, errors.lastNumber());
}

// One byte cannot hold a two-byte UTF-16 terminator. The call still returns 0 but produces
// nothing, warns, and leaves the buffer byte untouched.
TEST(TmpFileConverters, ABufferTooSmallForTheTerminatorWarns) {
  zutest::ErrorListScope errors;
  const unsigned char text[] = "abc";
  ZuBlkTmpFileConverter converter(text, 3, ZU_CS_UTF8, ZU_CS_UTF16LE);
  unsigned char buffer[1] = {0xEE};
  int32_t produced = -1;
  int more = 0;
  EXPECT_EQ(0, converter.convert(buffer, 1, 1, &produced, &more));
  EXPECT_EQ(0, produced);
  EXPECT_EQ(ZU_WARN_CONVERT_TRUNCATED, errors.lastNumber());
  EXPECT_EQ(0xEE, buffer[0]);
}

TEST(TmpFileConverters, AnUnavailableSetNamesItsNumber) {
  // 987654 has no name; 17 has one whose data this ICU lacks.
  for (int32_t set : {987654, 17}) {
    SCOPED_TRACE(set);
    zutest::ErrorListScope errors;
    const unsigned char text[] = "abc";
    ZuBlkTmpFileConverter converter(text, 3, ZU_CS_UTF8, set);
    unsigned char buffer[8];
    int32_t produced = 0;
    int more = 0;
    // The failure shows up at the first convert call and is reported as a return of 1.
    EXPECT_EQ(1, converter.convert(buffer, 8, 1, &produced, &more));
    EXPECT_EQ(ZU_ERR_CONVERT_NO_DATA, errors.lastNumber());
    // The newest error's text must contain the set number in decimal.
    ZuError* error = ZuErrorKeeper::getLastError();
    ASSERT_NE(nullptr, error);
    const char* message = error->getErrorText();
    ASSERT_NE(nullptr, message);
    EXPECT_NE(nullptr, std::strstr(message, std::to_string(set).c_str())) << message;
  }
}

}  // namespace
