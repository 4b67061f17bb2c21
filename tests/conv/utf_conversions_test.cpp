/*
 * Tests three families of UTF-16/UTF-8 converters. The streaming forms (vqUTF16ToUTF8,
 * vqUTF8ToUTF16) return 0 when the text and a terminator fit, 1 when the output is cut between
 * characters, and 4 for bad input or arguments. The required-length forms keep at most size - 1
 * units plus a NUL and still report the full length. The cursor forms (ConvUTF8ToUTF16,
 * ConvUTF16ToUTF8) move input and output pointers forward and report through an ICU UErrorCode; a
 * helper feeds them one unit at a time, carrying unread leftovers forward, to show they stop
 * cleanly before an incomplete character.
 */
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <cstring>
#include <string>
#include <vector>

#include "zu/conv/conversions.h"
#include "conv_test_support.h"

namespace {

// Swaps the two bytes of every unit to give the opposite byte order; the string is taken by value.
std::u16string swapped(std::u16string units) {
  for (char16_t& u : units) u = static_cast<char16_t>((u << 8) | (u >> 8));
  return units;
}

TEST(VqUTF16ToUTF8, WholeTextBothByteOrders) {
  std::u16string text = convtest::sampleText();
  std::string expected = convtest::encode("UTF-8", text);
  for (int swap : {0, 1}) {
    std::u16string in = swap != 0 ? swapped(text) : text;
    const std::u16string original = in;
    std::vector<char> out(expected.size() + 1, 'x');
    int32_t length = 0;
    EXPECT_EQ(0, vqUTF16ToUTF8(out.data(), static_cast<int32_t>(out.size()), in.data(),
                               static_cast<int32_t>(in.size()), &length, swap));
    EXPECT_EQ(expected, std::string(out.data(), static_cast<size_t>(length)));
    EXPECT_EQ(0, out[expected.size()]);
    EXPECT_EQ(original, in);
    // A length of -1 reads the input up to its terminator.
    EXPECT_EQ(0, vqUTF16ToUTF8ReqLen(out.data(), static_cast<int32_t>(out.size()), in.c_str(), -1,
                                     &length, swap));
    EXPECT_EQ(static_cast<int32_t>(expected.size()), length);
    EXPECT_EQ(original, in);
  }
}

TEST(VqUTF16ToUTF8, CutsBetweenCharacters) {
  // "a", e-acute (2 bytes), euro (3 bytes), "b".
  const char16_t text[] = u"a\u00e9\u20acb";
  struct Case {
    int32_t size;
    int32_t code;     // streaming into size bytes
    int32_t reqCode;  // required length into size + 1 bytes
    // The bytes expected in the output; a character that does not fit whole is left out.
    std::string kept;
  } cases[] = {
      {1, 1, 1, "a"}, {2, 1, 1, "a"}, {3, 1, 1, "a\xC3\xA9"}, {5, 1, 1, "a\xC3\xA9"},
      {6, 1, 1, "a\xC3\xA9\xE2\x82\xAC"},
      {7, 1, 0, "a\xC3\xA9\xE2\x82\xAC" "b"},  // all of it, but no room for the NUL
      {8, 0, 0, "a\xC3\xA9\xE2\x82\xAC" "b"},
  };
  for (int swap : {0, 1}) {
    std::u16string in = swap != 0 ? swapped(text) : std::u16string(text);
    for (const Case& c : cases) {
      char out[16];
      memset(out, 'x', sizeof out);
      // Starts at -1 so a call that never sets it fails the next check.
      int32_t length = -1;
      EXPECT_EQ(c.code, vqUTF16ToUTF8(out, c.size, in.data(), -3, &length, swap)) << c.size;
      EXPECT_EQ(c.kept, std::string(out, static_cast<size_t>(length))) << c.size;
      // The required-length form keeps size - 1 bytes and counts on.
      memset(out, 'x', sizeof out);
      int32_t required = 0;
      // Passing size + 1 lets the required-length form keep the same bytes the streaming form kept
      // in size bytes, with the extra byte for its NUL; 7 is the whole text, 1 + 2 + 3 + 1.
      int32_t code = vqUTF16ToUTF8ReqLen(out, c.size + 1, in.data(), 4, &required, swap);
      EXPECT_EQ(c.reqCode, code) << c.size;
      EXPECT_EQ(7, required);
      // std::string(out) stops at the first NUL, so this also checks that the kept part was
      // terminated.
      EXPECT_EQ(c.kept, std::string(out)) << c.size;
    }
  }
}

// Both streaming twins: an output filled exactly by the text, leaving no
// room for the terminator, is a cut output.
TEST(VqUTFStreaming, ExactlyFullWithoutTerminatorIsCut) {
  // One-, two- and four-byte characters: 7 UTF-8 bytes or 4 UTF-16 units, the last two being a
  // surrogate pair.
  const std::u16string units = u"a\u00e9\U0001F600";
  const std::string bytes = "a\xC3\xA9\xF0\x9F\x98\x80";
  for (int swap : {0, 1}) {
    std::u16string in = swap != 0 ? swapped(units) : units;
    for (int32_t extra : {0, 1}) {
      // With extra 0 the area holds the text exactly, so 1 is expected; with extra 1 the NUL fits
      // too and 0 is expected.
      std::vector<char> narrow(bytes.size() + extra, 'x');
      int32_t length = -1;
      EXPECT_EQ(extra == 0 ? 1 : 0,
                vqUTF16ToUTF8(narrow.data(), static_cast<int32_t>(narrow.size()), in.data(),
                              static_cast<int32_t>(in.size()), &length, swap))
          << swap << extra;
      EXPECT_EQ(bytes, std::string(narrow.data(), static_cast<size_t>(length)));
      std::vector<char16_t> wide(units.size() + extra, u'x');
      EXPECT_EQ(extra == 0 ? 1 : 0,
                vqUTF8ToUTF16(wide.data(), static_cast<int32_t>(wide.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &length, swap))
          << swap << extra;
      // The UTF-16 output comes in the requested byte order, so it is compared with the swapped
      // input when swap is 1.
      EXPECT_EQ(in, std::u16string(wide.data(), static_cast<size_t>(length)));
    }
  }
}

TEST(VqUTF16ToUTF8, LoneSurrogateAndArguments) {
  char out[16];
  // Starts at 5; the check at the end shows the failing calls set it to 0.
  int32_t length = 5;
  // A high surrogate at the end of the input and a lone low surrogate both give 4, as do the
  // argument cases after them.
  EXPECT_EQ(4, vqUTF16ToUTF8(out, 16, u"a\xD800", 2, &length, 0));
  EXPECT_EQ(4, vqUTF16ToUTF8ReqLen(out, 16, u"a\xDC00z", -1, &length, 0));
  EXPECT_EQ(4, vqUTF16ToUTF8(nullptr, 16, u"a", 1, &length, 0));
  EXPECT_EQ(4, vqUTF16ToUTF8(out, 0, u"a", 1, &length, 0));
  EXPECT_EQ(4, vqUTF16ToUTF8ReqLen(out, 16, u"a", -3, &length, 0));
  EXPECT_EQ(0, length);
}

TEST(VqUTF8ToUTF16ReqLen, KeepsSizeLessOneAndCountsAll) {
  const char* in = "ab\xF0\x9F\x98\x80" "c";  // a pair after two units
  struct Case {
    // size is the whole output area, of which size - 1 units are left for text.
    int32_t size;
    int32_t code;
    std::u16string kept;
  } cases[] = {{1, 1, u""}, {3, 1, u"ab"}, {4, 1, u"ab"}, {5, 1, u"ab\U0001F600"},
               {6, 0, u"ab\U0001F600c"}};
  for (int swap : {0, 1}) {
    for (const Case& c : cases) {
      char16_t out[8];
      int32_t required = 0;
      EXPECT_EQ(c.code, vqUTF8ToUTF16ReqLen(out, c.size, in, -1, &required, swap)) << c.size;
      EXPECT_EQ(5, required);
      EXPECT_EQ(swap != 0 ? swapped(c.kept) : c.kept, std::u16string(out)) << c.size;
    }
  }
  char16_t out[4];
  int32_t required = 0;
  // 0xFF cannot begin a UTF-8 sequence, so the call gives 4.
  EXPECT_EQ(4, vqUTF8ToUTF16ReqLen(out, 4, "\xFF", 1, &required, 0));
}

// Cursor forms: ------------------------------------------------------------

TEST(ConvUTF8ToUTF16, WholeInputAndCursors) {
  // One character each of one, two, three and four UTF-8 bytes: 5 UTF-16 units.
  const char text[] = "x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  char16_t out[8];
  char16_t* cursor = out;
  const char* in = text;
  int32_t required = 0;
  UErrorCode status = U_ZERO_ERROR;
  // Returns the start of the output; cursor moves past the written units and in past the consumed
  // bytes, here up to the terminator because the length is -1.
  EXPECT_EQ(out, ConvUTF8ToUTF16(&cursor, 8, &required, &in, -1, &status));
  EXPECT_EQ(U_ZERO_ERROR, status);
  EXPECT_EQ(5, required);
  EXPECT_EQ(out + 5, cursor);
  EXPECT_EQ(text + strlen(text), in);
  // Reading out as a terminated string shows a NUL was written after the 5 units.
  EXPECT_EQ(std::u16string(u"x\u00e9\u20ac\U0001F600"), std::u16string(out));
}

TEST(ConvUTF8ToUTF16, FullOutputCountsOnAndStopsTheCursorsAtTheLastWrite) {
  // 8 bytes in all, giving "ab", a pair and "cd": 6 units.
  const char text[] = "ab\xF0\x9F\x98\x80" "cd";
  char16_t out[3];
  char16_t* cursor = out;
  const char* in = text;
  int32_t required = 0;
  UErrorCode status = U_ZERO_ERROR;
  // Three units hold "ab" but not the pair; both cursors stop after "ab", while required goes on
  // counting the whole input to 6.
  EXPECT_EQ(out, ConvUTF8ToUTF16(&cursor, 3, &required, &in, 8, &status));
  EXPECT_EQ(U_BUFFER_OVERFLOW_ERROR, status);
  EXPECT_EQ(6, required);
  EXPECT_EQ(out + 2, cursor);  // the pair did not fit into the last unit
  EXPECT_EQ(text + 2, in);
}

TEST(ConvUTF8ToUTF16, StatusesAndArguments) {
  struct Case {
    const char* text;
    int32_t length;
    UErrorCode status;
    // The input cursor stops at the start of the bad or incomplete character, so converted counts
    // only the good bytes before it.
    int32_t converted;  // bytes the input cursor moves
    int32_t units;
  } cases[] = {
      {"ab\xE2\x82", 4, U_TRUNCATED_CHAR_FOUND, 2, 2},  // first two bytes of a three-byte char
      {"ab\xF0\x9F\x98", 5, U_TRUNCATED_CHAR_FOUND, 2, 2},
      {"ab\xE2\x82z", 5, U_INVALID_CHAR_FOUND, 2, 2},
      {"ab\xC0\x80", 4, U_INVALID_CHAR_FOUND, 2, 2},  // overlong
      {"ab\xED\xA0", 4, U_INVALID_CHAR_FOUND, 2, 2},  // would be a surrogate
      {"a\x80", 2, U_INVALID_CHAR_FOUND, 1, 1},
      {"ab", 2, U_STRING_NOT_TERMINATED_WARNING, 2, 2},
  };
  for (const Case& c : cases) {
    char16_t out[2];
    char16_t* cursor = out;
    const char* in = c.text;
    int32_t required = 0;
    UErrorCode status = U_ZERO_ERROR;
    char16_t* result = ConvUTF8ToUTF16(&cursor, 2, &required, &in, c.length, &status);
    EXPECT_EQ(c.status, status) << c.text;
    // A failure returns nullptr; success or a warning returns the start of out.
    EXPECT_EQ(U_FAILURE(c.status) ? nullptr : out, result) << c.text;
    EXPECT_EQ(c.converted, in - c.text) << c.text;
    EXPECT_EQ(c.units, cursor - out) << c.text;
  }
  char16_t out[2];
  char16_t* cursor = out;
  const char* in = "a";
  // A call entered with a failure status already set returns nullptr.
  UErrorCode status = U_INVALID_CHAR_FOUND;
  EXPECT_EQ(nullptr, ConvUTF8ToUTF16(&cursor, 2, nullptr, &in, 1, &status));
  status = U_ZERO_ERROR;
  // Lengths below -1 are refused as illegal arguments.
  EXPECT_EQ(nullptr, ConvUTF8ToUTF16(&cursor, 2, nullptr, &in, -2, &status));
  EXPECT_EQ(U_ILLEGAL_ARGUMENT_ERROR, status);
  char16_t* none = nullptr;
  status = U_ZERO_ERROR;
  // A null output with a nonzero capacity is refused.
  EXPECT_EQ(nullptr, ConvUTF8ToUTF16(&none, 2, nullptr, &in, 1, &status));
  EXPECT_EQ(U_ILLEGAL_ARGUMENT_ERROR, status);
  int32_t required = 0;
  status = U_ZERO_ERROR;
  // A null output with capacity 0 measures only: the overflow status and required 1 report the
  // needed length.
  ConvUTF8ToUTF16(&none, 0, &required, &in, -1, &status);  // measuring only
  EXPECT_EQ(U_BUFFER_OVERFLOW_ERROR, status);
  EXPECT_EQ(1, required);
}

// Feeds the input one byte (or unit) at a time, carrying what stayed unread
// over to the next piece; the pieces' output glued together.
template <typename In, typename Out, typename Convert>
std::basic_string<Out> inOneUnitPieces(const std::basic_string<In>& text, Convert convert) {
  std::basic_string<Out> result;
  std::basic_string<In> carried;
  for (In unit : text) {
    // The next unit joins whatever earlier calls left unread.
    carried += unit;
    Out out[8];
    Out* cursor = out;
    const In* in = carried.data();
    int32_t required = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Capacity 8 is ample for the one or two characters a step can complete.
    convert(&cursor, 8, &required, &in, static_cast<int32_t>(carried.size()), &status);
    // U_TRUNCATED_CHAR_FOUND is expected whenever carried ends inside a character; any other
    // failure fails the test.
    EXPECT_TRUE(U_SUCCESS(status) || status == U_TRUNCATED_CHAR_FOUND) << u_errorName(status);
    result.append(out, cursor);
    // Drops only what was consumed: after the first byte of "\xC3\xA9" nothing is consumed, "\xC3"
    // stays, and the next byte completes it.
    carried.erase(0, static_cast<size_t>(in - carried.data()));
  }
  // Nothing may be left once the input ends, so every character was completed.
  EXPECT_TRUE(carried.empty());
  return result;
}

TEST(ConvUTF8ToUTF16, OneBytePieces) {
  std::u16string text = convtest::sampleText().substr(0, 500);
  EXPECT_EQ(text, (inOneUnitPieces<char, char16_t>(convtest::encode("UTF-8", text), ConvUTF8ToUTF16)));
}

TEST(ConvUTF16ToUTF8, OneUnitPieces) {
  std::u16string text = convtest::sampleText().substr(0, 500);
  // One unit at a time splits every surrogate pair across two calls.
  EXPECT_EQ(convtest::encode("UTF-8", text), (inOneUnitPieces<char16_t, char>(text, ConvUTF16ToUTF8)));
}

TEST(ConvUTF16ToUTF8, StatusesAndCounting) {
  struct Case {
    std::u16string text;
    int32_t capacity;
    UErrorCode status;
    int32_t required;
    std::string written;
  } cases[] = {
      {u"a\u00e9", 8, U_ZERO_ERROR, 3, "a\xC3\xA9"},
      {u"a\u00e9", 3, U_STRING_NOT_TERMINATED_WARNING, 3, "a\xC3\xA9"},
      {u"a\u00e9\u20ac", 4, U_BUFFER_OVERFLOW_ERROR, 6, "a\xC3\xA9"},
      {u"ab\xD83D", 8, U_TRUNCATED_CHAR_FOUND, 2, "ab"},
      {u"ab\xDE00", 8, U_INVALID_CHAR_FOUND, 2, "ab"},
      {u"ab\xD83Dz", 8, U_INVALID_CHAR_FOUND, 2, "ab"},
  };
  for (const Case& c : cases) {
    char out[8];
    char* cursor = out;
    const char16_t* in = c.text.data();
    int32_t required = 0;
    UErrorCode status = U_ZERO_ERROR;
    ConvUTF16ToUTF8(&cursor, c.capacity, &required, &in, static_cast<int32_t>(c.text.size()), &status);
    EXPECT_EQ(c.status, status) << c.required;
    EXPECT_EQ(c.required, required);
    EXPECT_EQ(c.written, std::string(out, cursor));
    if (c.status == U_ZERO_ERROR) {
      // Only full success is expected to write a NUL after the text.
      EXPECT_EQ(0, *cursor);
    }
  }
}

}  // namespace
