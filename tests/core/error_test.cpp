/*
 * Tests the per-thread error lists and the ZuError objects they hold: counting of errors and
 * warnings, the shared MemoryError and DummyError that stand in when an error cannot be stored,
 * and error text built from templates, catalog numbers and parameters. Most cases open a
 * zutest::ErrorListScope, and the free addError/addWarning calls and the static ZuErrorKeeper
 * methods then act on its list, as the counts checked show. ErrorListScope(0) gives a list that
 * keeps one error and ErrorListScope(1) one that keeps all. ListsNestPerThread registers lists by
 * hand and gives them up in reverse order. The locale case runs in a child process because
 * setlocale changes the whole process.
 */
#include "zu/core/error.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <thread>

#include "zu/mds/mds.h"
#include "zu/mds/ram.h"
#include "support/test_support.h"

namespace {

std::u16string textOf(const ZuError* error) { return error->getErrorTextW(); }

// getEffectiveState writes at most five units plus a terminator, so six units hold e.g. "HY000"
// and its NUL.
std::u16string stateOf(const ZuError& error) {
  char16_t state[6];
  error.getEffectiveState(state);
  return state;
}

// In a single-error list the first error stays and later ones are dropped;
// warnings do not count, and out-of-memory replaces the kept error.
TEST(ZuErrorList, KeepFirstDropsLaterErrorsButNotWarnings) {
  zutest::ErrorListScope scope(0);
  ZuErrorList& list = scope.list();

  ZuError& warning = addWarning(100);
  EXPECT_NE(&warning, &DummyError);
  ZuError& first = addError(200);
  EXPECT_NE(&first, &DummyError);
  ZuError& second = addError(300);
  // The second error is refused and the list's own dummy comes back, so the count stays at 2
  // (warning 100, error 200) and 200 stays the last error number.
  EXPECT_EQ(&second, &list.getDummyError());
  EXPECT_EQ(list.getCount(), 2u);
  EXPECT_EQ(list.getErrorCount(), 1);
  EXPECT_EQ(list.getWarningCount(), 1);
  EXPECT_EQ(ZuErrorKeeper::getLastErrorNumber(), 200);

  // In the one-error list the memory error takes the stored error's place instead of being added.
  ZuErrorKeeper::addMemoryError();
  EXPECT_EQ(list.getCount(), 1u);  // the error made room for the memory error
  EXPECT_EQ(list.getErrorCount(), 1);
  ZuError* last = list.getLastError();
  // The last error is the shared MemoryError object itself, with its fixed number, text and state.
  ASSERT_EQ(last, &MemoryError);
  EXPECT_EQ(last->getErrorNumber(), 30190);
  EXPECT_EQ(textOf(last), u"Out Of Memory");
  EXPECT_EQ(stateOf(*last), u"HY001");

  // With MemoryError removed only the warning is left, and the last error number falls back to the
  // warning's 100.
  EXPECT_EQ(list.removeLastError(), &MemoryError);
  EXPECT_EQ(list.getErrorCount(), 0);
  EXPECT_EQ(ZuErrorKeeper::getLastErrorNumber(), 100);
}

TEST(ZuErrorList, KeepAllKeepsEverythingAndCountsPendingMemoryOnce) {
  zutest::ErrorListScope scope(1);
  ZuErrorList& list = scope.list();
  addWarning(100);
  addError(200);
  addError(300);
  EXPECT_EQ(list.getErrorCount(), 2);
  EXPECT_EQ(list.getWarningCount(), 1);

  // Two out-of-memory reports, one from the keeper and one from the ram layer, count once: the
  // entries stay 3 (100, 200, 300) while the error count rises from 2 to 3.
  ZuErrorKeeper::addMemoryError();
  ramAddMemoryError();
  EXPECT_EQ(list.getCount(), 3u);
  EXPECT_EQ(list.getErrorCount(), 3);
  // While pending, every removal yields the memory error, whatever the position.
  EXPECT_EQ(list.removeFirstError(), &MemoryError);
  EXPECT_EQ(list.getErrorCount(), 2);
  EXPECT_EQ(list.getLastError()->getErrorNumber(), 300);

  // With no memory error pending, removal takes the first entry, warning 100, detached from the
  // list (owner null); the caller then owns it and deletes it.
  ZuError* removed = list.removeFirstError();
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->getErrorNumber(), 100);
  EXPECT_EQ(removed->owner, nullptr);
  EXPECT_EQ(list.getWarningCount(), 0);
  delete removed;

