/*
 * Checks ZuReplaceString and its wide form, which rewrite a ZuString in place. getData and
 * getLength give the unread rest, skip drops bytes of it and keep retains them, while concat and
 * the quoting calls write output ahead of it into a gap between writePos and readPos. Every check
 * on the target comes after the rewriter's block closes, once the rewriter is destroyed and its
 * output has reached the target. The last two tests check ZuSubStringUpper, which compares a view
 * against upper-case text through an upper-cased cache.
 */
#include "zu/core/replace_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zu/core/error_numbers.h"
#include "zu/core/sub_string_upper.h"
#include "zu/mds/ram.h"

#include "support/test_support.h"

namespace {

// Copies exactly length bytes, so a comparison neither needs a terminator nor stops at one.
std::string text(const ZuString& s) { return std::string(reinterpret_cast<const char*>(s.data), s.length); }

TEST(ReplaceStringTest, FirstAppendWidensAndCommitShrinks) {
  ZuString target;
  ASSERT_EQ(target.initialize("0123456789"), 0);
  {
    ZuReplaceString rewriter(target);
    ASSERT_EQ(rewriter.concat(reinterpret_cast<const unsigned char*>("abc"), 3), 0);
    // A single concat widens the target: writePos counts the 3 bytes written, readPos lies far
    // ahead, and the unread rest is still all 10 bytes.
    EXPECT_EQ(rewriter.readPos, 515u);
    EXPECT_EQ(rewriter.writePos, 3u);
    EXPECT_EQ(rewriter.getLength(), 10u);
    EXPECT_EQ(std::memcmp(rewriter.getData(), "0123456789", 10), 0);
  }
  EXPECT_EQ(text(target), "abc0123456789");
  // After the commit, 13 characters leave a capacity of 14, one more than the text.
  EXPECT_EQ(target.capacity, 14u);
}

// A scanner that marks every other word, so the text grows while each token
// it copies points into the target itself.
TEST(ReplaceStringTest, TokensFromTheTargetSurviveGrowth) {
  std::string source, expected;
  for (int i = 0; i < 5000; ++i) {
    source += "word" + std::to_string(i) + " ";
    expected += (i % 2 != 0 ? "<word" : "word") + std::to_string(i) + " ";
  }
  ZuString target;
  ASSERT_EQ(target.initialize(source.c_str()), 0);
  int widenings[2] = {0, 0};  // token in the gap, token in the unread rest
  {
    ZuReplaceString rewriter(target);
    for (int word = 0; rewriter.getLength() != 0; ++word) {
      // token points into the target's own buffer, so the concat below copies from memory that a
      // widening may move.
      const unsigned char* token = rewriter.getData();
      uint32_t n = 0;
      while (n < rewriter.getLength() && token[n] != ' ') ++n;
      // Even words: the token straddles the gap and the rest; odd words:
      // it lies wholly in the rest behind fresh output.
      if (word % 2 == 0) {
        // Even words drop their first byte first, so the token starts in consumed memory and runs
        // on into the rest, yet the whole token is copied back unchanged.
        rewriter.skip(1);
      } else {
        ASSERT_EQ(rewriter.concat(reinterpret_cast<const unsigned char*>("<"), 1), 0);
      }
      // A gap smaller than the token forces this concat to widen, and the counts prove that both
      // token placements met a widening.
      if (rewriter.readPos - rewriter.writePos < n) ++widenings[word % 2];
      ASSERT_EQ(rewriter.concat(token, n), 0);
      rewriter.skip(word % 2 == 0 ? n - 1 : n);
      ASSERT_EQ(rewriter.keep(1), 0);
    }
  }
  EXPECT_EQ(text(target), expected);
  EXPECT_GT(widenings[0], 0);
  EXPECT_GT(widenings[1], 0);
}

// Each word is wrapped in quotes with inner quotes doubled and placed ahead of the untouched rest,
// so "it's" becomes 'it''s' and an empty word becomes '' before x.
TEST(ReplaceStringTest, QuotedLiteralsDoubleTheQuote) {
  struct Case { const char* word; const char* rest; const char* result; } cases[] = {
      {"it's", "", "'it''s'"}, {"", "x", "''x"}, {"''", "", "''''''"}, {"plain", "!", "'plain'!"}};
  for (const Case& c : cases) {
    ZuString target;
    ASSERT_EQ(target.initialize(c.rest), 0);
    {
      ZuReplaceString rewriter(target);
      ASSERT_EQ(rewriter.addQuotedBytes(reinterpret_cast<const unsigned char*>(c.word),
                                        static_cast<uint32_t>(std::strlen(c.word)), '\''),
                0);
    }
    EXPECT_EQ(text(target), c.result) << c.word;
  }
}

// word is the first three units of the unread rest, and skip(3) consumes them before quoting, so
// the call reads memory it also writes.
TEST(ReplaceStringTest, QuotingTheUnreadRestItself) {
  ZuStringW target;
  ASSERT_EQ(target.initialize(u"a\"b tail"), 0);
  {
    ZuReplaceStringW rewriter(target);
    const char16_t* word = rewriter.getData();
    rewriter.skip(3);
    ASSERT_EQ(rewriter.addQuotedChars(word, 3, u'"'), 0);
  }
  EXPECT_EQ(std::u16string(target.getData(), target.length), u"\"a\"\"b\" tail");
}

TEST(ReplaceStringTest, CutSurrogatePairWritesNothing) {
  zutest::ErrorListScope errors;
  ZuStringW target;
  ASSERT_EQ(target.initialize(u"z"), 0);
  const char16_t pair[] = {u'a', 0xD83D, 0xDE00};
  {
    ZuReplaceStringW rewriter(target);
    // With length 2 the input ends on a high surrogate whose low half is cut off: the call returns
    // 1, and writePos 0 shows that not even the opening quote was written.
    EXPECT_EQ(rewriter.addQuotedChars(pair, 2, u'\''), 1);
    EXPECT_EQ(errors.lastNumber(), ZU_ERR_CONVERT_FAILED);
    ZuError* error = errors.list().getLastError();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(std::u16string(error->state), u"01004");
    EXPECT_EQ(error->stateId, 4);  // error type 4: the state's catalog id
    EXPECT_EQ(rewriter.writePos, 0u);
    ASSERT_EQ(rewriter.addQuotedChars(pair, 3, u'\''), 0);
  }
  EXPECT_EQ(std::u16string(target.getData(), target.length), std::u16string(u"'a\xD83D\xDE00'z"));
}

// A high surrogate before a quote is a character alone: the quote is
// still doubled.
TEST(ReplaceStringTest, LoneHighSurrogateBeforeAQuote) {
  ZuStringW target;
  ASSERT_EQ(target.initialize(u"z"), 0);
  const char16_t lone[] = {0xD800, u'\''};
  {
    ZuReplaceStringW rewriter(target);
    // Unlike the cut pair, this high surrogate is followed by a quote rather than the end of
    // input, so the call succeeds.
    ASSERT_EQ(rewriter.addQuotedChars(lone, 2, u'\''), 0);
  }
  EXPECT_EQ(std::u16string(target.getData(), target.length),
            (std::u16string{u'\'', 0xD800, u'\'', u'\'', u'\'', u'z'}));
}

TEST(ReplaceStringTest, FixedBufferRefusesToGrow) {
  zutest::ErrorListScope errors;
  unsigned char buffer[8] = "abc";
  ZuString target;
  target.initializeWithBuffer(buffer, sizeof buffer, 3);
  {
    ZuReplaceString rewriter(target);
    // With no gap yet, concat would have to widen, and a buffer from initializeWithBuffer refuses
    // with ZU_ERR_FIXED_BUFFER.
    EXPECT_EQ(rewriter.concat(reinterpret_cast<const unsigned char*>("x"), 1), 1);
    EXPECT_EQ(errors.lastNumber(), ZU_ERR_FIXED_BUFFER);
    rewriter.skip(1);
    // skip(1) opened one byte of gap, so this write fits in place.
    ASSERT_EQ(rewriter.concat(reinterpret_cast<const unsigned char*>("X"), 1), 0);
  }
  EXPECT_EQ(text(target), "Xbc");
  EXPECT_EQ(target.data, buffer);
}

TEST(SubStringUpperTest, ComparesAgainstUpperCaseKeywords) {
  ZuSubString select("select");
  ZuSubStringUpper cache(select);
  // A length different from the view's returns 0 before the cache is filled, and an equal length
  // fills it.
  EXPECT_EQ(cache.isEqualUpper(reinterpret_cast<const unsigned char*>("SELECTS"), 7), 0);
  EXPECT_EQ(cache.cacheValid, 0);
  EXPECT_EQ(cache.isEqualUpper(reinterpret_cast<const unsigned char*>("SELECT"), 6), 1);
  EXPECT_EQ(cache.cacheValid, 1);
  EXPECT_EQ(cache.isEqualUpper(reinterpret_cast<const unsigned char*>("DELETE"), 6), 0);
  EXPECT_EQ(std::memcmp(cache.cache, "SELECT", 6), 0);
  EXPECT_EQ(std::memcmp(select.getData(), "select", 6), 0);  // the view is untouched

  // A view this long compares correctly but leaves the cache invalid.
  ZuSubString longView("abcdefghijklmnopqrstuvwxyz0123");
  ZuSubStringUpper longCache(longView);
  EXPECT_EQ(longCache.isEqualUpper(reinterpret_cast<const unsigned char*>("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"), 30), 1);
  EXPECT_EQ(longCache.cacheValid, 0);
}

TEST(SubStringUpperTest, WideOrderAndFirstChar) {
  ZuSubStringW from(u"from");
  ZuSubStringUpperW cache(from);
  EXPECT_EQ(cache.getFirstChar(), u'F');
  EXPECT_EQ(cache.cacheValid, 1);
  // FROM sorts before GROUP and after FOR, because R follows O at the second position.
  EXPECT_LT(cache.compareUpper(u"GROUP", 5), 0);
  EXPECT_EQ(cache.compareUpper(u"FROM", 4), 0);
  EXPECT_GT(cache.compareUpper(u"FOR", 3), 0);

  ZuSubStringW longView(u"where_clause_of_many_units");
  ZuSubStringUpperW longCache(longView);
  EXPECT_EQ(longCache.getFirstChar(), u'W');
  EXPECT_EQ(longCache.cacheValid, 0);
  EXPECT_EQ(longCache.compareUpper(u"WHERE_CLAUSE_OF_MANY_UNITS", 26), 0);
  ZuSubStringW empty(u"");
  EXPECT_EQ(ZuSubStringUpperW(empty).getFirstChar(), 0);
}

}  // namespace
