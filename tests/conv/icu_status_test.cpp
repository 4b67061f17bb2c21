/*
 * Checks how ICU status codes become the library's own return codes and recorded errors.
 * mapICUreturn reduces a UErrorCode to a small code, while checkICUreturn and checkVQreturn turn a
 * status or code into a 0 or 1 result and, unless it is success, record an error or warning on the
 * current list. Each case runs in its own zutest::ErrorListScope, so getLastError and lastNumber
 * see only that case's record. Converter data errors are also checked for appending the code page
 * number or name to their text, both with the default text and with the built catalog.
 */
#include <gtest/gtest.h>
#include <unicode/utypes.h>

#include <cstdlib>
#include <string>

#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "zu/conv/conversions.h"
#include "zu/core/error.h"
#include "support/test_support.h"
#include "conv/conv_internal.h"

namespace {

// The zero-initialized six-unit buffer holds a five-unit state such as HY000 and keeps the last
// unit as the terminator for the u16string.
std::u16string effectiveState(ZuError* error) {
  char16_t state[6] = {};
  error->getEffectiveState(state);
  return state;
}

// The table shows the grouping: overflow and unterminated string share code 1, both table errors
// share 5, invalid character and illegal argument share 4, and a file access error alone gives 6.
TEST(MapICUreturn, StatusesToCodes) {
  struct Case {
    int32_t status;
    int32_t code;
  } cases[] = {
      {U_ZERO_ERROR, 0},           {U_FILE_ACCESS_ERROR, 6},     {U_ILLEGAL_CHAR_FOUND, 2},
      {U_INVALID_TABLE_FORMAT, 5}, {U_INVALID_TABLE_FILE, 5},    {U_BUFFER_OVERFLOW_ERROR, 1},
      {U_STRING_NOT_TERMINATED_WARNING, 1}, {U_INVALID_CHAR_FOUND, 4}, {U_ILLEGAL_ARGUMENT_ERROR, 4},
      // ICU's informational warnings are success.
      {U_USING_DEFAULT_WARNING, 0}, {U_AMBIGUOUS_ALIAS_WARNING, 0}, {U_USING_FALLBACK_WARNING, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, mapICUreturn(c.status)) << c.status;
}

// Codes 1 and 2 are recorded as warnings that still return 0, with state 01004 or 01000. Codes 4
// to 6 are errors that return 1 with state HY000. The number follows the mapped code:
// U_BUFFER_OVERFLOW_ERROR maps to 1 and records 2735, and U_FILE_ACCESS_ERROR maps to 6 and
// records 2739.
TEST(CheckICUreturn, RecordsErrorsAndWarningsWithStates) {
  struct Case {
    int32_t status;
    int result;
    uint16_t number;  // 0: nothing recorded
    bool warning;
    const char16_t* state;
    uint16_t stateId;
  } cases[] = {
      {U_FILE_ACCESS_ERROR, 1, 2739, false, u"HY000", 60},
      {U_ILLEGAL_CHAR_FOUND, 0, 2736, true, u"01000", 2},
      {U_INVALID_TABLE_FORMAT, 1, 2738, false, u"HY000", 60},
      {U_INVALID_TABLE_FILE, 1, 2738, false, u"HY000", 60},
      {U_BUFFER_OVERFLOW_ERROR, 0, 2735, true, u"01004", 4},
      {U_STRING_NOT_TERMINATED_WARNING, 0, 2735, true, u"01004", 4},
      {U_INVALID_CHAR_FOUND, 1, 2737, false, u"HY000", 60},
      {U_ILLEGAL_ARGUMENT_ERROR, 1, 2737, false, u"HY000", 60},
      {U_ZERO_ERROR, 0, 0, false, nullptr, 0},
      {U_USING_DEFAULT_WARNING, 0, 0, false, nullptr, 0},
      {U_USING_FALLBACK_WARNING, 0, 0, false, nullptr, 0},
      {U_AMBIGUOUS_ALIAS_WARNING, 0, 0, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    // A fresh scope per case makes an unrecorded status show as null rather than as the previous
    // case's error.
    zutest::ErrorListScope scope;
    EXPECT_EQ(c.result, checkICUreturn(c.status)) << c.status;
    ZuError* last = ZuErrorKeeper::getLastError();
    if (c.number == 0) {
      EXPECT_EQ(nullptr, last) << c.status;
      continue;
    }
    // ASSERT ends this case before the null record would be dereferenced below.
    ASSERT_NE(nullptr, last) << c.status;
    EXPECT_EQ(c.number, last->getErrorNumber()) << c.status;
    EXPECT_EQ(c.warning ? 1 : 0, last->isWarning()) << c.status;
    EXPECT_EQ(std::u16string(c.state), effectiveState(last)) << c.status;
    EXPECT_EQ(c.stateId, last->stateId) << c.status;
  }
}

// checkVQreturn takes the mapped code directly. 0 records nothing, 1 and 2 are warnings with
// result 0, and 3 and an unknown code such as 99 both fall to 2737 with result 1.
TEST(CheckVQreturn, CodesToRecordedErrors) {
  struct Case {
    int32_t code;
    int result;
    uint16_t number;  // 0: nothing recorded
    bool warning;
  } cases[] = {
      {0, 0, 0, false},    {1, 0, 2735, true},  {2, 0, 2736, true},  {3, 1, 2737, false},
      {4, 1, 2737, false}, {5, 1, 2738, false}, {6, 1, 2739, false}, {99, 1, 2737, false},
  };
  for (const Case& c : cases) {
    zutest::ErrorListScope scope;
    EXPECT_EQ(c.result, checkVQreturn(c.code)) << c.code;
    EXPECT_EQ(c.number, scope.lastNumber()) << c.code;
    if (c.number != 0) {
      EXPECT_EQ(c.warning ? 1 : 0, ZuErrorKeeper::getLastError()->isWarning()) << c.code;
    }
  }
}

// Codes 0 to 3 pass the length 17 through unchanged, and codes 4 to 6 turn it into 0.
TEST(SetConversionReturnLength, KeepsTheLengthForCodesUpToThree) {
  for (int32_t code = 0; code <= 6; ++code) {
    EXPECT_EQ(code <= 3 ? 17 : 0, setConversionReturnLength(code, 17)) << code;
  }
}

TEST(ConverterDataError, AppendsTheSetOrName) {
  zutest::ErrorListScope scope;
  // For a file access status 2739 is recorded, and the text ends in one blank plus the code page.
  // The 11-unit and 13-unit suffixes are exactly that blank followed by the digits or the name.
  zuRecordOpenFailure(U_FILE_ACCESS_ERROR, 2000002024);
  ZuError* error = ZuErrorKeeper::getLastError();
  ASSERT_NE(nullptr, error);
  EXPECT_EQ(2739, error->getErrorNumber());
  EXPECT_EQ(u"HY000", effectiveState(error));
  std::u16string text = error->getErrorTextW();
  EXPECT_EQ(u" 2000002024", text.substr(text.size() - 11));
  zuRecordOpenFailure(U_FILE_ACCESS_ERROR, "no-such-name");
  text = ZuErrorKeeper::getLastError()->getErrorTextW();
  EXPECT_EQ(u" no-such-name", text.substr(text.size() - 13));
  // An illegal argument status records 2737 instead of 2739.
  zuRecordOpenFailure(U_ILLEGAL_ARGUMENT_ERROR, 5);
  EXPECT_EQ(2737, scope.lastNumber());
}

// With the English catalog the build compiles, the appended set or name
// follows the text after one blank.
TEST(ConverterDataError, BuiltCatalogTextTakesTheSetAfterOneBlank) {
  // inChild keeps the cleared locale variables and the loaded catalog out of the test process.
  int status = zutest::inChild([] {
    unsetenv("LANG");
    unsetenv("LC_MESSAGES");
    // The install directory sits one level above the test binary directory, and a nonzero return
    // stops the child before it loads the catalog.
    CHILD_CHECK(bosSetInstallDir(ZU_TEST_BINARY_DIR "/..") == 0);
    bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr);
    zutest::ErrorListScope scope;
    zuAddConverterDataError(17);
    CHILD_CHECK(std::u16string(ZuErrorKeeper::getLastError()->getErrorTextW()) ==
                u"The character set converter's data cannot be read for code page 17");
    zuAddConverterDataError("ibm-942_P120-2000");
    CHILD_CHECK(std::u16string(ZuErrorKeeper::getLastError()->getErrorTextW()) ==
                u"The character set converter's data cannot be read for code page "
                u"ibm-942_P120-2000");
    return 0;
  });
  EXPECT_EQ(0, status);
}

// There is no ErrorListScope here, yet an error must still return 1 and a warning 0.
TEST(CheckICUreturn, WithoutErrorListStillReportsTheOutcome) {
  EXPECT_EQ(1, checkICUreturn(U_INVALID_CHAR_FOUND));
  EXPECT_EQ(0, checkICUreturn(U_BUFFER_OVERFLOW_ERROR));
}

}  // namespace
