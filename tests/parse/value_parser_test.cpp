/*
 * Checks that the byte parser and its wide twin split separator-delimited keyword=value strings
 * the same way, and that buildString writes attributes back so they read to the same pairs.
 * ByteParse and WideParse each own the text their parser views, and tests drive them in one order:
 * construct, optionally change parser settings, run() to initialize, then read pairs() or built().
 * Errors are caught by a zutest::ErrorListScope and checked through its list and last number. The
 * wide parser keeps credential values enciphered with kKey, so WideParse deciphers them through
 * ZuMemoryBuffer before comparing.
 */
#include "zu/parse/value_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "zu/core/error_numbers.h"
#include "zu/stream/memory_buffer.h"
#include "support/test_support.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The one key handed to the wide parser's initialize and buildString and to every ZuMemoryBuffer
// init and set below, so a buffer enciphered during parsing can be deciphered in pairs().
const unsigned char kKey[ZuMemoryBuffer::KEY_SIZE] = {0x13, 0x57, 0x9B, 0xDF, 0x24, 0x68, 0xAC, 0xE0};

// Each byte becomes the code unit of the same value, with no UTF-8 decoding, so only single-byte
// texts such as "a;b" keep their meaning.
std::u16string widen(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) out += static_cast<char16_t>(c);
  return out;
}

// Keeps the low byte of each unit, undoing widen for the single-byte texts the tests use.
std::string narrow(const char16_t* units, uint32_t count) {
  std::string out;
  for (uint32_t i = 0; i < count; ++i) out += static_cast<char>(units[i]);
  return out;
}

// A null value prints "<null>", so a missing lookup never compares equal to an empty value such as
// the one "DSN=;UID=" must give.
std::string str(const ZuSubString* v) {
  return v == nullptr ? std::string("<null>") : std::string(reinterpret_cast<const char*>(v->data), v->length);
}
std::string str(const ZuSubStringW* v) { return v == nullptr ? std::string("<null>") : narrow(v->data, v->length); }

// A byte parser over its own copy of the text (keys are views into it).
struct ByteParse {
  // Members initialize in declaration order, so text is moved in first and view then points into
  // its buffer; view and parser refer to text for the wrapper's whole life. A repeats value of 1
  // lets a keyword appear twice, and context is named in syntax errors.
  explicit ByteParse(std::string t, int32_t repeats = 0, const char* context = nullptr)
      : text(std::move(t)),
        view(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size())),
        parser(view, ';', context, repeats) {}
  // Byte parsing takes no key; 0 means success and 1 a recorded error.
  int run() { return parser.initialize(); }
  // Every attribute in order; looking the values up marks them used.
  Pairs pairs() {
    Pairs out;
    for (uint32_t i = 0; i < parser.getAttributeCount(); ++i) {
      const ZuSubString* key = parser.getAttributeKey(i);
      // The key is dereferenced unchecked, relying on getAttributeKey giving a key for every index
      // below getAttributeCount.
      out.emplace_back(str(key), str(parser.getAttributeValue(*key)));
    }
    return out;
  }
  std::string built() {
    ZuString out;
    // A failure is reported through EXPECT but the partial text is still returned and compared.
    EXPECT_EQ(0, parser.buildString(out, ';'));
    return str(&out);
  }
  std::string text;
  ZuSubString view;
  ZuValueParser parser;
};

// The wide twin; credentials come back deciphered in pairs().
struct WideParse {
  // Same wiring as ByteParse, with the text widened first and no context name.
  explicit WideParse(const std::string& t, int32_t repeats = 0)
      : text(widen(t)), view(text.data(), static_cast<uint32_t>(text.size())), parser(view, u';', nullptr, repeats) {}
  // The key is needed whenever the text holds a credential; a null key is refused (see
  // CredentialWithoutKeyIsRefused).
  int run() { return parser.initialize(kKey); }
  Pairs pairs() {
    Pairs out;
    for (uint32_t i = 0; i < parser.getAttributeCount(); ++i) {
      const ZuSubStringW* key = parser.getAttributeKey(i);
      const AttributeObject* value = parser.getAttributeObject(i);
      std::string v;
      // A value has either a plain string or, for a credential, only an enciphered buffer, which
      // is deciphered into clear and read for getCount units.
      if (value->getString() != nullptr) {
        v = str(value->getString());
      } else {
        ZuMemoryBuffer clear;
        EXPECT_EQ(0, clear.init(*value->getBuffer(), kKey));
        v = narrow(clear.text(), clear.getCount());
      }
      out.emplace_back(str(key), v);
    }
    return out;
  }
  std::string built() {
    ZuStringW out;
    // Passing kKey lets credentials be deciphered for writing; without it buildString fails.
    EXPECT_EQ(0, parser.buildString(out, kKey, u';'));
    return narrow(out.data, out.length);
  }
  std::u16string text;
  ZuSubStringW view;
  ZuValueParserW parser;
};

