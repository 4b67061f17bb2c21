/*
 * Rewrites a string in place while scanning it. The unread rest is this object's own view,
 * starting at readPos, and output is written at writePos below it, so the gap between the two is
 * free room. keep moves units from the rest to the output, skip drops them, and concat and the
 * quoted writers insert new text, calling widen when the gap is too small. The destructor closes
 * the gap, sets the target's length, trims an owned buffer and terminates it, so the result is
 * final only once the object is gone.
 */
#include "zu/core/replace_string.h"

#include <cstdlib>
#include <cstring>

#include "zu/core/char_stepping.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "core/text_storage.h"
#include "core/text_units.h"
#include "zu/mds/ram.h"

template <class View, class Target>
ZuReplaceStringOf<View, Target>::ZuReplaceStringOf(Target& t) : target(&t) {
  // The rest to read starts as the whole target text.
  this->data = t.data;
  this->length = t.length;
}

template <class View, class Target>
ZuReplaceStringOf<View, Target>::~ZuReplaceStringOf() {
  if (target == nullptr) return;
  Target& t = *target;
  // The final length is the output plus the unread rest, which the move below places right behind
  // the output.
  uint32_t total = writePos + this->length;
  if (writePos != readPos && this->length != 0) {
    std::memmove(t.data + writePos, t.data + readPos, size_t{this->length} * sizeof(Unit));
  }
  t.length = total;
  if (t.data == nullptr) return;
  // Only a buffer the string owns is trimmed, and only when it holds more than the text and its
  // terminator; a failed trim records out-of-memory and keeps the larger buffer.
  if (t.ownsBuffer && t.capacity > total + 1) {
    void* smaller = zuResizeText(t.data, size_t{t.capacity} * sizeof(Unit), (size_t{total} + 1) * sizeof(Unit),
                                 t.wipes != 0);
    if (smaller == nullptr) {
      ramAddMemoryError();
    } else {
      t.data = static_cast<Unit*>(smaller);
      t.capacity = total + 1;
    }
  }
  // The room for a terminator is always there; using it keeps the text a
  // valid C string.
  if (t.capacity > total) t.data[total] = 0;
}

template <class View, class Target>
void ZuReplaceStringOf<View, Target>::put(const Unit* source, uint32_t count) {
  std::memmove(target->data + writePos, source, size_t{count} * sizeof(Unit));
  writePos += count;
}

template <class View, class Target>
int ZuReplaceStringOf<View, Target>::widen(uint32_t count) {
  // The gap already holds count units; otherwise the rest moves up by count plus kSlack, so the
  // small writes that follow need no further move.
  if (readPos - writePos >= count) return 0;
  Target& t = *target;
  uint64_t shift = uint64_t{count} + kSlack;
  uint64_t need = uint64_t{readPos} + this->length + shift + 1;
  if (need > UINT32_MAX / sizeof(Unit)) {
    ramAddMemoryError();
    return 1;
  }
  // Up to the end of the rest the buffer holds live units (output, gap and rest), and the length
  // is set to cover them all before the resize.
  t.length = readPos + this->length;
  if (t.capacity < need && t.resize(static_cast<uint32_t>(need)) != 0) return 1;
  if (this->length != 0) {
    std::memmove(t.data + readPos + shift, t.data + readPos, size_t{this->length} * sizeof(Unit));
  }
  readPos += static_cast<uint32_t>(shift);
  // The buffer may have moved in the resize, so the view is rebuilt from the new data pointer.
  this->data = t.data + readPos;
  return 0;
}

template <class View, class Target>
int ZuReplaceStringOf<View, Target>::concat(const Unit* source, uint32_t count) {
  if (count == 0 || source == nullptr) return 0;
  if (readPos - writePos >= count) {
    put(source, count);
    return 0;
  }
  // Widening moves the unread rest and may move the whole buffer; a source
  // inside the target (a token just read, in the rest or the gap) is held
  // in a copy of its own so it can never dangle or be overwritten.
  Target& t = *target;
  // A pointer anywhere in the allocated buffer, measured by capacity rather than length, counts as
  // inside.
  bool inside = t.data != nullptr && source >= t.data && source < t.data + t.capacity;
  Unit* held = nullptr;
  if (inside) {
    held = static_cast<Unit*>(ramAllocC(size_t{count} * sizeof(Unit)));
    if (held == nullptr) return 1;
    std::memcpy(held, source, size_t{count} * sizeof(Unit));
    source = held;
  }
  int result = widen(count);
  if (result == 0) put(source, count);
  zuReleaseText(held, size_t{count} * sizeof(Unit), t.wipes != 0);
  return result;
}

