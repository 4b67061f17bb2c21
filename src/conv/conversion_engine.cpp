// The pivot conversion and cut-between-characters logic behind the byte
// and UTF-16 routines. No allocation: the pivot lives on the stack.
#include "conv/conversion_engine.h"

#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "zu/conv/conversions.h"
#include "core/text_units.h"

namespace {

constexpr int32_t kScratchBytes = 512;

// Measures what the rest of the units would need, writing nowhere.
int32_t countRest(UConverter* target, const UChar* units, const UChar* end, bool last,
                  ZuByteSink* sink) {
  char scratch[kScratchBytes];
  for (;;) {
    char* t = scratch;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(target, &t, scratch + kScratchBytes, &units, end, nullptr, last, &status);
    sink->extra += t - scratch;
    if (status != U_BUFFER_OVERFLOW_ERROR) return U_FAILURE(status) ? mapICUreturn(status) : 0;
  }
}

// One call into [at, limit); the status.
UErrorCode fromUnicode(UConverter* target, char** at, char* limit, const UChar** units,
                       const UChar* end, bool flush) {
  UErrorCode status = U_ZERO_ERROR;
  ucnv_fromUnicode(target, at, limit, units, end, nullptr, flush, &status);
  return status;
}

int32_t codePointUnits(const UChar* units, int32_t at, int32_t n) {
  return static_cast<int32_t>(zutext::wideCharSize(units + at, static_cast<uint32_t>(n - at)));
}

}  // namespace

void zuPrepareSink(ZuByteSink* sink, UConverter* target, char* out, int32_t room, bool counting) {
  *sink = ZuByteSink{};
  sink->out = out;
  sink->room = room;
  sink->counting = counting;
  // Room for the rest of a character cut at the bulk window's end.
  sink->reserve = 2 * ucnv_getMaxCharSize(target);
}

int32_t zuEmitUnits(UConverter* target, const UChar* units, int32_t n, bool last,
                    ZuByteSink* sink, int32_t* taken) {
  *taken = 0;
  const UChar* at = units;
  const UChar* end = units + n;
  if (sink->stopped) return countRest(target, at, end, last, sink);
  bool flushed = false;
  if (sink->room - sink->used > sink->reserve) {
    // Bulk: everything but the reserve in one call.
    char* t = sink->out + sink->used;
    UErrorCode status = fromUnicode(target, &t, sink->out + sink->room - sink->reserve, &at, end, last);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // Whatever of a character did not fit goes into the reserve.
      status = fromUnicode(target, &t, sink->out + sink->room, &at, at, false);
    } else if (U_SUCCESS(status)) {
      flushed = true;
    }
    sink->used = static_cast<int32_t>(t - sink->out);
    *taken = static_cast<int32_t>(at - units);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      sink->stopped = true;
      return sink->counting ? countRest(target, at, end, last, sink) : 0;
    }
    if (U_FAILURE(status)) return mapICUreturn(status);
    if (flushed) return 0;
  }
  // Near the end of the area: one character per call, so a character that
  // does not fit is dropped whole.
  int32_t i = *taken;
  while (i < n || (last && !flushed)) {
    int32_t k = i < n ? codePointUnits(units, i, n) : 0;
    bool flush = last && i + k == n;
    const UChar* piece = units + i;
    char* start = sink->out + sink->used;
    char* t = start;
    UErrorCode status = fromUnicode(target, &t, sink->out + sink->room, &piece, units + i + k, flush);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      sink->stopped = true;
      *taken = i;
      if (!sink->counting) return 0;
      sink->extra += t - start;
      int32_t code = countRest(target, piece, units + i + k, false, sink);
      if (code != 0) return code;
      return countRest(target, units + i + k, end, last, sink);
    }
    if (U_FAILURE(status)) return mapICUreturn(status);
    sink->used = static_cast<int32_t>(t - sink->out);
    i += k;
    *taken = i;
    if (flush) flushed = true;
  }
  return 0;
}

