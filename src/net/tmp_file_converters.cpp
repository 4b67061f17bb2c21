/*
 * Converts text between two character sets numbered by IANA id, decoding through ICU into a UTF-16
 * pivot buffer and encoding from it. In read mode, convert(buffer, …) pulls source bytes through
 * the subclass's sourceWindow, fillPivot decodes them, and outputOneCharacter encodes one code
 * point at a time into pending_, so output can stop at a character boundary and resume on the next
 * call. In write mode, convert(data, …) decodes caller bytes and encodes them straight into
 * memory_ or, through a staging buffer, into the subclass's store. The converters and pivot are
 * opened lazily by openConverters on the first convert. reset rewinds all shared position, pivot
 * and pending state for a new total.
 */
#include "zu/net/tmp_file_converters.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "conv/conv_internal.h"
#include "zu/conv/code_pages.h"
#include "zu/conv/conversions.h"
#include "zu/conv/substitution.h"
#include "zu/core/error.h"
#include "zu/mds/ram.h"
#include "zu/net/blk_tmp_file.h"
#include "zu/stream/mem_file.h"
#include "zu/stream/tmp_file.h"

namespace {

// Capacity of the pivot in UTF-16 units; both fillPivot and write-mode convert pass pivot_ +
// kPivotUnits as ICU's target limit.
constexpr uint32_t kPivotUnits = 2050;
// Size of the write-mode staging buffer; each ucnv_fromUnicode round fills at most this much
// before store is called.
constexpr uint32_t kStagingBytes = 2048;
// Estimate reported by convertWithEstimate when output was cut short but the remaining length
// cannot be computed from fixed character sizes.
constexpr int32_t kUnknownLength = -4;

// Opens the ICU converter for a character set number; 2739 naming the
// number when ICU has no converter for it.
UConverter* openConverter(int32_t characterSet) {
  // A null name means no converter is known for the number: the error is recorded and nullptr
  // tells openConverters to give up.
  const char* name = ucnvIANAidToICUname(characterSet);
  if (name == nullptr) {
    zuAddConverterDataError(characterSet);
    return nullptr;
  }
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name, &status);
  if (U_FAILURE(status) || converter == nullptr) {
    // ICU may hand back no converter without a failing status; a file-access status is substituted
    // so the failure is never recorded as success.
    zuRecordOpenFailure(status == U_ZERO_ERROR ? U_FILE_ACCESS_ERROR : status, characterSet);
    if (converter != nullptr) ucnv_close(converter);
    return nullptr;
  }
  return converter;
}

// Routes an overflow status through the same check as real ICU calls, so a truncation is reported
// like any other ICU result.
void truncatedWarning() { checkICUreturn(U_BUFFER_OVERFLOW_ERROR); }

}  // namespace

ZuTmpConverterBase::ZuTmpConverterBase(int32_t sourceSet, int32_t targetSet, uint32_t total,
                                       bool writeMode)
    : sourceSet_(sourceSet), targetSet_(targetSet), total_(total), writeMode_(writeMode) {}

// Each converter is closed only if it was opened, since openConverters can stop halfway through.
ZuTmpConverterBase::~ZuTmpConverterBase() {
  if (source_ != nullptr) ucnv_close(source_);
  if (target_ != nullptr) ucnv_close(target_);
  ramFreeC(pivot_);
  delete substitution_;
}

// Opens only what is still null, so a call after a partial failure retries just the missing pieces
// and repeated calls cost nothing. Min and max character sizes are cached for the terminator
// reserve and for convertWithEstimate. In read mode a substitution callback is installed on the
// target's fromUnicode side, with the previous callback saved in the info object.
int ZuTmpConverterBase::openConverters() {
  if (source_ == nullptr) {
    source_ = openConverter(sourceSet_);
    if (source_ == nullptr) return 1;
    sourceMin_ = ucnv_getMinCharSize(source_);
    sourceMax_ = ucnv_getMaxCharSize(source_);
  }
  if (target_ == nullptr) {
    target_ = openConverter(targetSet_);
    if (target_ == nullptr) return 1;
    targetMin_ = ucnv_getMinCharSize(target_);
    targetMax_ = ucnv_getMaxCharSize(target_);
    if (!writeMode_) {
      substitution_ = new (std::nothrow) ICUSubstitutionErrorInfo();
      if (substitution_ == nullptr) {
        ramAddMemoryError();
        return 1;
      }
      UErrorCode status = U_ZERO_ERROR;
      ucnv_setFromUCallBack(target_, handleCharacterSubstitution, substitution_,
                            &substitution_->previousCallback, &substitution_->previousContext,
                            &status);
      if (checkICUreturn(status) != 0) return 1;
    }
  }
  if (pivot_ == nullptr) {
    // Allocated once; start equal to end marks the pivot empty.
    pivot_ = static_cast<char16_t*>(ramAllocC(kPivotUnits * sizeof(char16_t)));
    if (pivot_ == nullptr) return 1;
    pivotStart_ = pivotEnd_ = pivot_;
  }
  return 0;
}