  // An index past the end removes nothing and yields null.
  EXPECT_EQ(list.removeAtIndex(5), nullptr);
  // clearLastError drops 300 so 200 becomes last; the next call clears 200 and the third finds no
  // error left.
  ZuErrorKeeper::clearLastError();
  EXPECT_EQ(ZuErrorKeeper::getLastErrorNumber(), 200);
  ZuErrorKeeper::clearLastError();
  ZuErrorKeeper::clearLastError();  // empty: nothing happens
  EXPECT_EQ(list.getErrorCount(), 0);
  EXPECT_EQ(list.getLastError(), nullptr);
}

TEST(ZuErrorList, WarningThenErrorInSingleErrorListKeepsBoth) {
  zutest::ErrorListScope scope(0);
  addWarning(1);
  addError(2);
  EXPECT_EQ(scope.list().getCount(), 2u);
}

TEST(ZuErrorList, RealAllocationFailureIsRecorded) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The skip must come before the impossible request, which these allocators abort on instead of
  // returning null.
  GTEST_SKIP() << "sanitizer allocators abort on impossible requests";
#endif
  zutest::ErrorListScope scope(1);
  // A real failed allocation records the same number as MemoryError (30190, checked in the first
  // case).
  EXPECT_EQ(ramAllocC(SIZE_MAX), nullptr);
  EXPECT_EQ(ZuErrorKeeper::getLastErrorNumber(), 30190);
  EXPECT_EQ(scope.list().getErrorCount(), 1);
}

TEST(ZuErrorKeeper, SetLastErrorTypeMovesCounts) {
  zutest::ErrorListScope scope(1);
  ZuErrorList& list = scope.list();
  // Type 1 turns the last error into a warning and type 0 back into an error, moving it between
  // the two counters each time.
  ZuErrorKeeper::setLastErrorType(1);  // no last error: nothing happens
  addError(7);
  ZuErrorKeeper::setLastErrorType(1);
  EXPECT_TRUE(ZuErrorKeeper::getLastError()->isWarning());
  EXPECT_EQ(list.getErrorCount(), 0);
  EXPECT_EQ(list.getWarningCount(), 1);
  ZuErrorKeeper::setLastErrorType(0);
  EXPECT_FALSE(ZuErrorKeeper::getLastError()->isWarning());
  EXPECT_EQ(list.getErrorCount(), 1);
  EXPECT_EQ(list.getWarningCount(), 0);

  // The shared memory error never changes kind.
  ZuErrorKeeper::addMemoryError();
  // The type change reaches the shared MemoryError, which stays an error.
  ZuErrorKeeper::setLastErrorType(1);
  EXPECT_FALSE(MemoryError.isWarning());
}