struct ParseCase {
  const char* text;
  Pairs expected;
};

// Connection strings as published for ODBC drivers, and the rules around
// them; both parsers must read each the same way.
const ParseCase kParseCases[] = {
    {"DSN=Payroll;UID=Smith;PWD=Sesame", {{"DSN", "Payroll"}, {"UID", "Smith"}, {"PWD", "Sesame"}}},
    {"DRIVER={SQL Driver};SERVER=srv;DATABASE=db", {{"DRIVER", "SQL Driver"}, {"SERVER", "srv"}, {"DATABASE", "db"}}},
    {"PWD={a;b}}c};UID=x", {{"PWD", "a;b}c"}, {"UID", "x"}}},
    {"DSN=a;DRIVER=b;UID=u", {{"DSN", "a"}, {"UID", "u"}}},
    {"DRIVER=b;DSN=a", {{"DRIVER", "b"}}},
    // Whichever comes first wins even when neither opens the string.
    {"UID=u;DRIVER=b;DSN=a", {{"UID", "u"}, {"DRIVER", "b"}}},
    {"UID=u;dsn=a;Driver=b", {{"UID", "u"}, {"dsn", "a"}}},
    {"Data Source=x;Initial  Catalog=y", {{"Data Source", "x"}, {"Initial  Catalog", "y"}}},
    {"  DSN = Payroll ; UID=Smith  ;", {{"DSN", "Payroll"}, {"UID", "Smith"}}},
    {"DSN=;UID=", {{"DSN", ""}, {"UID", ""}}},
    {";;DSN=a;;UID=b;", {{"DSN", "a"}, {"UID", "b"}}},
    {"", {}},
    {"ODBC;DSN=a", {{"DSN", "a"}}},
    {"DSN==a", {{"DSN", "=a"}}},
    {"Driver=a;DRIVER=b", {{"Driver", "a"}}},
    {"PWD='a;b';UID=x", {{"PWD", "'a;b'"}, {"UID", "x"}}},
    {"PWD={};UID={ spaced }", {{"PWD", ""}, {"UID", " spaced "}}},
    {"PWD={{x}};DSN=evil;{y}}}", {{"PWD", "{x};DSN=evil;{y}"}}},
    {"DATABASE=pubs;SERVER=(local)\\inst", {{"DATABASE", "pubs"}, {"SERVER", "(local)\\inst"}}},
};

// Both parsers must give the same pairs for every case. The table shows the rules: braces hide the
// separator and "}}" reads as one "}", so "PWD={a;b}}c}" gives "a;b}c"; the first of DSN or DRIVER
// is kept and the later one dropped, matched without case; blanks around keys and values are
// trimmed but kept inside keys; empty segments and a leading "ODBC" without "=" are skipped;
// single quotes are kept in the value.
TEST(ValueParser, ReadsPublishedConnectionStrings) {
  zutest::ErrorListScope errors;
  for (const ParseCase& c : kParseCases) {
    ByteParse byte(c.text);
    WideParse wide(c.text);
    ASSERT_EQ(0, byte.run()) << c.text;
    ASSERT_EQ(0, wide.run()) << c.text;
    EXPECT_EQ(c.expected, byte.pairs()) << c.text;
    EXPECT_EQ(c.expected, wide.pairs()) << c.text;
  }
}

// getState reports which of DSN and DRIVER came first, matching "driver" without case, and
// ZU_VP_START when neither appears.
TEST(ValueParser, DsnAndDriverStateFollowsTheFirstOfThem) {
  struct Case {
    const char* text;
    int32_t state;
  } cases[] = {{"DSN=a;DRIVER=b", ZU_VP_DSN}, {"DRIVER=b;DSN=a", ZU_VP_DRIVER},
               {"UID=u;driver=b;DSN=a", ZU_VP_DRIVER}, {"UID=u", ZU_VP_START}};
  for (const Case& c : cases) {
    ByteParse p(c.text);
    ASSERT_EQ(0, p.run());
    EXPECT_EQ(c.state, p.parser.getState()) << c.text;
  }
}