int32_t zuPivotBytes(UConverter* source, UConverter* target, const char* in, int32_t length,
                     ZuByteSink* sink, int32_t* consumed, int32_t* peak) {
  UChar pivot[ZU_PIVOT_UNITS + 1];
  int32_t offsets[ZU_PIVOT_UNITS + 1];
  const char* src = in;
  const char* end = in + length;
  // Output that surely holds a full pivot: then no cut can fall inside it.
  int32_t safeRoom = UCNV_GET_MAX_BYTES_FOR_STRING(ZU_PIVOT_UNITS, ucnv_getMaxCharSize(target));
  *consumed = 0;
  for (;;) {
    const char* chunk = src;
    UChar* p = pivot;
    bool track = !sink->counting && sink->room - sink->used < safeRoom;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(source, &p, pivot + ZU_PIVOT_UNITS, &src, end, track ? offsets : nullptr,
                   true, &status);
    bool more = status == U_BUFFER_OVERFLOW_ERROR;
    if (more) {
      status = U_ZERO_ERROR;
      // A pair cut at the pivot's end: fetch its trail into the spare unit.
      if (U16_IS_LEAD(p[-1])) {
        UChar* spare = p;
        ucnv_toUnicode(source, &p, pivot + ZU_PIVOT_UNITS + 1, &src, src, nullptr, false, &status);
        if (track && p > spare) offsets[spare - pivot] = offsets[spare - pivot - 1];
        if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
      }
    }
    if (U_FAILURE(status)) return mapICUreturn(status);
    int32_t n = static_cast<int32_t>(p - pivot);
    if (n > *peak) *peak = n;
    bool last = !more && src == end;
    int32_t taken = 0;
    int32_t code = zuEmitUnits(target, pivot, n, last, sink, &taken);
    if (code != 0) return code;
    if (sink->stopped && !sink->counting) {
      bool inside = track && taken < n && offsets[taken] >= 0;
      int32_t within = inside ? offsets[taken] : static_cast<int32_t>(src - chunk);
      *consumed = static_cast<int32_t>(chunk - in) + within;
      return 0;
    }
    *consumed = static_cast<int32_t>(src - in);
    if (last) return 0;
  }
}

int32_t zuBytesToUnits(UConverter* converter, UChar* out, int32_t room, const char* in,
                       int32_t length, int32_t* written, int32_t* consumed, bool* cut) {
  const char* src = in;
  const char* end = in + length;
  UChar* t = out;
  UErrorCode status = U_ZERO_ERROR;
  *cut = false;
  bool complete = false;
  if (room >= 2) {
    // All but the last unit, so that a pair cut there can still be finished.
    ucnv_toUnicode(converter, &t, out + room - 1, &src, end, nullptr, true, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      status = U_ZERO_ERROR;
      ucnv_toUnicode(converter, &t, out + room, &src, src, nullptr, false, &status);
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        *cut = true;  // a character of more units than the spare one
        status = U_ZERO_ERROR;
      }
    } else {
      complete = U_SUCCESS(status);
    }
  }
  if (U_SUCCESS(status) && !complete && !*cut) {
    if (t < out + room) {
      // One more character into the last unit; a pair that does not fit
      // is taken back whole.
      const char* before = src;
      UChar* unit = t;
      ucnv_toUnicode(converter, &t, out + room, &src, end, nullptr, true, &status);
      if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        *cut = true;
        if (t > unit && U16_IS_LEAD(t[-1])) {
          t = unit;
          src = before;
        }
      }
    } else {
      *cut = src < end;
    }
  }
  *written = static_cast<int32_t>(t - out);
  *consumed = static_cast<int32_t>(src - in);
  return U_FAILURE(status) ? mapICUreturn(status) : 0;
}

// Sixteen bytes at a time where SSE2 is there (every x86-64), then eight,
// then single bytes, stopping at the first byte with its high bit set.
int32_t zuCopyAscii(char* out, const char* in, int32_t limit) {
  int32_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= limit; i += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    if (_mm_movemask_epi8(block) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), block);
  }
#endif
  for (; i + 8 <= limit; i += 8) {
    uint64_t word;
    memcpy(&word, in + i, 8);
    if ((word & 0x8080808080808080ULL) != 0) break;
    memcpy(out + i, &word, 8);
  }
  for (; i < limit && static_cast<unsigned char>(in[i]) < 0x80; ++i) out[i] = in[i];
  return i;
}

int32_t zuWidenAscii(UChar* out, const char* in, int32_t limit) {
  int32_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= limit; i += 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    if (_mm_movemask_epi8(block) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(block, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(block, zero));
  }
#endif
  for (; i < limit && static_cast<unsigned char>(in[i]) < 0x80; ++i) {
    out[i] = static_cast<unsigned char>(in[i]);
  }
  return i;
}

bool zuResolveLength(const char* in, int32_t* length) {
  if (*length == -1) *length = static_cast<int32_t>(strlen(in));
  return *length >= 0;
}

bool zuResolveLength(const UChar* in, int32_t* length) {
  if (*length == -1) *length = u_strlen(in);
  return *length >= 0;
}
