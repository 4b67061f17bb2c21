// A captured local date and time, its text timestamps, and coarse
// comparisons. One thread at a time per object.
#ifndef ZU_TIME_ZU_TIME_H
#define ZU_TIME_ZU_TIME_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/bos/bos.h"

// Buffer sizes, terminator included, of "HH:MM:SS.cc" and
// "MM:DD:YYYY:HH:MM:SS.cc".
enum : uint32_t { ZU_TIME_STAMP_SIZE = 12, ZU_DAY_TIME_STAMP_SIZE = 23 };

class ZU_EXPORT ZuTime {
 public:
  ZuTime() = default;  // all fields zero

  // Fills the record with the local time now.
  void captureCurrentTimeStamp();
  // Captures the time now and writes "HH:MM:SS.cc" (cc: hundredths) and a
  // terminator into buffer; returns 11. A buffer smaller than
  // ZU_TIME_STAMP_SIZE gets an empty text (when size is at least 1) and 0.
  int getCurrentTimeStamp(char* buffer, uint32_t size);
  // The same with the date first: "MM:DD:YYYY:HH:MM:SS.cc", 22, or 0 for a
  // buffer smaller than ZU_DAY_TIME_STAMP_SIZE.
  int getCurrentDayTimeStamp(char* buffer, uint32_t size);
  // Reads the day timestamp form: 0, or 1 with the record zero when a
  // separator is missing, a field is not 1 to 4 decimal digits, or a value
  // is out of range (month above 12, day above 31, year above 2100, hour
  // above 23, minute, second above 59, fraction above 99). The fraction is
  // kept as read, in hundredths, in the milliseconds field.
  int initialize(const char* text);

  // All seven fields equal.
  bool operator==(const ZuTime& other) const;
  // Every one of the seven fields smaller (greater) than the other's: times
  // that share any field are neither.
  bool operator<(const ZuTime& other) const;
  bool operator>(const ZuTime& other) const;
  // 1 when this time's (year, month, day, hour) is later than the other's;
  // minutes and smaller units take no part. 0 otherwise.
  int anHourElapsed(const ZuTime& other) const;
  // The same with (year, month, day).
  int aDayElapsed(const ZuTime& other) const;

  const os_time& getTime() const { return time_; }

 private:
  os_time time_ = {};
};

#endif