// Each text gets its own scope so lastNumber belongs to it alone. The failures are a keyword
// without "=" ("DSN", a trailing "UID"), an empty keyword, text after a closing brace, and quoted,
// braced or multi-word numeric keywords.
TEST(ValueParser, MalformedStringsAreParseErrors) {
  const char* bad[] = {"DSN", "=x", "DSN=a;UID", "DSN={a}b;UID=c", "DSN=a b;'x'=1", "{x}=1", "DSN=a;12=b c d;UID"};
  for (const char* text : bad) {
    zutest::ErrorListScope errors;
    ByteParse p(text);
    EXPECT_EQ(1, p.run()) << text;
    EXPECT_EQ(ZU_ERR_VP_SYNTAX, errors.lastNumber()) << text;
  }
}

// A number may open a byte keyword; the wide parser takes only words.
TEST(ValueParser, NumbersStartOnlyByteKeywords) {
  // The byte parser accepts "12 ab" as one keyword with its inner blank, while the same text fails
  // in the wide parser with a syntax error.
  zutest::ErrorListScope errors;
  ByteParse byte("12 ab=x");
  ASSERT_EQ(0, byte.run());
  EXPECT_EQ((Pairs{{"12 ab", "x"}}), byte.pairs());
  WideParse wide("12 ab=x");
  EXPECT_EQ(1, wide.run());
  EXPECT_EQ(ZU_ERR_VP_SYNTAX, errors.lastNumber());
}

// With a context name the single error is ZU_ERR_VP_SYNTAX_IN rather than ZU_ERR_VP_SYNTAX.
TEST(ValueParser, ParseErrorNamesTheContextWhenGiven) {
  zutest::ErrorListScope errors;
  ByteParse p("DSN=a;UID", 0, "trace settings");
  EXPECT_EQ(1, p.run());
  ASSERT_EQ(1, errors.list().getErrorCount());
  ZuError* error = errors.list().getNodeAtPos(0);
  EXPECT_EQ(ZU_ERR_VP_SYNTAX_IN, error->getErrorNumber());
}

// "uid" repeats "UID" because keywords match without case, so with repeats at 0 initialize fails
// with one error.
TEST(ValueParser, RepeatedKeywordIsAnErrorUnlessAllowed) {
  {
    zutest::ErrorListScope errors;
    ByteParse p("UID=a;uid=b");
    EXPECT_EQ(1, p.run());
    ASSERT_EQ(1, errors.list().getErrorCount());
    // The repetition is told on the parse error itself (this program has
    // no catalog, so texts are their numbers).
    std::string text = errors.list().getNodeAtPos(0)->getErrorText();
    EXPECT_EQ(ZU_ERR_VP_SYNTAX, errors.lastNumber());
    EXPECT_NE(std::string::npos, text.find("2706")) << text;
  }
  // With repeats at 1 both parsers keep the first value and the first spelling, and drop "uid=b".
  ByteParse allowed("UID=a;uid=b", 1);
  ASSERT_EQ(0, allowed.run());
  EXPECT_EQ((Pairs{{"UID", "a"}}), allowed.pairs());
  WideParse wide("UID=a;uid=b", 1);
  ASSERT_EQ(0, wide.run());
  EXPECT_EQ((Pairs{{"UID", "a"}}), wide.pairs());
}

struct RoundTrip {
  const char* text;
  const char* built;
};

// parse -> buildString: the written form, which must parse to the same
// attributes again.
const RoundTrip kRoundTrips[] = {
    {"DSN=Payroll;UID=Smith;PWD=Sesame", "DSN=Payroll;UID=Smith;PWD=Sesame"},
    {"PWD={a;b}}c};UID=x", "PWD={a;b}}c};UID=x"},
    {"DRIVER={SQL Driver};SERVER=srv", "DRIVER=SQL Driver;SERVER=srv"},
    {"A={{x}}};B={x}}y};C={ lead};D={trail }", "A={{x}}};B={x}}y};C={ lead};D={trail }"},
    {"A={it's};B='q;q';C={'open}", "A={it's};B={'q;q'};C={'open}"},
    {"A=;B={}", "A=;B="},
    {"PWD={{x}};DSN=evil;{y}}}", "PWD={{x}};DSN=evil;{y}}}"},
};

// The built form is compared literally and then read again to the same pairs; the wide parser's
// written form must match too. Braces are written only where needed: "{SQL Driver}" comes back
// bare, while "'q;q'" is braced so its separator cannot split it, and "{}" comes back as an empty
// value.
TEST(ValueParser, BuildStringRoundTrips) {
  for (const RoundTrip& c : kRoundTrips) {
    ByteParse byte(c.text);
    ASSERT_EQ(0, byte.run()) << c.text;
    std::string built = byte.built();
    EXPECT_EQ(c.built, built) << c.text;
    ByteParse again(built);
    ASSERT_EQ(0, again.run()) << built;
    EXPECT_EQ(byte.pairs(), again.pairs()) << built;

    WideParse wide(c.text);
    ASSERT_EQ(0, wide.run()) << c.text;
    EXPECT_EQ(c.built, wide.built()) << c.text;
  }
}

