/*
 * Exercises error records and the error lists kept for each thread: ranking by SQLSTATE class and
 * row, effective-state rules, error and warning counts with the mix code, concatenation,
 * positional text appends, cursor iteration, moving and copying between lists, database errors in
 * different code pages, view parameters and installing lists per thread. addError and addWarning
 * add to the list installed for the calling thread, which ErrorListScope provides here. A pending
 * memory error is a flag counted as an error, not a node, while MemoryError and DummyError are
 * shared static records. The last two tests use threads to show that installing and giving up
 * lists nests per thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "zu/core/error.h"
#include "zu/mds/mds.h"
#include "support/test_support.h"

namespace {

std::u16string textOf(const ZuError* error) { return error->getErrorTextW(); }

// Returns the record so parameters can still be streamed into it.
ZuError& addWarningText(uint16_t number, const char16_t* text) {
  ZuError& error = addError(number, text);
  error.setWarning();
  return error;
}

// An error with the given state (empty: none) and row number.
ZuError* recordOf(const char16_t* state, int32_t row) {
  // Arguments are number, text, severity, state id and native error. The caller deletes the
  // record.
  auto* error = new ZuError(1, u"", ZU_ERROR, 0, 0);
  error->setState(state);
  error->rowNumber = row;
  return error;
}

// Communication-link failures first, row errors next, the standard classes
// 03 to HZ before IM, IM before the rest (warnings among them); equal
// states and equal classes keep row order.
TEST(ZuErrorRanking, DiagnosticOrder) {
  struct Case {
    const char16_t* a;
    int32_t rowA;
    const char16_t* b;
    int32_t rowB;
    // Result of a->compare(b): -1 means a ranks first, 1 means b does, 0 means equal rank.
    int expected;
  } cases[] = {
      {u"", -1, u"HY000", -1, 0},  // no state ranks as HY000
      {u"", 1, u"HY000", 2, -1},
      {u"HY000", 3, u"HY000", 2, 1},
      {u"22018", 5, u"01004", 1, -1},
      {u"01004", 1, u"22018", 5, 1},
      {u"IM001", 1, u"01000", 0, -1},
      {u"22018", 9, u"IM001", 0, -1},
      {u"IM002", 0, u"22018", 9, 1},
      {u"08S01", 9, u"08001", 0, -1},
      {u"01000", 0, u"08S01", 5, 1},
      {u"08S01", 3, u"01S01", 0, -1},
      {u"01S01", 0, u"08S01", 3, 1},
      {u"01S01", 9, u"22018", 0, -1},
      {u"22018", 0, u"01S01", 9, 1},
      {u"22018", 2, u"22003", 1, 1},   // one class: by row
      {u"HZ000", 1, u"IM000", 0, -1},  // HZ is still standard
      {u"02000", 0, u"03000", 1, 1},   // 02 is not
      {u"01000", 2, u"S1000", 1, 1},   // neither standard nor IM: by row
      {u"01000", 1, u"S1000", 2, -1},
  };
  for (const Case& c : cases) {
    ZuError* a = recordOf(c.a, c.rowA);
    ZuError* b = recordOf(c.b, c.rowB);
    // States are narrowed unit by unit only to label a failing case; they are ASCII.
    EXPECT_EQ(a->compare(b), c.expected) << std::string(c.a, c.a + std::char_traits<char16_t>::length(c.a))
                                         << " vs " << std::string(c.b, c.b + std::char_traits<char16_t>::length(c.b));
    delete a;
    delete b;
  }
  ZuError* general = recordOf(u"", -1);
  // MemoryError with no state ranks as HY001 against a record with neither state nor row.
  EXPECT_EQ(MemoryError.compare(general), 0);  // HY001 and HY000: one class
  delete general;
}

// The state when set, else the catalog text of the state id (without a
// catalog: the id in decimal), else HY001 for out-of-memory and HY000.
TEST(ZuErrorRanking, EffectiveState) {
  struct Case {
    const char16_t* state;
    uint16_t stateId;
    bool outOfMemory;
    const char16_t* expected;
  } cases[] = {
      {u"", 0, false, u"HY000"},      {u"", 0, true, u"HY001"},
      {u"", 42, false, u"42"},        {u"", 42, true, u"42"},
      {u"22018xyz", 42, false, u"22018"}, {u"01S01", 0, true, u"01S01"},
      {u"IM", 0, false, u"IM"},
  };
  for (const Case& c : cases) {
    ZuError error(1, u"", ZU_ERROR, c.stateId, 0);
    // The state keeps at most five units ("22018xyz" becomes "22018"), and the 6-unit buffer
    // leaves room for the NUL.
    error.setState(c.state);
    // The flag matters only when neither a state nor an id is set: id 42 still wins.
    if (c.outOfMemory) error.flags |= ZuError::OUT_OF_MEMORY;
    char16_t state[6];
    error.getEffectiveState(state);
    EXPECT_EQ(std::u16string(state), c.expected);
  }

  // The shared static errors take no state.
  MemoryError.setState(u"01000");
  // The shared MemoryError ignores both setters, so its effective state stays HY001 and its
  // interface code stays empty.
  MemoryError.setStateId(2);
  char16_t state[6];
  MemoryError.getEffectiveState(state);
  EXPECT_EQ(std::u16string(state), u"HY001");
  EXPECT_STREQ(MemoryError.getInterfaceCode(), "");
}

// Mix codes: 0 for none, 1 for errors and warnings, 2 for errors only, 3 for warnings only. A
// pending memory error counts as an error, so one warning with it gives 1.
TEST(ZuErrorList, ErrorsMixCountsAPendingMemoryError) {
  struct Case {
    int warnings;
    int errors;
    bool memory;
    int mix;
  } cases[] = {
      {0, 0, false, 0}, {1, 0, false, 3}, {0, 1, false, 2}, {2, 1, false, 1},
      {0, 0, true, 2},  {1, 0, true, 1},
  };
  for (const Case& c : cases) {
    zutest::ErrorListScope scope(1);
    for (int i = 0; i < c.warnings; ++i) addWarning(1);
    for (int i = 0; i < c.errors; ++i) addError(2);
    if (c.memory) ZuErrorKeeper::addMemoryError();
    ZuErrorList& list = scope.list();
    EXPECT_EQ(list.getErrorsMix(), c.mix) << c.warnings << c.errors << c.memory;
    EXPECT_EQ(list.isWarningOnly(), c.mix == 3);
    EXPECT_EQ(list.isExistingError(), c.mix == 1 || c.mix == 2);
  }
}

TEST(ZuErrorList, ConcatErrorsGrowsExactly) {
  zutest::ErrorListScope scope(1);
  addError(1, u"a");
  addWarningText(2, u"b\u00e9");  // UTF-16 errors give UTF-8 bytes
  ZuString out;
  ASSERT_EQ(out.initialize("x:"), 0);
  // Each text is appended after a ';', and UTF-16 texts become UTF-8, so "é" becomes C3 A9, giving
  // 7 bytes plus a NUL.
  ASSERT_EQ(scope.list().concatErrors(out, ';'), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), out.length), "x:a;b\xc3\xa9");
  EXPECT_EQ(out.data[out.length], 0);
  EXPECT_EQ(out.getCapacity(), 8u);  // length + last text + 2

  unsigned char fixed[4];
  ZuString small;
  // A 4-byte caller buffer cannot hold the result: the return value is 1 and error 2716 is
  // recorded.
  small.initializeWithBuffer(fixed, sizeof fixed, 0);
  EXPECT_EQ(scope.list().concatErrors(small, ';'), 1);
  EXPECT_EQ(ZuErrorKeeper::getLastErrorNumber(), 2716);
}

// Walks the list's own cursor, so any position another caller set on it is lost.
std::vector<int> numbersOf(ZuErrorList& list) {
  std::vector<int> numbers;
  for (ZuError* e = list.getFirstNode(); e != nullptr; e = list.getNextNode()) {
    numbers.push_back(e->getErrorNumber());
  }
  return numbers;
}

TEST(ZuErrorList, WarningsAfterPositionAndAllWarnings) {
  zutest::ErrorListScope scope(1);
  ZuErrorList& list = scope.list();
  addError(1);
  addError(2);
  addError(3);
  // Turns every node after position 0 into a warning and moves the counts: 1 error, 2 warnings.
  list.setWarningAfterPos(0);
  EXPECT_FALSE(list.getNodeAtPos(0)->isWarning());
  EXPECT_TRUE(list.getNodeAtPos(1)->isWarning());
  EXPECT_EQ(list.getErrorCount(), 1);
  EXPECT_EQ(list.getWarningCount(), 2);
  list.setWarningAfterPos(7);
  EXPECT_EQ(list.getWarningCount(), 2);

  // A pending memory error becomes a warning of its own at the end.
  ZuErrorKeeper::addMemoryError();
  EXPECT_EQ(list.getErrorCount(), 2);
  // The pending flag turns into a new node at the end that copies MemoryError's number and text as
  // a warning. The warning count is 4, three nodes plus that one, and the shared record itself
  // stays an error.
  list.changeErrorsToWarnings();
  EXPECT_EQ(list.memoryErrorPending, 0);
  EXPECT_EQ(list.getErrorCount(), 0);
  EXPECT_EQ(list.getWarningCount(), 4);
  EXPECT_EQ(list.getErrorsMix(), 3);
  ZuError* last = list.getLastError();
  ASSERT_NE(last, &MemoryError);
  EXPECT_EQ(last->getErrorNumber(), 2);
  EXPECT_EQ(textOf(last), u"Out Of Memory");
  EXPECT_TRUE(last->isWarning());
  EXPECT_FALSE(MemoryError.isWarning());
}

TEST(ZuErrorList, AppendedTextTakesParametersFromTheFirst) {
  zutest::ErrorListScope scope(1);
  ZuErrorList& list = scope.list();
  addError(1, u"one");
  addError(2, u"two %s1") << u"x";
  addError(3, u"three");
  // Nodes 1 and 2 both get " (%d1)". The 7 streamed into node 1 fills that appended template,
  // while its own "%s1" already holds "x".
  list.appendTextStartingAtPos(u" (%d1)", 1);
  *list.getNodeAtPos(1) << 7u;
  // Node 2 now holds two appended templates. The "y" fills only the later one, so " (%d1)" stays
  // literal.
  list.appendTextStartingAtPos(" [%s1]", 2);
  *list.getNodeAtPos(2) << "y";
  EXPECT_EQ(numbersOf(list), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(textOf(list.getNodeAtPos(0)), u"one");
  EXPECT_EQ(textOf(list.getNodeAtPos(1)), u"two x (7)");
  EXPECT_EQ(textOf(list.getNodeAtPos(2)), u"three (%d1) [y]");

  // The catalog's text (the number, without a catalog) at a position.
  EXPECT_EQ(&appendTextToErrorAtPos(30050, 0), list.getNodeAtPos(0));
  EXPECT_EQ(textOf(list.getNodeAtPos(0)), u"one30050");
  // Position 3 is past the last node, so the shared DummyError comes back.
  EXPECT_EQ(&appendTextToErrorAtPos(30050, 3), &DummyError);
}

TEST(ZuErrorList, MoveLastAndIterate) {
  zutest::ErrorListScope scope(1);
  ZuErrorList& list = scope.list();
  for (uint16_t n = 1; n <= 3; ++n) addError(n);
  // The last error, 3, moves to the front and the others keep their order.
  list.moveLastErrorToPos(0);
  EXPECT_EQ(numbersOf(list), (std::vector<int>{3, 1, 2}));
  list.moveLastErrorToPos(3);  // not below the count: nothing moves
  EXPECT_EQ(numbersOf(list), (std::vector<int>{3, 1, 2}));

  // Looking up a position also places the cursor there, so getNextNode continues from node 1.
  EXPECT_EQ(list.getNodeAtPos(1)->getErrorNumber(), 1);
  EXPECT_EQ(list.getNextNode()->getErrorNumber(), 2);
  EXPECT_EQ(list.getNextNode(), nullptr);
  EXPECT_EQ(list.getNodeAtPos(3), nullptr);
  list.getNodeAtPos(2);
  // The removed node is returned to the caller to delete. The cursor had been at the last node,
  // yet getNextNode now yields 1, the new first node, instead of nullptr.
  delete list.removeFirstError();  // removal starts the cursor over
  EXPECT_EQ(list.getNextNode()->getErrorNumber(), 1);
}

TEST(ZuErrorList, MoveAndCopyFromAnotherList) {
  zutest::ErrorListScope scope(1);
  ZuErrorList& list = scope.list();
  addError(1);
  // A list made here is not installed, so errors are added to it directly. addMemoryError only
  // sets its pending flag.
  ZuErrorList other(nullptr, 1);
  ZuError* warning = new ZuError(5, u"five", ZU_WARNING, 41, -3);
  warning->setState(u"22018");
  warning->rowNumber = 4;
  ASSERT_EQ(other.add(warning), 0);
  ASSERT_EQ(other.add(new ZuError(6, u"six", ZU_ERROR, 0, 0)), 0);
  other.addMemoryError();

  ZuErrorList copy(nullptr, 1);
  // Copying makes new records and leaves the source with its 2 nodes. It carries the pending flag,
  // so the error count is 2: node 6 plus the memory error.
  ASSERT_EQ(copy.copyErrorsFromList(other), 0);
  EXPECT_EQ(numbersOf(copy), (std::vector<int>{5, 6}));
  EXPECT_EQ(copy.memoryErrorPending, 1);
  EXPECT_EQ(copy.getErrorCount(), 2);
  EXPECT_EQ(copy.getWarningCount(), 1);
  ZuError* copied = copy.getNodeAtPos(0);
  EXPECT_NE(copied, warning);
  EXPECT_EQ(textOf(copied), u"five");
  EXPECT_TRUE(copied->isWarning());
  EXPECT_EQ(copied->stateId, 41);
  EXPECT_EQ(copied->getNativeError(), -3);
  EXPECT_EQ(std::u16string(copied->state), u"22018");
  EXPECT_EQ(copied->rowNumber, -1);  // rows and columns are not copied
  EXPECT_EQ(other.getCount(), 2u);

  // Moving transfers the same node objects, points their owner at the receiving list and empties
  // the source's nodes, counts and flag.
  ASSERT_EQ(list.moveErrorsFromList(other), 0);
  EXPECT_EQ(numbersOf(list), (std::vector<int>{1, 5, 6}));
  EXPECT_EQ(list.getNodeAtPos(1), warning);
  EXPECT_EQ(warning->owner, &list);
  EXPECT_EQ(list.getErrorCount(), 3);  // 1, 6 and the memory error
  EXPECT_EQ(list.getWarningCount(), 1);
  EXPECT_EQ(list.memoryErrorPending, 1);
  EXPECT_EQ(other.getCount(), 0u);
  EXPECT_EQ(other.getErrorCount(), 0);
  EXPECT_EQ(other.getWarningCount(), 0);
  EXPECT_EQ(other.memoryErrorPending, 0);

  // A second pending memory error is counted once.
  copy.addMemoryError();
  // copy adds node 6 as an error and node 5 as a warning, while its pending memory error merges
  // with the one already pending, so the error count goes from 3 to 4.
  ASSERT_EQ(list.moveErrorsFromList(copy), 0);
  EXPECT_EQ(list.getErrorCount(), 4);
}

TEST(ZuError, DatabaseErrorsAndInterfaceCode) {
  zutest::ErrorListScope scope(1);
  // Arguments are number, native error, text, severity and the text's code page. The UTF-8 text
  // and its parameter are decoded into the UTF-16 text, and getErrorText returns UTF-8 again.
  ZuError& error = addDatabaseError(77, -5, "caf\xc3\xa9 %s1", ZU_WARNING, ZU_CP_UTF8) << "\xc3\xa0";
  EXPECT_EQ(error.getErrorNumber(), 77);
  EXPECT_EQ(error.getNativeError(), -5);
  EXPECT_TRUE(error.isWarning());
  EXPECT_EQ(scope.list().getWarningCount(), 1);
  EXPECT_EQ(textOf(&error), u"caf\u00e9 \u00e0");
  EXPECT_STREQ(error.getErrorText(), "caf\xc3\xa9 \xc3\xa0");

  error.setState(u"42S02");
  EXPECT_STREQ(error.getInterfaceCode(), "42S02");
  EXPECT_STREQ(MemoryError.getErrorText(), "Out Of Memory");
  EXPECT_STREQ(DummyError.getErrorText(), "");

  // Bytes in code page 2 are UTF-16 units, and the byte text is the units.
  ZuError& wide = addDatabaseError(78, 0, reinterpret_cast<const char*>(u"w\u00e9"), ZU_ERROR, ZU_CP_UCS2);
  EXPECT_EQ(textOf(&wide), u"w\u00e9");
  // 6 bytes are the two units and the NUL unit.
  EXPECT_EQ(std::memcmp(wide.getErrorText(), u"w\u00e9", 6), 0);
}

TEST(ZuError, ViewParameters) {
  zutest::ErrorListScope scope(1);
  const char bytes[] = "abcdef";
  ZuSubString view(reinterpret_cast<const unsigned char*>(bytes), 3);
  ZuSubString invalid(reinterpret_cast<const unsigned char*>("\xff\xfe"), 2, ZU_CP_UTF8);
  ZuSubStringW wide(u"wxyz", 2);
  // Bytes that are not valid UTF-8 appear as "<unknown>", the wide view keeps its 2 units, and an
  // empty view adds nothing.
  ZuError& error = addError(1, u"%s1|%s2|%s3|%s4") << view << invalid << wide << ZuSubStringW();
  EXPECT_EQ(textOf(&error), u"abc|<unknown>|wx|");
}

// The thread-information forms install a list on another registered
// thread's slot; only the calling-thread forms register and release.
TEST(ZuErrorKeeper, ConcurrentListOnAnotherThreadsSlot) {
  // stage orders the two threads: 1 once the worker is registered, 2 once main installs the list,
  // 3 after the worker's error, 4 after main gives the list up.
  std::atomic<ZuThreadInfo*> info{nullptr};
  std::atomic<int> stage{0};
  ZuErrorList list(nullptr, 1);
  std::thread worker([&] {
    ASSERT_EQ(mdsPerThreadInit(), 1);
    info.store(findThreadInfo());
    stage.store(1);
    while (stage.load() != 2) std::this_thread::yield();
    addError(9);
    stage.store(3);
    while (stage.load() != 4) std::this_thread::yield();
    EXPECT_EQ(ZuErrorKeeper::getErrorList(), nullptr);
    EXPECT_NE(findThreadInfo(), nullptr);  // still registered
    mdsPerThreadTerm();
  });
  while (stage.load() != 1) std::this_thread::yield();
  // Installs the list on the worker's slot, so the worker's addError lands in it.
  ASSERT_EQ(ZuErrorKeeper::setErrorList(&list, info.load()), 0);
  stage.store(2);
  while (stage.load() != 3) std::this_thread::yield();
  // Giving up through the worker's information returns the list. The worker then sees no list but
  // stays registered until it calls mdsPerThreadTerm itself.
  EXPECT_EQ(ZuErrorKeeper::giveUpErrorList(info.load()), &list);
  stage.store(4);
  worker.join();
  EXPECT_EQ(numbersOf(list), (std::vector<int>{9}));
  EXPECT_EQ(ZuErrorKeeper::setErrorList(&list, nullptr), 1);
  EXPECT_EQ(ZuErrorKeeper::giveUpErrorList(nullptr), nullptr);
}

// Threads installing nested lists and adding errors at the same time: each
// sees only its own lists, and giving them up restores the outer one.
TEST(ZuErrorKeeper, ConcurrentThreadsKeepTheirOwnNestedLists) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 150;
  std::atomic<int> failures{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      auto mine = static_cast<uint16_t>(100 + t);
      for (int round = 0; round < kRounds; ++round) {
        ZuErrorList outer(nullptr, 1);
        ZuErrorList inner(nullptr, 0);
        // Errors go to the most recently installed list. The inner list, built with 0, keeps only
        // the first error added to it.
        if (ZuErrorKeeper::setErrorList(&outer) != 0) ++failures;
        addError(mine) << u"outer";
        if (ZuErrorKeeper::setErrorList(&inner) != 0) ++failures;
        addError(mine);
        addError(1);  // dropped: inner keeps its first error
        // Each give-up returns the innermost list and reinstalls the one before it, so the warning
        // goes to outer.
        if (ZuErrorKeeper::giveUpErrorList() != &inner) ++failures;
        addWarning(mine);
        if (ZuErrorKeeper::giveUpErrorList() != &outer) ++failures;
        if (ZuErrorKeeper::getErrorList() != nullptr) ++failures;
        if (inner.getCount() != 1 || inner.getLastError()->getErrorNumber() != mine) ++failures;
        // outer holds one error and one warning, so its mix code is 1.
        if (outer.getCount() != 2 || outer.getErrorsMix() != 1) ++failures;
        if (outer.getNodeAtPos(0)->getErrorNumber() != mine) ++failures;
      }
    });
  }
  go.store(true);
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
