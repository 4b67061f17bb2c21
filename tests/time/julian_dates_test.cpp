/*
 * Tests the two day-number conversions, BaseDateToJulian/BaseJulianToDate for the Gregorian
 * calendar and BaseDate4ToJulian/BaseJulianToDate4 for a calendar where every fourth year is leap.
 * Each is checked against fixed day numbers, a day-by-day walk over years 1 to 9999, std::chrono
 * across its whole year range, refusals outside the range, and the cumulative month table.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "zu/time/julian_dates.h"

namespace {

using namespace std::chrono;

// 1970-01-01, the epoch of std::chrono's sys_days.
constexpr int32_t kEpochNumber = 2440588;

struct Date {
  int16_t year;
  uint16_t month;
  uint16_t day;
};

bool operator==(const Date& a, const Date& b) { return a.year == b.year && a.month == b.month && a.day == b.day; }

// Date{} starts at zero, so fields a conversion does not write read as 0, the form OutOfRange
// expects.
Date gregorianOf(int32_t n) {
  Date d{};
  BaseJulianToDate(n, &d.year, &d.month, &d.day);
  return d;
}

Date fourYearOf(int32_t n) {
  Date d{};
  BaseJulianToDate4(n, &d.year, &d.month, &d.day);
  return d;
}

// The Gregorian calendar by Howard Hinnant's civil-from-days, computed
// without the code under test.
Date civilDate(int32_t n) {
  // Days since 0000-03-01, so each leap day falls at the end of a counted year. For 2000-01-01
  // (2451545): z = 730425, era = 4, doe = 146037, yoe = 399, doy = 306, mp = 10, d = 1, m = 1, y =
  // 2000.
  int64_t z = static_cast<int64_t>(n) - kEpochNumber + 719468;
  // Subtracting 146096 first makes the division round down for negative z, so days before year 0
  // land in a negative era.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  // The three subtractions remove the leap days counted so far in the 400-year era, giving a year
  // of era from 0 to 399.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  // January and February end a March-based year, so they belong to the next civil year.
  int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return Date{static_cast<int16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d)};
}

// With centuries false every year divisible by 4 is leap: 1900 gives February 29 days, against 28
// in the Gregorian case.
int monthLength(int year, int month, bool centuries) {
  static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = year % 4 == 0 && (!centuries || year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : lengths[month - 1];
}

TEST(JulianDates, KnownDays) {
  struct Case {
    Date date;
    int32_t gregorian;
    int32_t fourYear;
  } cases[] = {
      {{2000, 1, 1}, 2451545, 2451560},
      {{1, 1, 1}, 1721426, 1721426},
      {{2000, 3, 1}, 2451605, 2451620},
      {{2000, 2, 29}, 2451604, 2451619},
      {{1900, 2, 28}, 2415079, 2415093},
      {{1900, 3, 1}, 2415080, 2415095},  // 1900: common year, leap under the four-year rule
      {{1970, 1, 1}, 2440588, 2440603},
      {{1582, 10, 15}, 2299161, 2299173},
      {{9999, 12, 31}, 5373484, 5373559},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.date.year << "-" << c.date.month << "-" << c.date.day);
    EXPECT_EQ(c.gregorian, BaseDateToJulian(c.date.year, c.date.month, c.date.day));
    EXPECT_TRUE(c.date == gregorianOf(c.gregorian));
    EXPECT_EQ(c.fourYear, BaseDate4ToJulian(c.date.year, c.date.month, c.date.day));
    EXPECT_TRUE(c.date == fourYearOf(c.fourYear));
  }
  // 1900-02-29 exists only under the four-year rule.
  Date leapDay{1900, 2, 29};
  EXPECT_TRUE(leapDay == fourYearOf(BaseDate4ToJulian(1900, 2, 29)));
  // A February 29 in a Gregorian common year is not refused; its number is the one for March 1.
  EXPECT_TRUE((Date{1900, 3, 1}) == gregorianOf(BaseDateToJulian(1900, 2, 29)));
}

// Every day of years 1 to 9999, walked month by month: consecutive days
// get consecutive numbers, each number gives its date back, and the
// Gregorian dates agree with an independent civil calendar.
TEST(JulianDates, EveryDayRoundTrips) {
  for (bool centuries : {true, false}) {
    SCOPED_TRACE(centuries ? "gregorian" : "four-year rule");
    // 1721426 is 0001-01-01 in both calendars, as the known cases show.
    int32_t expected = 1721426;
    int failures = 0;
    for (int y = 1; y <= 9999 && failures < 5; ++y) {
      for (int m = 1; m <= 12; ++m) {
        int length = monthLength(y, m, centuries);
        // The expected number advances once per day, so one skipped or repeated number breaks
        // every comparison after it.
        for (int d = 1; d <= length; ++d, ++expected) {
          Date date{static_cast<int16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d)};
          int32_t n = centuries ? BaseDateToJulian(date.year, date.month, date.day)
                                : BaseDate4ToJulian(date.year, date.month, date.day);
          // The reverse conversion is fed the expected number, not the computed one, so each
          // direction is checked on its own.
          Date back = centuries ? gregorianOf(expected) : fourYearOf(expected);
          bool ok = n == expected && back == date && (!centuries || civilDate(expected) == date);
          // Failures go on being counted, but only the first five are reported, and the outer loop
          // stops at the next year.
          if (!ok && failures++ < 5) {
            ADD_FAILURE() << y << "-" << m << "-" << d << ": number " << n << ", expected " << expected
                          << "; back " << back.year << "-" << back.month << "-" << back.day;
          }
        }
      }
    }
    // One past the 9999-12-31 numbers in KnownDays: 5373484 + 1 and 5373559 + 1.
    EXPECT_EQ(centuries ? 5373485 : 5373560, expected);  // the day after 9999-12-31
  }
}

// Years 0 and below count back without a gap (year 0 is 1 BC, a leap year).
TEST(JulianDates, WholeYearRange) {
  int failures = 0;
  // -32767 to 32767 is std::chrono::year's valid range, which the reference computation below
  // needs.
  for (int y = -32767; y <= 32767 && failures < 5; ++y) {
    int16_t year = static_cast<int16_t>(y);
    for (Date date : {Date{year, 1, 1}, Date{year, 2, 28}, Date{year, 3, 1}, Date{year, 12, 31}}) {
      int32_t n = BaseDateToJulian(date.year, date.month, date.day);
      // The proleptic Gregorian days since 1970-01-01 plus kEpochNumber give the expected day
      // number.
      int32_t chronoNumber = static_cast<int32_t>(
          sys_days{std::chrono::year{y} / static_cast<int>(date.month) / static_cast<int>(date.day)}
              .time_since_epoch()
              .count() +
          kEpochNumber);
      bool ok = n == chronoNumber && gregorianOf(n) == date;
      int32_t n4 = BaseDate4ToJulian(date.year, date.month, date.day);
      ok = ok && fourYearOf(n4) == date;
      // The loop's first year has no earlier year in the loop to compare with.
      if (date.month == 1 && y > -32767) {
        // A year under the four-year rule is 366 days long when divisible by 4.
        int previous = y - 1;
        int32_t lastJan1 = BaseDate4ToJulian(static_cast<int16_t>(previous), 1, 1);
        // The remainder is truncating, so for instance -4 % 4 is 0 and -3 % 4 is -3; year 0 is
        // therefore 366 days long.
        ok = ok && n4 - lastJan1 == (previous % 4 == 0 ? 366 : 365);
      }
      if (!ok && failures++ < 5) ADD_FAILURE() << y << "-" << date.month << "-" << date.day << ": " << n;
    }
  }
  // The first and last days of the range.
  EXPECT_TRUE((Date{INT16_MIN, 1, 1}) == gregorianOf(BaseDateToJulian(INT16_MIN, 1, 1)));
  EXPECT_TRUE((Date{INT16_MAX, 12, 31}) == gregorianOf(BaseDateToJulian(INT16_MAX, 12, 31)));
  EXPECT_TRUE((Date{INT16_MIN, 1, 1}) == fourYearOf(BaseDate4ToJulian(INT16_MIN, 1, 1)));
  EXPECT_TRUE((Date{INT16_MAX, 12, 31}) == fourYearOf(BaseDate4ToJulian(INT16_MAX, 12, 31)));
}

TEST(JulianDates, OutOfRange) {
  Date none{0, 0, 0};
  // One day past each end of the int16 year range, and the int32 extremes, must all decode to
  // 0-0-0.
  for (int32_t n : {BaseDateToJulian(INT16_MIN, 1, 1) - 1, BaseDateToJulian(INT16_MAX, 12, 31) + 1, INT32_MIN,
                    INT32_MAX}) {
    EXPECT_TRUE(none == gregorianOf(n)) << n;
  }
  for (int32_t n : {BaseDate4ToJulian(INT16_MIN, 1, 1) - 1, BaseDate4ToJulian(INT16_MAX, 12, 31) + 1, INT32_MIN,
                    INT32_MAX}) {
    EXPECT_TRUE(none == fourYearOf(n)) << n;
  }
  for (uint16_t month : {0, 13, 14, 0xFFFF}) {
    // Months outside 1..12, up to the largest uint16, give day number 0.
    EXPECT_EQ(0, BaseDateToJulian(2000, month, 1)) << month;
    EXPECT_EQ(0, BaseDate4ToJulian(2000, month, 1)) << month;
  }
}

TEST(JulianDates, MonthTable) {
  // Entry m + the 30-day months before it: the days before month m + 1 in
  // a leap year.
  int before = 0;
  for (int m = 0; m < 12; ++m) {
    // Entry m holds the days before month m + 1 in a leap year, less m * 30: m = 1 gives 31 - 30 =
    // 1, and m = 2 gives 60 - 60 = 0.
    EXPECT_EQ(before, m * 30 + XKSYS_MONLEN[m]) << m;
    before += monthLength(2000, m + 1, true);
  }
  EXPECT_EQ(366, 12 * 30 + XKSYS_MONLEN[12]);
}

}  // namespace