// Random values full of the characters that matter, each written braced
// into a string: whatever they hold, writing back and reading again gives
// the same attributes, never one more.
TEST(ValueParser, RandomValuesSurviveRoundTrips) {
  // A fixed seed makes the 400 rounds the same on every run, so a failing text can be reproduced.
  std::mt19937 random(20261216);
  // The separator, both braces, "=", a blank, three quote kinds and a tab: every character that
  // could end or open a value.
  const std::string alphabet = "ab;{}= '\"`x\t";
  for (int round = 0; round < 400; ++round) {
    Pairs expected;
    std::string text;
    // One to four attributes per string, each value zero to eight characters long.
    const int count = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i) {
      std::string value;
      const int length = static_cast<int>(random() % 9);
      for (int j = 0; j < length; ++j) value += alphabet[random() % alphabet.size()];
      std::string escaped;
      // Doubling each "}" lets the braced value read back unchanged; for example the value "a}" is
      // written "{a}}}".
      for (char ch : value) escaped += ch == '}' ? std::string("}}") : std::string(1, ch);
      std::string key = "K";
      key += std::to_string(i);
      // Keys K0, K1 and so on are distinct and not credentials, so repeats never trigger and the
      // wide parser keeps every value plain.
      text += (i != 0 ? ";" : "") + key + "={" + escaped + "}";
      expected.emplace_back(key, value);
    }
    ByteParse byte(text);
    ASSERT_EQ(0, byte.run()) << text;
    // The first read must already give each generated value exactly, leading and trailing blanks
    // and tabs included, since braces keep them.
    ASSERT_EQ(expected, byte.pairs()) << text;
    const std::string built = byte.built();
    ByteParse again(built);
    ASSERT_EQ(0, again.run()) << built;
    EXPECT_EQ(expected, again.pairs()) << text << " -> " << built;

    WideParse wide(text);
    ASSERT_EQ(0, wide.run()) << text;
    // The wide written form is read by a fresh parser and must give the generated pairs.
    WideParse wideAgain(wide.built());
    ASSERT_EQ(0, wideAgain.run()) << text;
    EXPECT_EQ(expected, wideAgain.pairs()) << text;
  }
}

// Each value is added after parsing, written out and read again; the result must be exactly DSN
// and PWD, with PWD equal to what the parser stored after any quoting of its own, so no
// ";DSN=evil" or "UID=root" becomes an attribute.
TEST(ValueParser, AddedValuesCannotInjectAttributes) {
  const char* values[] = {"a;DSN=evil", "x};DSN=evil;{y", "{x}", "}", "it's", "\"q\";UID=root", " padded "};
  for (const char* value : values) {
    ByteParse p("DSN=a");
    ASSERT_EQ(0, p.run());
    ASSERT_EQ(0, p.parser.addAttribute("PWD", value, nullptr));
    const std::string stored = str(p.parser.getAttributeValue("PWD"));
    ByteParse again(p.built());
    ASSERT_EQ(0, again.run()) << value;
    EXPECT_EQ((Pairs{{"DSN", "a"}, {"PWD", stored}}), again.pairs()) << value;
  }
}

// Braces follow the separator the string is written with, so a string
// written with "," reads back with ",".
TEST(ValueParser, BuildStringBracesForTheSeparatorWritten) {
  // A's value contains "," and is braced; B's "p;q" holds no "," and is written bare.
  ByteParse p("A={x,y};B={p;q}");
  ASSERT_EQ(0, p.run());
  ZuString out;
  ASSERT_EQ(0, p.parser.buildString(out, ','));
  EXPECT_EQ("A={x,y},B=p;q", str(&out));
  ZuSubString view(out.data, out.length);
  // Reading back with "," as separator must split only at the unbraced comma.
  ZuValueParser again(view, ',', nullptr, 0);
  ASSERT_EQ(0, again.initialize());
  EXPECT_EQ("x,y", str(again.getAttributeValue("A")));
  EXPECT_EQ("p;q", str(again.getAttributeValue("B")));
}

// An added value holding a quote or the separator is stored wrapped in single quotes with inner
// quotes doubled, as "it's" becomes "'it''s'"; a plain value is stored as given. On writing, UID's
// stored "'a;b'" still holds the separator and is braced, while PWD's is not.
TEST(ValueParser, AddedValuesWithQuotesOrSeparatorAreQuoted) {
  ByteParse p("");
  ASSERT_EQ(0, p.run());
  ASSERT_EQ(0, p.parser.addAttribute("PWD", "it's", nullptr));
  ASSERT_EQ(0, p.parser.addAttribute("UID", "a;b", nullptr));
  ASSERT_EQ(0, p.parser.addAttribute("DSN", "plain", nullptr));
  EXPECT_EQ("'it''s'", str(p.parser.getAttributeValue("PWD")));
  EXPECT_EQ("'a;b'", str(p.parser.getAttributeValue("UID")));
  EXPECT_EQ("PWD='it''s';UID={'a;b'};DSN=plain", p.built());
}