// Decodes source text after what waits in the pivot until the pivot holds
// at least one whole code point or the source is used up. The position
// advances by the bytes ICU consumed.
int ZuTmpConverterBase::fillPivot() {
  // A lead surrogate alone at the end waits for its trail at the front.
  if (pivotStart_ != pivot_) {
    // Moves the waiting units, at most a lone lead surrogate, to the front so the whole capacity
    // is free for decoding.
    size_t waiting = static_cast<size_t>(pivotEnd_ - pivotStart_);
    std::memmove(pivot_, pivotStart_, waiting * sizeof(char16_t));
    pivotStart_ = pivot_;
    pivotEnd_ = pivot_ + waiting;
  }
  // Runs while source bytes remain either unread in storage or unconsumed in the current window.
  while (position_ < total_ || sourceCurrent_ != sourceEnd_) {
    size_t waiting = static_cast<size_t>(pivotEnd_ - pivotStart_);
    // Enough is decoded when two or more units wait, or one that is not a lead surrogate; a pivot
    // holding only a lead surrogate keeps decoding until its trail arrives.
    if (waiting > 1 || (waiting == 1 && !U16_IS_LEAD(pivotStart_[0]))) return 0;
    if (sourceCurrent_ == sourceEnd_) {
      const unsigned char* window = nullptr;
      // Asks for all remaining bytes; sourceWindow may shrink the count to what lies contiguously
      // at the offset.
      uint32_t available = total_ - position_;
      if (sourceWindow(position_, &window, &available) != 0) return 1;
      // Clamped so a window never reaches past total_, whatever the storage reports.
      available = std::min(available, total_ - position_);
      // Storage shorter than the total: the text ends where it ends.
      if (window == nullptr || available == 0) {
        total_ = position_;
        break;
      }
      sourceCurrent_ = window;
      sourceEnd_ = window + available;
    }
    const char* from = reinterpret_cast<const char*>(sourceCurrent_);
    const char* before = from;
    uint32_t inWindow = static_cast<uint32_t>(sourceEnd_ - sourceCurrent_);
    UErrorCode status = U_ZERO_ERROR;
    // The flush flag is true only when this window reaches total_, so ICU holds a partial
    // multibyte sequence across windows instead of flagging it as truncated.
    ucnv_toUnicode(source_, &pivotEnd_, pivot_ + kPivotUnits, &from,
                   reinterpret_cast<const char*>(sourceEnd_), nullptr,
                   position_ + inWindow >= total_, &status);
    uint32_t consumed = static_cast<uint32_t>(from - before);
    position_ += consumed;
    sourceCurrent_ += consumed;
    // Overflow only means the pivot is full; what was decoded is enough for now.
    if (status == U_BUFFER_OVERFLOW_ERROR) return 0;
    if (checkICUreturn(status) != 0) return 1;
  }
  return 0;
}

