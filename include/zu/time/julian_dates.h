// Day numbers of calendar dates: the proleptic Gregorian calendar, and a
// twin numbering with a leap year in every year divisible by 4. Both count
// 0001-01-01 as day 1721426 and 2000-01-01 (Gregorian) as day 2451545. No
// state is kept: any thread may call them.
#ifndef ZU_TIME_JULIAN_DATES_H
#define ZU_TIME_JULIAN_DATES_H

#include "zu/base/export.h"

#include <cstdint>

// Entry m makes m * 30 + entry the number of days before month m + 1 in a
// year with a 29-day February; the last entry is padding.
ZU_EXPORT extern const uint8_t XKSYS_MONLEN[14];

// The day number of year-month-day over the whole signed 16-bit year range
// (year 0 is 1 BC). The day is not checked, so day 0 or 32 count on from
// the month's start; a month outside 1 to 12 gives 0.
ZU_EXPORT int32_t BaseDateToJulian(int16_t year, uint16_t month, uint16_t day);
// The date of a day number. A number whose year does not fit in 16 bits
// gives year, month and day 0 (month 0 marks it). REQUIRES: the three
// pointers are set (nothing is written otherwise).
ZU_EXPORT void BaseJulianToDate(int32_t number, int16_t* year, uint16_t* month, uint16_t* day);

// The same with the four-year rule alone: 1900 and 2100 are leap years.
ZU_EXPORT int32_t BaseDate4ToJulian(int16_t year, uint16_t month, uint16_t day);
ZU_EXPORT void BaseJulianToDate4(int32_t number, int16_t* year, uint16_t* month, uint16_t* day);

#endif