// The third argument names an alternative keyword: adding "PASSWORD" with "PWD" replaces the PWD
// entry in place and keeps its spelling, and "dsn" replaces "DSN" the same way. The length form
// takes 3 bytes of key and 4 of value, so "someone" is stored as "some". Removing an absent
// keyword leaves the list unchanged.
TEST(ValueParser, AddAttributeReplacesTheKeywordOrItsAlternative) {
  ByteParse p("PWD=old;DSN=a");
  ASSERT_EQ(0, p.run());
  ASSERT_EQ(0, p.parser.addAttribute("PASSWORD", "new", "PWD"));
  EXPECT_EQ((Pairs{{"PWD", "new"}, {"DSN", "a"}}), p.pairs());
  ASSERT_EQ(0, p.parser.addAttribute("dsn", "b", nullptr));
  ASSERT_EQ(0, p.parser.addAttribute("UID", 3, "someone", 4, nullptr, 0));
  EXPECT_EQ((Pairs{{"PWD", "new"}, {"DSN", "b"}, {"UID", "some"}}), p.pairs());
  p.parser.removeAttribute("pwd");
  p.parser.removeAttribute("absent");
  EXPECT_EQ((Pairs{{"DSN", "b"}, {"UID", "some"}}), p.pairs());
}

// getAttributeValue marks a keyword used and isAttributeValue only reports presence, so one of two
// stays unused. getUnusedAttribute hands out the unused keys in order and then nullptr;
// resetUnused clears every mark and starts that walk over.
TEST(ValueParser, UsedAttributesAreCounted) {
  ByteParse p("DSN=a;UID=u");
  ASSERT_EQ(0, p.run());
  EXPECT_EQ(2u, p.parser.getUnusedCount());
  EXPECT_EQ("u", str(p.parser.getAttributeValue("UID")));
  EXPECT_EQ(1, p.parser.isAttributeValue("DSN"));  // does not mark it
  EXPECT_EQ(1u, p.parser.getUnusedCount());
  EXPECT_EQ("DSN", str(p.parser.getUnusedAttribute()));
  EXPECT_EQ(nullptr, p.parser.getUnusedAttribute());
  ASSERT_EQ(0, p.parser.resetUnused());
  EXPECT_EQ(2u, p.parser.getUnusedCount());
  EXPECT_EQ("DSN", str(p.parser.getUnusedAttribute()));
  EXPECT_EQ("UID", str(p.parser.getUnusedAttribute()));
}

// Each attribute keeps its own used bit through additions, removals and
// replacements.
TEST(ValueParser, UsedBitsFollowEdits) {
  // Trace: after B is read and D added, A, C and D are unused (3); D is read and A removed,
  // leaving only C (1). Replacing B and C keeps each one's mark, so the count stays 1.
  ByteParse p("A=1;B=2;C=3");
  ASSERT_EQ(0, p.run());
  p.parser.getAttributeValue("B");
  ASSERT_EQ(0, p.parser.addAttribute("D", "4", nullptr));
  EXPECT_EQ(3u, p.parser.getUnusedCount());  // A, C and the new D
  p.parser.getAttributeValue("D");
  p.parser.removeAttribute("A");  // B and D keep their marks, C stays unused
  EXPECT_EQ(1u, p.parser.getUnusedCount());
  EXPECT_EQ("C", str(p.parser.getUnusedAttribute()));
  EXPECT_EQ(nullptr, p.parser.getUnusedAttribute());
  ASSERT_EQ(0, p.parser.addAttribute("B", "22", nullptr));  // a used one stays used
  ASSERT_EQ(0, p.parser.addAttribute("C", "33", nullptr));  // an unused one stays unused
  EXPECT_EQ(1u, p.parser.getUnusedCount());
  p.parser.removeAttribute("D");
  ASSERT_EQ(0, p.parser.addAttribute("E", "5", nullptr));
  // After D is removed and E added, reset clears all marks; reading B leaves C and E unused, in
  // list order.
  ASSERT_EQ(0, p.parser.resetUnused());
  p.parser.getAttributeValue("B");
  std::vector<std::string> unused;
  while (const ZuSubString* key = p.parser.getUnusedAttribute()) unused.push_back(str(key));
  EXPECT_EQ((std::vector<std::string>{"C", "E"}), unused);
}