// Converts the next code point of the pivot (or, with the pivot empty and
// the source done, the target's closing bytes) into pending_, then hands
// out what fits. With whole set a character that does not fit stays.
int ZuTmpConverterBase::outputOneCharacter(unsigned char* out, uint32_t room, uint32_t* used,
                                           bool whole, bool* full) {
  *used = 0;
  *full = false;
  // A new character is converted only after every byte of the previous one has been handed out.
  if (pendingBytes() == 0) {
    pendingStart_ = pendingLength_ = 0;
    const char16_t* from = pivotStart_;
    const char16_t* limit = pivotStart_;
    bool flush = false;
    if (pivotStart_ != pivotEnd_) {
      // The limit covers exactly one code point: two units for a lead surrogate with a unit after
      // it, else one.
      limit = from + ((U16_IS_LEAD(from[0]) && pivotEnd_ - from > 1) ? 2 : 1);
      // Flushes only when this code point is the last in the pivot and the source is used up, so a
      // stateful target emits its closing bytes together with the last character.
      flush = limit == pivotEnd_ && position_ >= total_ && sourceCurrent_ == sourceEnd_;
    } else {
      // With nothing left to convert, an empty flush call collects the target's closing bytes;
      // flushed_ makes convert stop asking after this once.
      flush = true;
      flushed_ = true;
    }
    char* to = reinterpret_cast<char*>(pending_);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(target_, &to, reinterpret_cast<char*>(pending_) + sizeof pending_, &from, limit,
                     nullptr, flush, &status);
    if (checkICUreturn(status) != 0) return 1;
    pivotStart_ = const_cast<char16_t*>(from);
    pendingLength_ = static_cast<uint32_t>(to - reinterpret_cast<char*>(pending_));
  }
  uint32_t waiting = pendingBytes();
  uint32_t part = std::min(waiting, room);
  // In whole mode a character goes out entirely or not at all: 3 pending bytes with room 2 copy
  // nothing and report full.
  if (whole && part < waiting) part = 0;
  if (part != 0) std::memcpy(out, pending_ + pendingStart_, part);
  pendingStart_ += part;
  *used = part;
  *full = pendingBytes() != 0;
  return 0;
}

int ZuTmpConverterBase::convert(unsigned char* buffer, uint32_t size, int terminate,
                                int32_t* produced, int* more) {
  *produced = 0;
  *more = 0;
  if (writeMode_) return 1;
  if (openConverters() != 0) return 1;
  // Terminating reserves targetMin_ bytes for the zero terminator: with a two-byte minimum and
  // size 10, room is 8 and the terminator takes bytes 8 and 9.
  uint32_t reserve = terminate != 0 ? static_cast<uint32_t>(targetMin_) : 0;
  if (size < reserve) {
    truncatedWarning();
    *more = 1;
    return 0;
  }
  uint32_t room = size - reserve;
  uint32_t filled = 0;
  bool full = false;
  for (;;) {
    // The source is read again only when nothing is pending and the pivot is empty.
    if (pendingBytes() == 0 && pivotStart_ == pivotEnd_ && fillPivot() != 0) return 1;
    bool sourceDone = position_ >= total_ && sourceCurrent_ == sourceEnd_;
    // Ends once both buffers are empty and, if the source is done, the closing flush has already
    // run.
    if (pendingBytes() == 0 && pivotStart_ == pivotEnd_ && (!sourceDone || flushed_)) break;
    uint32_t used = 0;
    // Terminating also selects whole-character mode, so a terminated buffer never ends inside a
    // character.
    if (outputOneCharacter(buffer + filled, room - filled, &used, terminate != 0, &full) != 0) {
      return 1;
    }
    filled += used;
    if (full) break;
  }
  if (terminate != 0) {
    // filled never exceeds room, so the terminator bytes land inside the reserve.
    buffer[filled] = 0;
    if (targetMin_ > 1) buffer[filled + 1] = 0;
    if (full) truncatedWarning();
  }
  *produced = static_cast<int32_t>(filled);
  *more = full ? 1 : 0;
  return 0;
}