TEST(ZuErrorKeeper, ListsNestPerThread) {
  ZuErrorList outer(nullptr, 1);
  // inner names outer as its owner, which getOwnerOfList reports while inner is current.
  ZuErrorList inner(&outer, 1);
  ASSERT_EQ(ZuErrorKeeper::setErrorList(&outer), 0);
  // Set after outer, inner is current, so addError(2) lands in inner.
  ASSERT_EQ(ZuErrorKeeper::setErrorList(&inner), 0);
  EXPECT_EQ(ZuErrorKeeper::getOwnerOfList(), &outer);
  addError(2);

  // Another thread has lists of its own.
  std::thread other([] {
    ZuErrorList mine(nullptr, 1);
    EXPECT_EQ(ZuErrorKeeper::getErrorList(), nullptr);
    ASSERT_EQ(ZuErrorKeeper::setErrorList(&mine), 0);
    addError(9);
    EXPECT_EQ(ZuErrorKeeper::giveUpErrorList(), &mine);
    EXPECT_EQ(mine.getCount(), 1u);
  });
  other.join();

  // Giving up inner makes outer current again, so addError(1) lands in outer; the last give-up
  // leaves the thread with no list.
  EXPECT_EQ(ZuErrorKeeper::giveUpErrorList(), &inner);
  addError(1);
  EXPECT_EQ(ZuErrorKeeper::giveUpErrorList(), &outer);
  EXPECT_EQ(inner.getCount(), 1u);
  EXPECT_EQ(inner.getLastError()->getErrorNumber(), 2);
  EXPECT_EQ(outer.getCount(), 1u);
  EXPECT_EQ(outer.getLastError()->getErrorNumber(), 1);
  EXPECT_EQ(ZuErrorKeeper::getErrorList(), nullptr);
  EXPECT_EQ(ZuErrorKeeper::giveUpErrorList(), nullptr);
}

// A thread without a list drops its errors; nothing is registered for it.
TEST(ZuErrorKeeper, ErrorsWithoutListAreDropped) {
  // This thread never sets a list, so each call below goes to DummyError or does nothing.
  std::thread bare([] {
    ZuError& error = addError(1509) << u"name";
    EXPECT_EQ(&error, &DummyError);
    EXPECT_EQ(&addWarning(1), &DummyError);
    EXPECT_EQ(&ZuErrorKeeper::appendTextToLastError(u"x"), &DummyError);
    ZuErrorKeeper::addMemoryError();
    ZuErrorKeeper::clearLastError();
    EXPECT_EQ(ZuErrorKeeper::getLastError(), nullptr);
    EXPECT_EQ(ZuErrorKeeper::getLastErrorNumber(), 0);
    EXPECT_EQ(ZuErrorKeeper::getLastNativeError(), 0);
    // Reporting errors without a list creates no thread record.
    EXPECT_EQ(findThreadInfo(), nullptr);
  });
  bare.join();
  // The text parameter given to DummyError in the thread left its text empty.
  EXPECT_EQ(DummyError.getErrorTextW()[0], 0);
}

TEST(ZuError, CatalogTextIsTheNumberWithoutCatalog) {
  zutest::ErrorListScope scope(1);
  addError(1509);
  EXPECT_EQ(textOf(ZuErrorKeeper::getLastError()), u"1509");
  // With no catalog, a catalog number's text is its decimal digits, so appending 30050 to "1509"
  // gives "150930050".
  appendTextToLastError(30050);
  EXPECT_EQ(textOf(ZuErrorKeeper::getLastError()), u"150930050");
}

TEST(ZuError, ParametersFillTheText) {
  zutest::ErrorListScope scope(1);
  // %s1 takes UTF-16 text, %s2 byte text converted to UTF-16, and %d3 a signed number.
  addError(1523, u"load %s1 failed: %s2 (%d3)") << u"lib.so" << "caf\xc3\xa9" << int32_t{-5};
  EXPECT_EQ(textOf(ZuErrorKeeper::getLastError()), u"load lib.so failed: caf\u00e9 (-5)");

  // Text that is UTF-8 nowhere and no character of the "C" locale.
  addError(1, u"[%s1]") << "\xff\xfe";
  // Bytes that cannot be converted fill the placeholder with "<unknown>".
  EXPECT_EQ(textOf(ZuErrorKeeper::getLastError()), u"[<unknown>]");
}

TEST(ZuError, ByteTextInTheLocaleCodePage) {
  int status = zutest::inChild([] {
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) return 2;
    zutest::ErrorListScope scope(1);
    ZuError& error = addError(3, "d\xc3\xa9j\xc3\xa0 %s1") << "\xf0\x9f\x98\x80";
    // A byte template is marked with the ANSI code page, read through the locale set above.
    if (error.codePage != ZU_CP_ANSI) return 3;
    if (textOf(&error) != u"d\u00e9j\u00e0 \U0001F600") return 4;
    char bytes[32];
    // The returned count excludes the NUL: 1+2+1+2+1+4 = 11 bytes.
    int n = error.getErrorText(bytes, sizeof bytes);
    return n == 11 && std::strcmp(bytes, "d\xc3\xa9j\xc3\xa0 \xf0\x9f\x98\x80") == 0 ? 0 : 5;
  });
  EXPECT_EQ(status, 0);
}