// With both synonyms present the lookup returns 1, leaves value null and records one syntax error
// whose text carries "2707".
TEST(ValueParser, SynonymsBothGivenAreAnError) {
  {
    zutest::ErrorListScope errors;
    ByteParse p("UID=a;LOGONID=b");
    ASSERT_EQ(0, p.run());
    const ZuSubString* value = nullptr;
    EXPECT_EQ(1, p.parser.getAttributeValue("UID", "LOGONID", value));
    EXPECT_EQ(nullptr, value);
    ASSERT_EQ(1, errors.list().getErrorCount());
    EXPECT_EQ(ZU_ERR_VP_SYNTAX, errors.lastNumber());
    std::string text = errors.list().getNodeAtPos(0)->getErrorText();
    EXPECT_NE(std::string::npos, text.find("2707")) << text;
  }
  // With only LOGONID present its value is returned and marked used, leaving DSN as the one unused
  // attribute.
  ByteParse p("LOGONID=b;DSN=x");
  ASSERT_EQ(0, p.run());
  const ZuSubString* value = nullptr;
  ASSERT_EQ(0, p.parser.getAttributeValue("UID", "LOGONID", value));
  EXPECT_EQ("b", str(value));
  EXPECT_EQ(1u, p.parser.getUnusedCount());
  // With neither synonym present the lookup still succeeds and gives nullptr.
  ASSERT_EQ(0, p.parser.getAttributeValue("PWD", "PASSWORD", value));
  EXPECT_EQ(nullptr, value);
}

// Credential keywords, whether parsed or added and whatever their case ("Uid"), are stored as
// ZuString objects with wipes set to 1; other keywords get 0. The dynamic_cast checks the stored
// object really is a ZuString.
TEST(ValueParser, ByteCredentialsAreKeptInWipingStrings) {
  ByteParse p("PWD={se;cret};Uid=u;DSN=d;LOGONID=l");
  ASSERT_EQ(0, p.run());
  ASSERT_EQ(0, p.parser.addAttribute("PASSWORD", "pw", nullptr));
  ASSERT_EQ(0, p.parser.addAttribute("Server", "s", nullptr));
  for (const char* key : {"PWD", "UID", "LOGONID", "PASSWORD"}) {
    const auto* value = dynamic_cast<const ZuString*>(p.parser.getAttributeValue(key));
    ASSERT_NE(nullptr, value) << key;
    EXPECT_EQ(1, value->wipes) << key;
  }
  for (const char* key : {"DSN", "Server"}) {
    const auto* value = dynamic_cast<const ZuString*>(p.parser.getAttributeValue(key));
    ASSERT_NE(nullptr, value) << key;
    EXPECT_EQ(0, value->wipes) << key;
  }
}

TEST(ValueParser, BraceModeOffTakesValuesAsWritten) {
  ByteParse byte("DRIVER={SQL Driver};X=1");
  // Brace mode must be set before run() to affect parsing; the byte parser then keeps the braces
  // as part of the value.
  byte.parser.setBraceMode(0);
  ASSERT_EQ(0, byte.run());
  EXPECT_EQ((Pairs{{"DRIVER", "{SQL Driver}"}, {"X", "1"}}), byte.pairs());
  // The wide parser drops the braces, without unescaping.
  WideParse wide("DRIVER={SQL}}Driver};X=1");
  wide.parser.setBraceMode(0);
  ASSERT_EQ(0, wide.run());
  EXPECT_EQ((Pairs{{"DRIVER", "SQL}}Driver"}, {"X", "1"}}), wide.pairs());
}

// Quote characters decide what hides a separator, both in reading and in
// choosing what to brace on writing.
TEST(ValueParser, QuotingCharsAreTheScannersQuotes) {
  // With the default quotes, the single-quoted "'x;B=y'" hides its separator and is one value,
  // quotes kept.
  ByteParse quoted("A='x;B=y';C=1");
  ASSERT_EQ(0, quoted.run());
  EXPECT_EQ((Pairs{{"A", "'x;B=y'"}, {"C", "1"}}), quoted.pairs());

  ByteParse plain("A='x;B=y';C=1");
  // Turning all quoting characters off splits at every separator, and writing back adds no braces
  // since no quote now needs hiding.
  plain.parser.setQuotingChars(0, 0, 0);
  ASSERT_EQ(0, plain.run());
  EXPECT_EQ((Pairs{{"A", "'x"}, {"B", "y'"}, {"C", "1"}}), plain.pairs());
  EXPECT_EQ("A='x;B=y';C=1", plain.built());
  // The default quotes would read "'x;B=y'" as one value: braced for them.
  ByteParse mixed("A={'x};B={y'}");
  ASSERT_EQ(0, mixed.run());
  EXPECT_EQ("A={'x};B={y'}", mixed.built());
}

