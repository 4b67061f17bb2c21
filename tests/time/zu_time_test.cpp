/*
 * Tests ZuTime: a new object is all zero, the two stamp writers produce "HH:MM:SS.hh" and
 * "MM:DD:YYYY:HH:MM:SS.hh" from the time they capture into getTime and write nothing useful into
 * short buffers, initialize parses the longer form and zeroes the object on refusal, and the
 * comparison operators and elapsed checks follow the table in Comparisons. Every test reads fields
 * through the os_time reference returned by getTime.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

#include "zu/time/zu_time.h"

namespace {

// Every os_time field is zero; the tests treat this as the cleared state after a refusal.
bool isZero(const ZuTime& t) {
  const os_time& r = t.getTime();
  return r.day == 0 && r.month == 0 && r.year == 0 && r.hour == 0 && r.minute == 0 && r.second == 0 &&
         r.millisec == 0;
}

TEST(ZuTime, NewTimeIsZero) {
  ZuTime t;
  EXPECT_TRUE(isZero(t));
}

TEST(ZuTime, TimeStampForm) {
  ZuTime t;
  char buffer[ZU_TIME_STAMP_SIZE];
  // 11 is the length of "HH:MM:SS.hh" without its terminator.
  ASSERT_EQ(11, t.getCurrentTimeStamp(buffer, sizeof buffer));
  EXPECT_TRUE(std::regex_match(buffer, std::regex(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d\d)"))) << buffer;
  const os_time& r = t.getTime();
  char expected[32];
  // The stamp is built from the captured time, with milliseconds cut to hundredths: 987 ms prints
  // as "98".
  snprintf(expected, sizeof expected, "%02u:%02u:%02u.%02u", r.hour, r.minute, r.second, r.millisec / 10u);
  EXPECT_STREQ(expected, buffer);
}

TEST(ZuTime, DayTimeStampParsesBack) {
  ZuTime t;
  char buffer[ZU_DAY_TIME_STAMP_SIZE];
  // 22 is the length of "MM:DD:YYYY:HH:MM:SS.hh" without its terminator.
  ASSERT_EQ(22, t.getCurrentDayTimeStamp(buffer, sizeof buffer));
  EXPECT_TRUE(std::regex_match(
      buffer, std::regex(R"((0[1-9]|1[0-2]):(0[1-9]|[12]\d|3[01]):\d{4}:([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d\d)")))
      << buffer;
  const os_time& captured = t.getTime();
  ZuTime parsed;
  ASSERT_EQ(0, parsed.initialize(buffer)) << buffer;
  const os_time& r = parsed.getTime();
  EXPECT_EQ(captured.month, r.month);
  EXPECT_EQ(captured.day, r.day);
  EXPECT_EQ(captured.year, r.year);
  EXPECT_EQ(captured.hour, r.hour);
  EXPECT_EQ(captured.minute, r.minute);
  EXPECT_EQ(captured.second, r.second);
  // A parsed time keeps hundredths in millisec, not milliseconds, so the captured value is divided
  // by 10 before comparing.
  EXPECT_EQ(captured.millisec / 10u, r.millisec);  // hundredths
}

// shortSize equals the returned stamp length, which leaves no room for the terminator.
TEST(ZuTime, SmallBuffersGetNoStamp) {
  ZuTime t;
  // Each writer with a size of one byte and one byte short of its stamp.
  const struct {
    // A member pointer lets one loop cover both writers.
    int (ZuTime::*write)(char*, uint32_t);
    uint32_t shortSize;
  } writers[] = {{&ZuTime::getCurrentTimeStamp, 11}, {&ZuTime::getCurrentDayTimeStamp, 22}};
  for (const auto& writer : writers) {
    for (uint32_t size : {1u, writer.shortSize}) {
      char buffer[24];
      // The 'x' fill shows that only the first byte is written, to the terminator.
      memset(buffer, 'x', sizeof buffer);
      EXPECT_EQ(0, (t.*writer.write)(buffer, size)) << size;
      EXPECT_EQ('\0', buffer[0]);
      EXPECT_EQ(std::string(sizeof buffer - 1, 'x'), std::string(buffer + 1, sizeof buffer - 1));
    }
  }
  char untouched = 'x';
  // Size 0 writes nothing at all, not even a terminator.
  EXPECT_EQ(0, t.getCurrentTimeStamp(&untouched, 0));
  EXPECT_EQ('x', untouched);
  // A null buffer with a large size still returns 0.
  EXPECT_EQ(0, t.getCurrentDayTimeStamp(nullptr, 64));
}

TEST(ZuTime, InitializeAccepts) {
  struct Case {
    const char* text;
    // The text lists the month first and the struct the day first: "12:31:..." is stored as day
    // 31, month 12.
    os_time fields;  // day, month, year, hour, minute, second, hundredths
  } cases[] = {
      {"12:31:2026:23:59:59.99", {31, 12, 2026, 23, 59, 59, 99}},
      {"01:01:2000:00:00:00.00", {1, 1, 2000, 0, 0, 0, 0}},
      {"1:2:3:4:5:6.7", {2, 1, 3, 4, 5, 6, 7}},
      {"0012:0031:2100:0023:0059:0059.0099", {31, 12, 2100, 23, 59, 59, 99}},
  };
  // Fields may be one digit or zero-padded to four; "1:2:3:4:5:6.7" gives month 1, day 2, year 3
  // and 7 hundredths.
  for (const Case& c : cases) {
    ZuTime t;
    ASSERT_EQ(0, t.initialize(c.text)) << c.text;
    // The whole struct is compared byte by byte against the expected fields.
    EXPECT_EQ(0, memcmp(&c.fields, &t.getTime(), sizeof(os_time))) << c.text;
  }
}

TEST(ZuTime, InitializeRefusals) {
  const char* refused[] = {
      "13:01:2026:10:00:00.00",    // thirteenth month
      "12:32:2026:10:00:00.00",    // day 32
      "12:01:2101:10:00:00.00",    // year past 2100
      "12:01:2026:24:00:00.00",    // hour 24
      "12:01:2026:10:60:00.00",    // minute 60
      "12:01:2026:10:00:60.00",    // second 60
      "12:01:2026:10:00:00.100",   // fraction 100
      "12:01:2026:10:00:00",       // no fraction
      "12:01:2026:10:00.00",       // a field short
      "12:01:2026:10:00:00:00.00", // a field too many
      "12-01-2026 10:00:00.00",    // other separators
      "12012026100000.00",
      "",
      ":01:2026:10:00:00.00",      // empty field
      "12:01:2026:10:00:00.",
      "00012:01:2026:10:00:00.00", // five digits
      "12:01:99999999999999999999:10:00:00.00",
      "12:01:2026:10:00:00.00 ",   // trailing text
      " 12:01:2026:10:00:00.00",
      "+12:01:2026:10:00:00.00",
      "-1:01:2026:10:00:00.00",
      "1a:01:2026:10:00:00.00",
  };
  for (const char* text : refused) {
    ZuTime t;
    // Each refusal starts from a valid time, so isZero shows the refusal cleared the object rather
    // than leaving it untouched.
    ASSERT_EQ(0, t.initialize("11:11:2011:11:11:11.11"));
    EXPECT_EQ(1, t.initialize(text)) << text;
    EXPECT_TRUE(isZero(t)) << text;
  }
  ZuTime t;
  // Null text is refused and clears the object the same way.
  EXPECT_EQ(1, t.initialize(nullptr));
  EXPECT_TRUE(isZero(t));
}

TEST(ZuTime, Comparisons) {
  // In this table < and > are true only when every field of a is smaller or larger, so a time
  // later only in its lower fields gives neither. anHourElapsed is 1 when a is on a later hour
  // than b, even two minutes on (11:01 against 10:59), and aDayElapsed is 1 when a is on a later
  // day.
  struct Case {
    const char* a;
    const char* b;
    bool equal, less, greater;
    int hour, day;  // a.anHourElapsed(b), a.aDayElapsed(b)
  } cases[] = {
      {"12:16:2026:11:01:00.00", "12:16:2026:10:59:00.00", false, false, false, 1, 0},
      {"12:16:2026:11:59:00.00", "12:16:2026:11:01:00.00", false, false, false, 0, 0},
      {"12:16:2026:11:01:05.00", "12:16:2026:11:01:04.00", false, false, false, 0, 0},  // seconds only
      {"12:16:2026:11:01:04.00", "12:16:2026:11:01:05.00", false, false, false, 0, 0},
      {"12:16:2026:11:01:04.50", "12:16:2026:11:01:04.50", true, false, false, 0, 0},
      {"12:17:2026:00:00:00.00", "12:16:2026:23:59:59.99", false, false, false, 1, 1},
      {"01:01:2027:00:00:00.00", "12:31:2026:23:59:59.99", false, false, false, 1, 1},  // year first
      {"11:30:2026:23:00:00.00", "12:01:2026:00:00:00.00", false, false, false, 0, 0},  // month before day
      {"12:16:2026:11:01:04.50", "11:15:2025:10:00:03.49", false, false, true, 1, 1},   // every field greater
      {"11:15:2025:10:00:03.49", "12:16:2026:11:01:04.50", false, true, false, 0, 0},   // every field smaller
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    ZuTime a;
    ZuTime b;
    ASSERT_EQ(0, a.initialize(c.a));
    ASSERT_EQ(0, b.initialize(c.b));
    EXPECT_EQ(c.equal, a == b);
    EXPECT_EQ(c.less, a < b);
    EXPECT_EQ(c.greater, a > b);
    EXPECT_EQ(c.hour, a.anHourElapsed(b));
    EXPECT_EQ(c.day, a.aDayElapsed(b));
  }
}

}  // namespace
