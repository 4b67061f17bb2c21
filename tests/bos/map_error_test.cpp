/*
 * Tests bosMapError, which records one error for a system error number and an optional byte or
 * UTF-16 name. PlaceholderList gives every new error the text "[%s1][%d1]", so the recorded text
 * shows whether the name went into %s1 and the number into %d1. For the general number 30041 it
 * also shows the strerror text, with ": name" after it, that the mapping adds. PlaceholderScope
 * installs such a list for one test and deletes it again.
 */
#include <errno.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "support/test_support.h"

namespace {

// Gives every new error the text "[%s1][%d1]" so that the parameters the
// mapping passes, and the text it appends, show in the error text.
class PlaceholderList : public ZuErrorList {
 public:
  PlaceholderList() : ZuErrorList(nullptr, 1) {}
  // The text passed in is ignored; only the number, type, state and native code are kept.
  ZuError* allocError(uint16_t number, const char16_t*, ErrorType type, uint16_t stateId,
                      int32_t native) override {
    return new ZuError(number, u"[%s1][%d1]", type, stateId, native);
  }
};

class PlaceholderScope {
 public:
  // The list is set as the current error list for as long as the scope lives.
  PlaceholderScope() : list_(new PlaceholderList) { ZuErrorKeeper::setErrorList(list_); }
  // The destructor takes the list back from the keeper and deletes it, so no other list may
  // replace it meanwhile.
  ~PlaceholderScope() { delete ZuErrorKeeper::giveUpErrorList(); }
  uint16_t number() const { return ZuErrorKeeper::getLastErrorNumber(); }
  int count() const { return list_->getErrorCount(); }
  std::u16string text() const {
    ZuError* last = ZuErrorKeeper::getLastError();
    return last != nullptr ? std::u16string(last->getErrorTextW()) : u"";
  }

 private:
  PlaceholderList* list_;
};

// Widens byte by byte, which is right only for ASCII text.
std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

TEST(BosMapError, TableOfSystemErrors) {
  struct Case {
    int systemError;
    const char* name;
    uint16_t number;
    std::u16string text;
  } cases[] = {
      {EPERM, "f", 1519, u"[f][%d1]"},
      {ENOENT, "f", 1509, u"[f][%d1]"},
      {EBADF, "f", 1507, u"[%s1][%d1]"},
      {EAGAIN, "f", 1512, u"[%s1][%d1]"},
      {ENOMEM, "f", 1503, u"[%s1][%d1]"},
      {EACCES, "f", 1508, u"[f][%d1]"},
      {EEXIST, "f", 1520, u"[f][%d1]"},
      {EMFILE, "f", 30045, u"[%s1][%d1]"},
      {ENOSPC, "f", 1506, u"[f][%d1]"},
      {EROFS, "f", 30049, u"[f][%d1]"},
      {EDEADLK, "f", 1521, u"[f][%d1]"},
      {ENOLCK, "f", 1514, u"[%s1][%d1]"},
      {ENOENT, nullptr, 1509, u"[][%d1]"},
      {EIO, "", 30041, u"[%s1][5]"},
      {EIO, nullptr, 30041, u"[%s1][5]"},
      {EIO, "f", 30041, u"[%s1][5]" + widen(std::string(strerror(EIO)) + ": f")},
      {EINVAL, "name", 30041, u"[%s1][22]" + widen(std::string(strerror(EINVAL)) + ": name")},
      {EINVAL, "", 30041, u"[%s1][22]" + widen(strerror(EINVAL))},
      {ENAMETOOLONG, nullptr, 30041, u"[%s1][36]" + widen(strerror(ENAMETOOLONG))},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh list, so exactly one error is expected.
    PlaceholderScope scope;
    bosMapError(c.systemError, c.name);
    EXPECT_EQ(1, scope.count()) << c.systemError;
    EXPECT_EQ(c.number, scope.number()) << c.systemError;
    EXPECT_EQ(c.text, scope.text()) << c.systemError << " " << (c.name ? c.name : "(null)");
  }
}

TEST(BosMapError, Utf16NameGivesTheSameErrorAndText) {
  std::u16string fromBytes;
  {
    PlaceholderScope scope;
    // The name is UTF-8 bytes, and the UTF-16 call that follows must give the same text.
    bosMapError(EINVAL, "d\xC3\xA9j\xC3\xA0");
    fromBytes = scope.text();
  }
  PlaceholderScope scope;
  bosMapError(EINVAL, u"d\u00E9j\u00E0");
  EXPECT_EQ(30041, scope.number());
  EXPECT_EQ(fromBytes, scope.text());
  EXPECT_EQ(u"[%s1][22]" + widen(std::string(strerror(EINVAL)) + ": d") + u"\u00E9j\u00E0",
            scope.text());

  PlaceholderScope second;
  // A UTF-16 name fills %s1 too, with the accented unit kept.
  bosMapError(ENOENT, u"x\u00E9");
  EXPECT_EQ(1509, second.number());
  EXPECT_EQ(u"[x\u00E9][%d1]", second.text());
}

TEST(BosMapError, FirstErrorListDoesNotGetTextOfADroppedError) {
  // Only the first error is kept, so the second mapping may change neither the last number nor the
  // stored text.
  zutest::ErrorListScope scope(0);  // keeps the first error only
  bosMapError(ENOENT, "first");
  std::u16string before = ZuErrorKeeper::getLastError()->getErrorTextW();
  bosMapError(EINVAL, "second");
  EXPECT_EQ(1509, scope.lastNumber());
  EXPECT_EQ(before, std::u16string(ZuErrorKeeper::getLastError()->getErrorTextW()));
}

TEST(BosMapError, WithoutListNothingHappens) {
  // With no error list installed nothing is recorded, and the last number stays 0.
  bosMapError(EINVAL, "x");
  EXPECT_EQ(0, ZuErrorKeeper::getLastErrorNumber());
}

}  // namespace