// *written is set first, so an early failure still reports the bytes made so far. Input is decoded
// in pivot-sized rounds; a decode overflow means more input remains and another round follows.
int ZuTmpConverterBase::convert(const unsigned char* data, uint32_t count, int32_t* written) {
  *written = static_cast<int32_t>(position_);
  if (!writeMode_) return 1;
  if (openConverters() != 0) return 1;
  unsigned char staging[kStagingBytes];
  const char* from = reinterpret_cast<const char*>(data);
  const char* fromEnd = from + count;
  for (;;) {
    // Each round starts with an empty pivot; with flush false, only ICU's own state carries
    // partial sequences between rounds and calls.
    pivotStart_ = pivotEnd_ = pivot_;
    UErrorCode decoded = U_ZERO_ERROR;
    ucnv_toUnicode(source_, &pivotEnd_, pivot_ + kPivotUnits, &from, fromEnd, nullptr, false,
                   &decoded);
    if (decoded != U_BUFFER_OVERFLOW_ERROR && checkICUreturn(decoded) != 0) return 1;
    const char16_t* units = pivotStart_;
    for (;;) {
      char* to = reinterpret_cast<char*>(staging);
      char* toEnd = to + sizeof staging;
      // A memory target is written in place from position_ up to total_, its capacity.
      if (memory_ != nullptr) {
        to = reinterpret_cast<char*>(const_cast<unsigned char*>(memory_)) + position_;
        toEnd = reinterpret_cast<char*>(const_cast<unsigned char*>(memory_)) + total_;
      }
      char* start = to;
      UErrorCode status = U_ZERO_ERROR;
      ucnv_fromUnicode(target_, &to, toEnd, &units, pivotEnd_, nullptr, false, &status);
      uint32_t made = static_cast<uint32_t>(to - start);
      if (memory_ != nullptr) {
        position_ += made;
        // A full memory target fails the whole call and reports zero bytes written.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
          truncatedWarning();
          *written = 0;
          return 1;
        }
      } else if (made != 0) {
        // The staged bytes are stored at the current position before it advances past them.
        if (store(staging, made) != 0) return 1;
        position_ += made;
      }
      // A full staging buffer has been stored; encoding continues with the rest of the same pivot.
      if (status == U_BUFFER_OVERFLOW_ERROR) continue;
      if (checkICUreturn(status) != 0) return 1;
      break;
    }
    // A decode overflow means the pivot filled before the input ended; the next round decodes the
    // rest.
    if (decoded != U_BUFFER_OVERFLOW_ERROR) break;
  }
  pivotStart_ = pivotEnd_ = pivot_;
  *written = static_cast<int32_t>(position_);
  return 0;
}

// Rewinds reading and both ICU converters for a new total while keeping the opened converters and
// the pivot buffer; a write target that is not memory is emptied.
int ZuTmpConverterBase::reset(uint32_t newTotal) {
  total_ = newTotal;
  position_ = 0;
  sourceCurrent_ = sourceEnd_ = nullptr;
  flushed_ = false;
  pivotStart_ = pivotEnd_ = pivot_;
  pendingStart_ = pendingLength_ = 0;
  if (source_ != nullptr) ucnv_reset(source_);
  if (target_ != nullptr) ucnv_reset(target_);
  // The substitution count starts again for the new text.
  if (substitution_ != nullptr) substitution_->substituted = 0;
  if (writeMode_ && memory_ == nullptr) clearTarget();
  return 0;
}

// Reads length bytes from a block temp file.
ZuBlkTmpFileConverter::ZuBlkTmpFileConverter(BlkTmpFile* source, uint32_t length,
                                             int32_t sourceSet, int32_t targetSet)
    : ZuTmpConverterBase(sourceSet, targetSet, length, false), file_(source) {}

// Reads length bytes from caller memory; file_ stays null so sourceWindow uses memory_.
ZuBlkTmpFileConverter::ZuBlkTmpFileConverter(const unsigned char* source, uint32_t length,
                                             int32_t sourceSet, int32_t targetSet)
    : ZuTmpConverterBase(sourceSet, targetSet, length, false), file_(nullptr) {
  memory_ = source;
}

// Writes into a block temp file; total_ starts at zero and is not a capacity.
ZuBlkTmpFileConverter::ZuBlkTmpFileConverter(int32_t sourceSet, int32_t targetSet,
                                             BlkTmpFile* target)
    : ZuTmpConverterBase(sourceSet, targetSet, 0, true), file_(target) {}

// An estimate is only computed when the output was cut short.
int ZuBlkTmpFileConverter::convertWithEstimate(unsigned char* buffer, uint32_t size, int terminate,
                                               int32_t* produced, int32_t* estimate) {
  int more = 0;
  *estimate = 0;
  if (convert(buffer, size, terminate, produced, &more) != 0) return 1;
  if (more == 0) return 0;
  *estimate = kUnknownLength;
  // Only fixed-width sets allow a count: remaining source bytes divided by sourceMin_ times
  // targetMax_, plus each waiting pivot unit at targetMax_ bytes, plus pending bytes. With 100
  // bytes left, a one-byte source and a two-byte target, an empty pivot and nothing pending, that
  // is 200.
  if (sourceMin_ == sourceMax_ && targetMin_ == targetMax_ && sourceMin_ > 0) {
    int64_t left = static_cast<int64_t>(total_ - position_) * targetMax_ / sourceMin_ +
                   static_cast<int64_t>(pivotEnd_ - pivotStart_) * targetMax_ + pendingBytes();
    // A result outside int32 range leaves the unknown-length value.
    if (left >= 0 && left <= INT32_MAX) *estimate = static_cast<int32_t>(left);
  }
  return 0;
}