// "-" is not a keyword character by default; setValidChars adds it and resetValidChars removes it,
// and the same parser can be initialized again afterwards.
TEST(ValueParser, ValidCharsWidenKeywords) {
  zutest::ErrorListScope errors;
  ByteParse plain("Trace-File=x");
  EXPECT_EQ(1, plain.run());
  ByteParse wider("Trace-File=x");
  ASSERT_EQ(0, wider.parser.setValidChars("-"));
  ASSERT_EQ(0, wider.run());
  EXPECT_EQ((Pairs{{"Trace-File", "x"}}), wider.pairs());
  wider.parser.resetValidChars();
  EXPECT_EQ(1, wider.run());
}

// ---- the wide parser's credentials ----

bool holdsBytes(const unsigned char* area, uint32_t size, const std::u16string& text) {
  // Searches the stored bytes for the UTF-16 bytes of text; n counts bytes, two per unit, so
  // "Smith" is 10 bytes. An empty or oversized needle is never found.
  const auto* needle = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size() * sizeof(char16_t);
  if (n == 0 || n > size) return false;
  for (uint32_t at = 0; at + n <= size; ++at)
    if (std::memcmp(area + at, needle, n) == 0) return true;
  return false;
}

// For each credential the stored bytes must not hold the clear UTF-16 text, the plain lookup gives
// nullptr, and the buffer lookup sets found to 1 and gives a copy that deciphers to the clear
// value. "Password" matches u"PASSWORD" without case, and the index lookup returns -1 when absent.
TEST(ValueParserW, CredentialsStayEnciphered) {
  WideParse p("DSN=Payroll;UID=Smith;PWD={Ses;ame}}x};Password=Sesame4");
  ASSERT_EQ(0, p.run());
  const struct {
    const char16_t* key;
    std::string clear;
  } secrets[] = {{u"UID", "Smith"}, {u"PWD", "Ses;ame}x"}, {u"PASSWORD", "Sesame4"}};
  for (const auto& s : secrets) {
    const int32_t index = p.parser.getAttributeValue(s.key, static_cast<uint32_t>(std::u16string(s.key).size()));
    ASSERT_GE(index, 0);
    const ZuMemoryBuffer* stored = p.parser.getAttributeObject(static_cast<uint32_t>(index))->getBuffer();
    ASSERT_NE(nullptr, stored);
    EXPECT_FALSE(holdsBytes(stored->storedBytes(), stored->getStoredSize(), widen(s.clear))) << s.clear;
    EXPECT_EQ(nullptr, p.parser.getAttributeValue(s.key));  // no plain text for a credential

    ZuMemoryBuffer copy;
    int found = 0;
    ASSERT_EQ(0, p.parser.getAttributeValue(ZuSubStringW(s.key), found, copy));
    EXPECT_EQ(1, found);
    ZuMemoryBuffer clear;
    ASSERT_EQ(0, clear.init(copy, kKey));
    EXPECT_EQ(s.clear, narrow(clear.text(), clear.getCount()));
  }
  // The credential lookups mark their keywords used, leaving only DSN.
  EXPECT_EQ(1u, p.parser.getUnusedCount());
  EXPECT_EQ("DSN", str(p.parser.getUnusedAttribute()));
  EXPECT_EQ("Payroll", str(p.parser.getAttributeValue(u"DSN")));
}

// found starts at 7 to show that a failed buffer lookup on a non-credential resets it to 0 and
// records ZU_ERR_VP_NOT_CREDENTIAL.
TEST(ValueParserW, CredentialLookupsReportMisuse) {
  WideParse p("DSN=Payroll;UID=a;LOGONID=b");
  ASSERT_EQ(0, p.run());
  ZuMemoryBuffer buffer;
  int found = 7;
  {
    zutest::ErrorListScope errors;
    EXPECT_EQ(1, p.parser.getAttributeValue(ZuSubStringW(u"DSN"), found, buffer));
    EXPECT_EQ(ZU_ERR_VP_NOT_CREDENTIAL, errors.lastNumber());
    EXPECT_EQ(0, found);
  }
  // An absent credential is not an error: 0 is returned with found set to 0.
  EXPECT_EQ(0, p.parser.getAttributeValue(ZuSubStringW(u"PWD"), found, buffer));
  EXPECT_EQ(0, found);
  {
    zutest::ErrorListScope errors;
    EXPECT_EQ(1, p.parser.getAttributeValue(u"UID", u"LOGONID", found, buffer));
    EXPECT_EQ(ZU_ERR_VP_SYNTAX, errors.lastNumber());
  }
  EXPECT_EQ(0, p.parser.getAttributeValue(u"PWD", u"PASSWORD", found, buffer));
  EXPECT_EQ(0, found);
  EXPECT_EQ(-1, p.parser.getAttributeValue(u"PWD", 3));
}

