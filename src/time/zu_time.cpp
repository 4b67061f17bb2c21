// A captured local date and time and its text timestamps.
#include "zu/time/zu_time.h"

namespace {

// Writes the value's last `width` decimal digits, zero-padded.
char* putDigits(char* out, unsigned value, int width) {
  // Fills the field from the right, so 7 at width 2 puts '7' at index 1 and '0' at index 0, giving
  // "07".
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

// "HH:MM:SS.cc" from the record; returns the end.
char* putClock(char* out, const os_time& t) {
  out = putDigits(out, t.hour, 2);
  *out++ = ':';
  out = putDigits(out, t.minute, 2);
  *out++ = ':';
  out = putDigits(out, t.second, 2);
  *out++ = '.';
  // Writes hundredths, so a millisec of 456 is written as "45".
  return putDigits(out, t.millisec / 10u, 2);
}

// Reads 1 to 4 decimal digits up to `stop` (0: the end of the text). Four
// digits hold every accepted value and cannot overflow.
bool readField(const char** at, char stop, unsigned* value) {
  const char* p = *at;
  unsigned v = 0;
  int digits = 0;
  // Stops at the first non-digit, which must then be the expected separator.
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (++digits > 4) return false;
    v = v * 10 + static_cast<unsigned>(*p - '0');
  }
  // An empty field or any other separator rejects the whole text, and a stop of '\0' makes the
  // last field run to the end of the string.
  if (digits == 0 || *p != stop) return false;
  *at = stop == '\0' ? p : p + 1;
  *value = v;
  return true;
}

// A buffer too small for the whole stamp gets none of it.
int emptyResult(char* buffer, uint32_t size) {
  // Leaves an empty string when there is room for one, so the buffer never shows old text as a
  // stamp.
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
  return 0;
}

}  // namespace

void ZuTime::captureCurrentTimeStamp() { bosdate(&time_); }

int ZuTime::getCurrentTimeStamp(char* buffer, uint32_t size) {
  // The time is captured even when the buffer is refused, so time_ holds the moment of this call
  // either way.
  captureCurrentTimeStamp();
  if (buffer == nullptr || size < ZU_TIME_STAMP_SIZE) return emptyResult(buffer, size);
  char* end = putClock(buffer, time_);
  *end = '\0';
  // The count excludes the terminator.
  return static_cast<int>(end - buffer);
}

int ZuTime::getCurrentDayTimeStamp(char* buffer, uint32_t size) {
  captureCurrentTimeStamp();
  if (buffer == nullptr || size < ZU_DAY_TIME_STAMP_SIZE) return emptyResult(buffer, size);
  // Layout is "MM:DD:YYYY:HH:MM:SS.cc", for example "03:07:2024:09:05:01.25".
  char* out = putDigits(buffer, time_.month, 2);
  *out++ = ':';
  out = putDigits(out, time_.day, 2);
  *out++ = ':';
  out = putDigits(out, time_.year, 4);
  *out++ = ':';
  char* end = putClock(out, time_);
  *end = '\0';
  return static_cast<int>(end - buffer);
}

int ZuTime::initialize(const char* text) {
  // Cleared first so any failure leaves a zeroed record rather than part of the old one.
  time_ = {};
  if (text == nullptr) return 1;
  unsigned month, day, year, hour, minute, second, fraction;
  const char* at = text;
  // Expects "M:D:Y:H:M:S.F" with 1 to 4 digits per field, and stops at the first field that fails.
  if (!readField(&at, ':', &month) || !readField(&at, ':', &day) || !readField(&at, ':', &year) ||
      !readField(&at, ':', &hour) || !readField(&at, ':', &minute) || !readField(&at, '.', &second) ||
      !readField(&at, '\0', &fraction)) {
    return 1;
  }
  // Only upper limits are checked, so a year of 2101 or a fraction of 100 returns 1 with the
  // record still zeroed.
  if (month > 12 || day > 31 || year > 2100 || hour > 23 || minute > 59 || second > 59 || fraction > 99) return 1;
  time_.month = static_cast<uint16_t>(month);
  time_.day = static_cast<uint16_t>(day);
  time_.year = static_cast<uint16_t>(year);
  time_.hour = static_cast<uint16_t>(hour);
  time_.minute = static_cast<uint16_t>(minute);
  time_.second = static_cast<uint16_t>(second);
  // The fraction is stored as read, without scaling.
  time_.millisec = static_cast<uint16_t>(fraction);
  return 0;
}

bool ZuTime::operator==(const ZuTime& o) const {
  return time_.day == o.time_.day && time_.month == o.time_.month && time_.year == o.time_.year &&
         time_.hour == o.time_.hour && time_.minute == o.time_.minute && time_.second == o.time_.second &&
         time_.millisec == o.time_.millisec;
}

bool ZuTime::operator<(const ZuTime& o) const {
  return time_.day < o.time_.day && time_.month < o.time_.month && time_.year < o.time_.year &&
         time_.hour < o.time_.hour && time_.minute < o.time_.minute && time_.second < o.time_.second &&
         time_.millisec < o.time_.millisec;
}

// Defined through operator< with the operands swapped.
bool ZuTime::operator>(const ZuTime& o) const { return o < *this; }

int ZuTime::anHourElapsed(const ZuTime& o) const {
  const os_time& a = time_;
  const os_time& b = o.time_;
  // Works from year down to hour and gives 1 only when this record is later at the first field
  // that differs. Minutes are ignored, so 11:00 against 10:59 on the same day gives 1.
  if (a.year != b.year) return a.year > b.year;
  if (a.month != b.month) return a.month > b.month;
  if (a.day != b.day) return a.day > b.day;
  return a.hour > b.hour;
}

int ZuTime::aDayElapsed(const ZuTime& o) const {
  const os_time& a = time_;
  const os_time& b = o.time_;
  // Gives 0 for the same date, whatever the hours.
  if (a.year != b.year) return a.year > b.year;
  if (a.month != b.month) return a.month > b.month;
  return a.day > b.day;
}
