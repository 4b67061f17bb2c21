// Timestamp text and day numbers: no text crashes the parser; a text it
// accepts holds fields in range, one it refuses leaves the record zero;
// any day number inside the year range gives a date that numbers back to
// it, in both numberings.
#include <cstdint>
#include <cstring>
#include <string>

#include "zu/time/julian_dates.h"
#include "zu/time/zu_time.h"
#include "fuzz_support.h"

namespace {

void dayNumber(int32_t n, bool centuries) {
  int16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  if (centuries) {
    BaseJulianToDate(n, &year, &month, &day);
  } else {
    BaseJulianToDate4(n, &year, &month, &day);
  }
  if (month == 0) return;  // outside the year range
  zufuzz::check(month <= 12 && day >= 1 && day <= 31);
  zufuzz::check((centuries ? BaseDateToJulian(year, month, day) : BaseDate4ToJulian(year, month, day)) == n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 256) return 0;
  // The parser reads up to a terminator, wherever the input has one.
  std::string text(reinterpret_cast<const char*>(input), size);
  ZuTime t;
  const os_time& r = t.getTime();
  if (t.initialize(text.c_str()) == 0) {
    zufuzz::check(r.month <= 12 && r.day <= 31 && r.year <= 2100 && r.hour <= 23 && r.minute <= 59 &&
                  r.second <= 59 && r.millisec <= 99);
  } else {
    os_time zero = {};
    zufuzz::check(memcmp(&r, &zero, sizeof zero) == 0);
  }
  if (size >= 4) {
    int32_t n;
    memcpy(&n, input, sizeof n);
    dayNumber(n, true);
    dayNumber(n, false);
  }
  return 0;
}
