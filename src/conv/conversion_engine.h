// Pieces shared by the byte and UTF-16 conversion routines: the UTF-16
// pivot, output that is cut only between characters, and the ASCII test.
#ifndef ZU_CONV_CONVERSION_ENGINE_H
#define ZU_CONV_CONVERSION_ENGINE_H

#include <unicode/ucnv.h>

#include <cstdint>

constexpr int32_t ZU_PIVOT_UNITS = 2000;

// Where converted bytes go: the caller's area of room bytes; once it is
// full, a counting sink keeps measuring (extra) while a streaming one stops.
// The area never ends inside a character.
struct ZuByteSink {
  char* out = nullptr;
  int32_t room = 0;
  int32_t used = 0;
  int64_t extra = 0;
  bool counting = false;
  bool stopped = false;
  int32_t reserve = 0;  // kept back from bulk conversion; set by zuPrepareSink

  int64_t total() const { return used + extra; }
};

void zuPrepareSink(ZuByteSink* sink, UConverter* target, char* out, int32_t room, bool counting);

// Converts n units with target into the sink (last: flush at the end).
// *taken: units whose bytes are all in the area. 0 or a ZuConvertReturn
// failure code.
int32_t zuEmitUnits(UConverter* target, const UChar* units, int32_t n, bool last,
                    ZuByteSink* sink, int32_t* taken);

// Bytes through source into the pivot, then through target into the sink.
// *consumed: input bytes whose output is all in the area; *peak: the
// largest pivot fill. 0 or a failure code.
int32_t zuPivotBytes(UConverter* source, UConverter* target, const char* in, int32_t length,
                     ZuByteSink* sink, int32_t* consumed, int32_t* peak);

// Bytes to UTF-16 in the caller's area of room units, flushing; never ends
// the area inside a character. *written, *consumed as above; *cut is set
// when the area filled before the input ended. 0 or a failure code.
int32_t zuBytesToUnits(UConverter* converter, UChar* out, int32_t room, const char* in,
                       int32_t length, int32_t* written, int32_t* consumed, bool* cut);

// 1 when the converter maps bytes 0x00-0x7F to U+0000-U+007F and back,
// one byte per character, without shift states (decided once per set and
// thread).
bool zuPassesAscii(UConverter* converter);
// Copies the leading bytes below 0x80, at most limit of them; the count.
int32_t zuCopyAscii(char* out, const char* in, int32_t limit);
// Widens the leading bytes below 0x80 into units, at most limit; the count.
int32_t zuWidenAscii(UChar* out, const char* in, int32_t limit);

// Resolves a length of -1 to the terminated length; false for other
// negative lengths.
bool zuResolveLength(const char* in, int32_t* length);
bool zuResolveLength(const UChar* in, int32_t* length);

#endif
