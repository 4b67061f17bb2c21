/*
 * Exercises the bos date, sleep, thread-creation and text-case helpers with GoogleTest. Tests that
 * change process-wide state, such as TZ, run inside zutest::inChild. The parent's environment
 * therefore stays as it was, and such a test passes when the child's exit status is 0. The thread
 * test hands a pointer to the new thread and reads back both what the thread stored there and its
 * exit value through pthread_join.
 */
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "zu/bos/bos.h"
#include "bos/bos_test_helpers.h"
#include "support/test_support.h"

namespace {

using bostest::TemplateErrors;

TEST(Bosdate, LocalDateAndTimeNow) {
  // Runs in a child so that setting TZ to UTC and calling tzset do not leak into later tests; the
  // returned status is expected to be 0.
  int status = zutest::inChild([] {
    setenv("TZ", "UTC", 1);
    tzset();
    // Bracketed by the same clock bosdate reads (time() may lag it by a
    // tick); retried while the second changes in between.
    auto seconds = [] {
      struct timeval clock;
      gettimeofday(&clock, nullptr);
      return clock.tv_sec;
    };
    os_time now = {};
    time_t before = 0;
    // Takes up to five tries. If the second read after bosdate differs from the one before it,
    // bosdate may have seen either second, so the sample is taken again. After five tries the last
    // 'before' is used anyway.
    for (int attempt = 0; attempt < 5; ++attempt) {
      before = seconds();
      bosdate(&now);
      if (seconds() == before) break;
    }
    struct tm local;
    // With TZ=UTC, the UTC breakdown of 'before' is what bosdate should report. tm_year counts
    // from 1900 and tm_mon from 0, hence the offsets below.
    gmtime_r(&before, &local);
    CHILD_CHECK(now.year == local.tm_year + 1900);
    CHILD_CHECK(now.month == local.tm_mon + 1);
    CHILD_CHECK(now.day == local.tm_mday);
    CHILD_CHECK(now.hour == local.tm_hour);
    CHILD_CHECK(now.minute == local.tm_min);
    CHILD_CHECK(now.second == local.tm_sec);
    // Only the range is checked, because the milliseconds cannot be derived from a whole-second
    // reading.
    CHILD_CHECK(now.millisec <= 999);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(Bossleep, ZeroReturnsAtOnceOthersWaitAtLeastThatLong) {
  auto start = std::chrono::steady_clock::now();
  bossleep(0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5));
  start = std::chrono::steady_clock::now();
  bossleep(1030);  // whole seconds and the remaining milliseconds
  auto slept = std::chrono::steady_clock::now() - start;
  // The lower bound is the requested 1030 ms; the 3 s upper bound leaves room for scheduling
  // delay.
  EXPECT_GE(slept, std::chrono::milliseconds(1030));
  EXPECT_LT(slept, std::chrono::milliseconds(3000));
}

// Thread body: it stores into *out the id UtlThreadGetId gives inside the new thread, then ends
// the thread with 42 as its exit value, which the joiner reads back.
void* reportId(void* out) {
  *static_cast<uint32_t*>(out) = UtlThreadGetId();
  UtlThreadExit(reinterpret_cast<void*>(42));
}

TEST(UtlThread, CreateIdentifyExit) {
  // UtlThreadGetId is compared with the kernel thread id from gettid, not with pthread_self.
  EXPECT_EQ(static_cast<uint32_t>(syscall(SYS_gettid)), UtlThreadGetId());
  uint32_t seen = 0;
  uint64_t id = 0;
  ASSERT_EQ(0, UtlThreadCreate(reportId, &seen, &id));
  void* result = nullptr;
  // The 64-bit id filled in by UtlThreadCreate is used directly as a pthread_t for the join.
  ASSERT_EQ(0, pthread_join(static_cast<pthread_t>(id), &result));
  EXPECT_EQ(reinterpret_cast<void*>(42), result);
  EXPECT_NE(0u, seen);
  // The id seen inside the new thread must differ from the calling thread's id.
  EXPECT_NE(UtlThreadGetId(), seen);
}

TEST(UtlThreadCreateFail, ReasonsAsParameters) {
  // The template has one string slot and one number slot, so the texts below show which parameter
  // each failure fills; %d1 stays literal throughout, so only the string slot is used.
  TemplateErrors errors(u"[%s1][%d1]");
  // Zero is success: the call returns 0 and records no error.
  EXPECT_EQ(0, UtlThreadCreateFail(0));
  EXPECT_EQ(0, errors.count());

  EXPECT_EQ(1, UtlThreadCreateFail(-1));
  EXPECT_EQ(2810, errors.number());
  char16_t state[6];
  errors.last()->getEffectiveState(state);
  EXPECT_EQ(std::u16string(u"HY000"), state);
  // Without a catalog the texts are the message numbers.
  EXPECT_EQ(u"[2811][%d1]", errors.text());

  // The 2812 text has no place for the code here: the bare number is passed.
  EXPECT_EQ(1, UtlThreadCreateFail(11));
  EXPECT_EQ(u"[11][%d1]", errors.text());
  EXPECT_EQ(1, UtlThreadCreateFail(-22));
  EXPECT_EQ(u"[-22][%d1]", errors.text());
}

// Each of these must be callable with null or zero arguments; only bosCreateThread reports failure
// (1), and bosabort returns 0.
TEST(ThreadCompatibility, UnsupportedAndEmptyFunctions) {
  EXPECT_EQ(1, bosCreateThread(nullptr, nullptr, nullptr, 0, 0, nullptr));
  EXPECT_EQ(0, bosabort());
  bosYieldThread();
  boscreth();
  winCenterBox(nullptr);
  BosLibMain();
}

TEST(TextCase, FirstLengthBytesStoppingAtNul) {
  char text[] = "abC dEf";
  // Length 5 covers 'abC d', so the trailing 'Ef' keeps its case.
  UpperText(text, 5);
  EXPECT_STREQ("ABC DEf", text);
  LowerText(text, 100);  // stops at the NUL
  EXPECT_STREQ("abc def", text);
  // The embedded NUL ends the conversion even though length 5 reaches past it, so 'cd' stays
  // lowercase.
  char cut[] = "ab\0cd";
  UpperText(cut, 5);
  EXPECT_EQ(0, std::memcmp("AB\0cd", cut, 5));
  char bytes[] = "\xe9x";  // not a letter in the C locale
  UpperText(bytes, 2);
  EXPECT_STREQ("\xe9X", bytes);
}

}  // namespace