template <class View, class Target>
void ZuReplaceStringOf<View, Target>::skip(uint32_t count) {
  // A count past the end of the rest is cut to the rest.
  if (count > this->length) count = this->length;
  readPos += count;
  this->length -= count;
  this->data = target->data + readPos;
}

template <class View, class Target>
int ZuReplaceStringOf<View, Target>::keep(uint32_t count) {
  if (count > this->length) count = this->length;
  // Output never overtakes the read position, so the units move down
  // within the buffer before they are taken off the rest.
  if (writePos == readPos) {
    // While nothing has been inserted or dropped, output and rest coincide and kept units need no
    // copy.
    writePos += count;
  } else {
    put(this->data, count);
  }
  skip(count);
  return 0;
}

template <class View, class Target>
template <class Step>
int ZuReplaceStringOf<View, Target>::quoted(const Unit* source, uint32_t count, Unit quote, Step step) {
  // Measure first: the literal is written in one piece after one widening.
  uint64_t needed = 2;
  // Each character counts its units, plus one when its first unit is the quote, which is doubled;
  // for it's with quote ' the literal 'it''s' needs 2 + 4 + 1 = 7 units.
  for (uint32_t at = 0; at < count;) {
    uint32_t size = step(source + at, count - at);
    if (size == 0) return 1;  // the stepper reported a cut character
    if (source[at] == quote) ++needed;
    needed += size;
    at += size;
  }
  if (needed > UINT32_MAX / 2) {
    ramAddMemoryError();
    return 1;
  }
  Target& t = *target;
  bool inside = t.data != nullptr && source >= t.data && source < t.data + t.capacity;
  Unit* held = nullptr;
  // A copy is needed only when widening will move the rest or the buffer.
  if (inside && readPos - writePos < needed) {
    held = static_cast<Unit*>(ramAllocC(size_t{count} * sizeof(Unit)));
    if (held == nullptr) return 1;
    std::memcpy(held, source, size_t{count} * sizeof(Unit));
    source = held;
  }
  int result = widen(static_cast<uint32_t>(needed));
  if (result == 0) {
    // The writing loop relies on the step sizes that the measuring loop has already checked.
    put(&quote, 1);
    for (uint32_t at = 0; at < count;) {
      uint32_t size = step(source + at, count - at);
      if (source[at] == quote) put(&quote, 1);
      put(source + at, size);
      at += size;
    }
    put(&quote, 1);
  }
  zuReleaseText(held, size_t{count} * sizeof(Unit), t.wipes != 0);
  return result;
}

int ZuReplaceString::addQuotedBytes(const unsigned char* source, uint32_t count, unsigned char quote) {
  zuCPType cp = codePage;
  return quoted(source, count, quote,
                [cp](const unsigned char* at, uint32_t left) { return zuCharSize(at, left, cp); });
}

int ZuReplaceStringW::addQuotedChars(const char16_t* source, uint32_t count, char16_t quote) {
  return quoted(source, count, quote, [](const char16_t* at, uint32_t left) -> uint32_t {
    // Only a high surrogate in the last unit is refused: it is reported as a conversion error with
    // SQL state 01004 and a size of zero, so quoted fails before writing anything.
    if (left >= 2 || !zutext::isHighSurrogate(at[0])) return zutext::wideCharSize(at, left);
    addError(ZU_ERR_CONVERT_FAILED).setSqlState(u"01004", ZU_STATE_ID_01004);
    return 0;
  });
}

// Instantiated for byte text and for UTF-16 text.
template class ZuReplaceStringOf<ZuSubString, ZuString>;
template class ZuReplaceStringOf<ZuSubStringW, ZuStringW>;