// With no file the window is memory_ at the offset and available stays as asked; a file lends a
// pointer to the bytes it holds contiguously at the offset, and available shrinks to that count.
int ZuBlkTmpFileConverter::sourceWindow(uint32_t offset, const unsigned char** pointer,
                                        uint32_t* available) {
  if (file_ == nullptr) {
    *pointer = memory_ != nullptr ? memory_ + offset : nullptr;
    return 0;
  }
  void* lent = nullptr;
  uint32_t count = 0;
  if (file_->tmpPointer(offset, &lent, &count, 0) != 0) return 1;
  *pointer = static_cast<const unsigned char*>(lent);
  *available = std::min(*available, count);
  return 0;
}

// Writes at position_, which convert advances only after this returns.
int ZuBlkTmpFileConverter::store(const unsigned char* data, uint32_t count) {
  return file_->write(position_, data, count);
}

// Empties the target file when reset prepares a new write.
void ZuBlkTmpFileConverter::clearTarget() { file_->clear(); }

// Reads length bytes from a temp file.
ZuTmpFileConverter::ZuTmpFileConverter(ZuTmpFile* source, uint32_t length, int32_t sourceSet,
                                       int32_t targetSet)
    : ZuTmpConverterBase(sourceSet, targetSet, length, false), file_(source) {}

// Reads length bytes from caller memory.
ZuTmpFileConverter::ZuTmpFileConverter(const unsigned char* source, uint32_t length,
                                       int32_t sourceSet, int32_t targetSet)
    : ZuTmpConverterBase(sourceSet, targetSet, length, false) {
  memory_ = source;
}

// Reads a memory file, taking its total as the length.
ZuTmpFileConverter::ZuTmpFileConverter(const MemFile* source, int32_t sourceSet, int32_t targetSet)
    : ZuTmpConverterBase(sourceSet, targetSet, source->getTotal(), false), memFile_(source) {}

// Writes into a temp file.
ZuTmpFileConverter::ZuTmpFileConverter(int32_t sourceSet, int32_t targetSet, ZuTmpFile* target)
    : ZuTmpConverterBase(sourceSet, targetSet, 0, true), file_(target) {}

// Writes into caller memory; capacity becomes total_, the limit write-mode convert stops at.
ZuTmpFileConverter::ZuTmpFileConverter(int32_t sourceSet, int32_t targetSet,
                                       const unsigned char* target, uint32_t capacity)
    : ZuTmpConverterBase(sourceSet, targetSet, capacity, true) {
  memory_ = target;
}

// Picks the source in order: temp file, memory file, then raw memory.
int ZuTmpFileConverter::sourceWindow(uint32_t offset, const unsigned char** pointer,
                                     uint32_t* available) {
  void* lent = nullptr;
  if (file_ != nullptr) {
    uint16_t count = 0;
    // This temp file reports its count as 16 bits, so one window is at most 65535 bytes.
    if (file_->tmpPointer(offset, &lent, &count, 0) != 0) return 1;
    *available = std::min<uint32_t>(*available, count);
  } else if (memFile_ != nullptr) {
    uint32_t count = 0;
    if (memFile_->tmpPointer(offset, &lent, &count, 0) != 0) return 1;
    *available = std::min(*available, count);
  } else {
    *pointer = memory_ != nullptr ? memory_ + offset : nullptr;
    return 0;
  }
  *pointer = static_cast<const unsigned char*>(lent);
  return 0;
}

int ZuTmpFileConverter::store(const unsigned char* data, uint32_t count) {
  return file_->tmpWrite(position_, data, count);
}

void ZuTmpFileConverter::clearTarget() {
  // With no file, as for a memory target, there is nothing to empty.
  if (file_ != nullptr) file_->tmpTruncate(0);
}
