// Converters borrowed from the calling thread's own pool, for routines that
// are given a character-set number rather than a converter.
#ifndef ZU_CONV_THREAD_CONVERTERS_H
#define ZU_CONV_THREAD_CONVERTERS_H

#include <unicode/ucnv.h>

#include <cstdint>

// Holds one converter of the set for its scope and gives it back (reset)
// to the thread's pool at the end. When none can be opened, get() is null
// and the reason is recorded. Used on one thread only.
class ZuThreadConverter {
 public:
  explicit ZuThreadConverter(int32_t characterSet);
  ~ZuThreadConverter();
  ZuThreadConverter(const ZuThreadConverter&) = delete;
  ZuThreadConverter& operator=(const ZuThreadConverter&) = delete;

  UConverter* get() const { return converter_; }

 private:
  int32_t characterSet_;
  UConverter* converter_;
};

#endif
