// The local date and time, and sleeping.
#include <errno.h>
#include <sys/time.h>
#include <time.h>

#include "zu/bos/bos.h"

void bosdate(os_time* now) {
  if (now == nullptr) return;
  struct timeval clock;
  gettimeofday(&clock, nullptr);
  time_t seconds = clock.tv_sec;
  struct tm local;
  localtime_r(&seconds, &local);
  now->day = static_cast<uint16_t>(local.tm_mday);
  now->month = static_cast<uint16_t>(local.tm_mon + 1);
  now->year = static_cast<uint16_t>(local.tm_year + 1900);
  now->hour = static_cast<uint16_t>(local.tm_hour);
  now->minute = static_cast<uint16_t>(local.tm_min);
  now->second = static_cast<uint16_t>(local.tm_sec);
  // Rounded to the nearest millisecond, never up into the next second.
  long micro = static_cast<long>(clock.tv_usec);
  now->millisec = static_cast<uint16_t>(micro > 999499 ? 999 : (micro + 500) / 1000);
}

void bossleep(uint16_t milliseconds) {
  if (milliseconds == 0) return;
  struct timespec left;
  left.tv_sec = milliseconds / 1000;
  left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // A signal does not cut the sleep short.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}