// Appended text is a template of its own: its placeholders are filled from
// the first parameter onward.
TEST(ZuError, AppendedTextRestartsParameters) {
  zutest::ErrorListScope scope(1);
  addError(10, u"open %s1: ") << u"a.ini";
  // Parameters after the appended text fill its own %s1 and %d2, not numbers 2 and 3 of the first
  // template.
  ZuErrorKeeper::appendTextToLastError(u"%s1 (%d2)") << u"denied" << 13u;
  EXPECT_EQ(textOf(ZuErrorKeeper::getLastError()), u"open a.ini: denied (13)");
}

TEST(ZuError, ByteTextIsCutOnCharacterBoundary) {
  ZuError error(1, u"caf\u00e9", ZU_ERROR, 0, 0);
  struct Case {
    uint32_t size;
    int length;
    const char* bytes;
  };
  // Size 6 fits all five bytes and the NUL; sizes 5 and 4 cannot hold the two-byte last character
  // with its NUL, so it is left out whole; size 1 holds only the NUL.
  const Case cases[] = {{6, 5, "caf\xc3\xa9"}, {5, 3, "caf"}, {4, 3, "caf"}, {1, 0, ""}};
  for (const Case& c : cases) {
    char out[8];
    // Filling with 'Z' first shows that a NUL is written in every case.
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(error.getErrorText(out, c.size), c.length) << c.size;
    EXPECT_STREQ(out, c.bytes) << c.size;
  }
}

TEST(ZuError, EffectiveState) {
  ZuError plain(1, u"", ZU_ERROR, 0, 0);
  EXPECT_EQ(stateOf(plain), u"HY000");
  // With no position given, row and column are -1.
  EXPECT_EQ(plain.rowNumber, -1);
  EXPECT_EQ(plain.columnNumber, -1);
  EXPECT_EQ(stateOf(MemoryError), u"HY001");

  ZuError numbered(1, u"", ZU_ERROR, 42, 0);
  // A state id gives the catalog text of that id as the state.
  EXPECT_EQ(stateOf(numbered), u"42");  // catalog text of the id; no catalog: its number
  // Only the first five units of the state are kept.
  numbered.setState(u"22018xyz");
  EXPECT_EQ(stateOf(numbered), u"22018");

  // DummyError keeps no state or state id.
  DummyError.setState(u"01000");
  DummyError.setStateId(5);
  EXPECT_EQ(DummyError.state[0], 0);
  EXPECT_EQ(DummyError.stateId, 0);
}

TEST(ZuError, DummyIgnoresParametersAndFailedFillReturnsDummy) {
  DummyError << u"x" << 5u << "y";
  EXPECT_EQ(DummyError.getErrorTextW()[0], 0);

  zutest::ErrorListScope scope(1);
  std::u16string templ;
  // One thousand copies of %s1 filled with five million units would need 5,000,000,000 units,
  // above 2^32 (4,294,967,296), so the fill fails and << returns the list's dummy.
  for (int i = 0; i < 1000; ++i) templ += u"%s1";
  std::u16string huge(5u * 1000 * 1000, u'v');
  ZuError& error = addError(1, templ.c_str());
  EXPECT_EQ(&(error << huge.c_str()), &scope.list().getDummyError());
}

TEST(ZuError, WarningFlagFollowsType) {
  // The sixth argument is the native error number, read back as 7.
  ZuError warning(1, "w", ZU_CP_UTF8, ZU_WARNING, 0, 7);
  EXPECT_TRUE(warning.isWarning());
  EXPECT_EQ(warning.getNativeError(), 7);
  warning.resetWarning();
  EXPECT_FALSE(warning.isWarning());
  warning.setWarning();
  EXPECT_TRUE(warning.isWarning());
}

}  // namespace