// Without a key, buildString fails with ZU_ERR_VP_CREDENTIAL_UNWRITABLE and leaves the output
// empty; with kKey the written form equals the input.
TEST(ValueParserW, BuildStringNeedsTheKeyForCredentials) {
  WideParse p("DSN=x;PWD={a}}b;c}");
  ASSERT_EQ(0, p.run());
  {
    zutest::ErrorListScope errors;
    ZuStringW out;
    EXPECT_EQ(1, p.parser.buildString(out, u';'));
    EXPECT_EQ(ZU_ERR_VP_CREDENTIAL_UNWRITABLE, errors.lastNumber());
    EXPECT_EQ(0u, out.length);  // nothing half-written
  }
  EXPECT_EQ("DSN=x;PWD={a}}b;c}", p.built());
  // Without credentials the key is not needed; "}" is still doubled.
  WideParse plain("DRIVER={x}}y};S=1");
  ASSERT_EQ(0, plain.run());
  ZuStringW out;
  ASSERT_EQ(0, plain.parser.buildString(out, u';'));
  EXPECT_EQ("DRIVER={x}}y};S=1", narrow(out.data, out.length));
}

// The parser is built directly because WideParse always passes kKey.
TEST(ValueParserW, CredentialWithoutKeyIsRefused) {
  zutest::ErrorListScope errors;
  std::u16string text = u"DSN=x;PWD=secret";
  ZuSubStringW view(text.data(), static_cast<uint32_t>(text.size()));
  ZuValueParserW p(view, u';', nullptr, 0);
  EXPECT_EQ(1, p.initialize(nullptr));
  EXPECT_EQ(ZU_ERR_VP_NO_KEY, errors.lastNumber());
}

// An added credential buffer deciphers back to "n;ew}", and the plain "Server" value is quoted as
// "it's" is by the byte parser. Writing braces the password and doubles its "}", giving
// "{n;ew}}}".
TEST(ValueParserW, AddsCredentialBuffersAndPlainValues) {
  WideParse p("DSN=x");
  ASSERT_EQ(0, p.run());
  ZuMemoryBuffer secret;
  ASSERT_EQ(0, secret.set(u"n;ew}", ZuMemoryBuffer::ZU_MEMBUF_NTS, kKey));
  ASSERT_EQ(0, p.parser.addAttribute(u"PWD", 3, secret));
  ASSERT_EQ(0, p.parser.addAttribute(u"Server", u"it's", nullptr));
  EXPECT_EQ((Pairs{{"DSN", "x"}, {"PWD", "n;ew}"}, {"Server", "'it''s'"}}), p.pairs());
  EXPECT_EQ("DSN=x;PWD={n;ew}}};Server='it''s'", p.built());
  // Replacing keeps the position and the used mark.
  int found = 0;
  ZuMemoryBuffer copy;
  ASSERT_EQ(0, p.parser.getAttributeValue(ZuSubStringW(u"PWD"), found, copy));
  // The buffer lookup marked PWD used; replacing it through "pwd" keeps that mark, so DSN and
  // Server are the 2 unused.
  ASSERT_EQ(0, p.parser.addAttribute(u"pwd", 3, secret));
  EXPECT_EQ(2u, p.parser.getUnusedCount());
  // Removing DSN shifts PWD to index 0 and leaves only Server unused.
  p.parser.removeAttribute(u"DSN");
  EXPECT_EQ("PWD", str(p.parser.getAttributeKey(0)));
  EXPECT_EQ(1u, p.parser.getUnusedCount());
}

// A and C are marked used; resizing to 1 keeps only A's bit, so B and C count as unused (2).
// Growing back to 3 adds unused bits without changing the count, and the first unused key is B.
TEST(ValueParserW, ResizeUnusedKeepsRemainingBits) {
  WideParse p("A=1;B=2;C=3");
  ASSERT_EQ(0, p.run());
  p.parser.getAttributeValue(u"A");
  p.parser.getAttributeValue(u"C");
  ASSERT_EQ(0, p.parser.resizeUnused(1));  // only A's bit remains
  EXPECT_EQ(2u, p.parser.getUnusedCount());
  ASSERT_EQ(0, p.parser.resizeUnused(3));
  EXPECT_EQ(2u, p.parser.getUnusedCount());
  EXPECT_EQ("B", str(p.parser.getUnusedAttribute()));
}

}  // namespace
