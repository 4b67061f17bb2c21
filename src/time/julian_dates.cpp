// Day numbers of calendar dates. Months are laid out as 30 days each plus a
// small correction, in a year whose February has 29 days; a common year
// drops one day after February.
#include "zu/time/julian_dates.h"

namespace {

constexpr int64_t kFirstDay = 1721426;  // 0001-01-01
constexpr int64_t kDaysIn400Years = 146097;
constexpr int64_t kDaysIn100Years = 36524;
constexpr int64_t kDaysIn4Years = 1461;

// Rounds toward minus infinity, so years before 1 and day numbers before
// kFirstDay land in the right cycle; equals plain division otherwise.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

bool gregorianLeap(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
bool fourYearLeap(int64_t year) { return year % 4 == 0; }

int32_t toNumber(int16_t year, uint16_t month, uint16_t day, bool centuries) {
  if (month < 1 || month > 12) return 0;
  int64_t c = static_cast<int64_t>(year) - 1;
  int64_t k = month - 1;
  bool leap = centuries ? gregorianLeap(year) : fourYearLeap(year);
  int64_t base = month > 2 && !leap ? kFirstDay - 2 : kFirstDay - 1;
  int64_t leapDays = floorDiv(c, 4);
  if (centuries) leapDays += floorDiv(c, 400) - floorDiv(c, 100);
  return static_cast<int32_t>(base + 365 * c + leapDays + 30 * k + XKSYS_MONLEN[k] + day);
}

// f: the day of the year from 0 in the 29-day-February layout.
void monthAndDay(int64_t f, uint16_t* month, uint16_t* day) {
  int64_t q = f / 30;
  int64_t r = f % 30;
  if (r >= XKSYS_MONLEN[q]) {
    *month = static_cast<uint16_t>(q + 1);
    *day = static_cast<uint16_t>(r - XKSYS_MONLEN[q] + 1);
  } else {
    *month = static_cast<uint16_t>(q);
    *day = static_cast<uint16_t>(r + 30 - XKSYS_MONLEN[q - 1] + 1);
  }
}

void toDate(int32_t number, int16_t* year, uint16_t* month, uint16_t* day, bool centuries) {
  if (year == nullptr || month == nullptr || day == nullptr) return;
  int64_t a = static_cast<int64_t>(number) - kFirstDay;
  int64_t y;
  int64_t f;
  if (centuries) {
    int64_t cycles = floorDiv(a, kDaysIn400Years);
    int64_t inCycle = a - cycles * kDaysIn400Years;
    int64_t b = inCycle / kDaysIn100Years;
    if (b > 3) b = 3;  // the cycle's last day, in its only 36525-day century
    int64_t c = inCycle - kDaysIn100Years * b;
    int64_t e = (c % kDaysIn4Years) / 365;
    if (e > 3) e = 3;
    y = 400 * cycles + 100 * b + 4 * (c / kDaysIn4Years) + 1 + e;
    f = c % kDaysIn4Years - 365 * e;
  } else {
    int64_t groups = floorDiv(a, kDaysIn4Years);
    int64_t inGroup = a - groups * kDaysIn4Years;
    int64_t e = inGroup / 365;
    if (e > 3) e = 3;
    y = 4 * groups + 1 + e;
    f = inGroup - 365 * e;
  }
  if (y < INT16_MIN || y > INT16_MAX) {
    *year = 0;
    *month = 0;
    *day = 0;
    return;
  }
  bool leap = centuries ? gregorianLeap(y) : fourYearLeap(y);
  if (!leap && f > 58) ++f;
  *year = static_cast<int16_t>(y);
  monthAndDay(f, month, day);
}

}  // namespace

const uint8_t XKSYS_MONLEN[14] = {0, 1, 0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 0};

int32_t BaseDateToJulian(int16_t year, uint16_t month, uint16_t day) { return toNumber(year, month, day, true); }

void BaseJulianToDate(int32_t number, int16_t* year, uint16_t* month, uint16_t* day) {
  toDate(number, year, month, day, true);
}

int32_t BaseDate4ToJulian(int16_t year, uint16_t month, uint16_t day) { return toNumber(year, month, day, false); }

void BaseJulianToDate4(int32_t number, int16_t* year, uint16_t* month, uint16_t* day) {
  toDate(number, year, month, day, false);
}
