// Lead-byte maps: generated once per set by feeding the converter each byte
// value alone, then cached.
#include "zu/conv/lead_bytes.h"

#include <unicode/utf8.h>

#include "zu/conv/converter_caches.h"
#include "zu/conv/converter_pool.h"
#include "conv/conv_internal.h"
#include "conv/thread_converters.h"
#include "zu/mds/ram.h"

namespace {

constexpr int32_t kScratchUnits = 256;

// Puts back the callback a converter had when the scope began.
class StopOnInvalidInput {
 public:
  explicit StopOnInvalidInput(UConverter* converter) : converter_(converter) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, &previous_, &context_,
                        &status);
  }
  ~StopOnInvalidInput() {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter_, previous_, context_, nullptr, nullptr, &status);
  }
  StopOnInvalidInput(const StopOnInvalidInput&) = delete;
  StopOnInvalidInput& operator=(const StopOnInvalidInput&) = delete;

 private:
  UConverter* converter_;
  UConverterToUCallback previous_ = nullptr;
  const void* context_ = nullptr;
};

int generateInto(ZuPCU8Cache* maps, UConverter* converter, int32_t characterSet,
                 unsigned char** map) {
  unsigned char* fresh = nullptr;
  if (generateLeadByteMap(converter, &fresh) != 0) return 1;
  if (maps->addAssoc(characterSet, fresh) != 0) {
    ramFreeC(fresh);
    return 1;
  }
  *map = fresh;
  return 0;
}

// The set's map from the cache, generating it with a converter from the
// pool given, or from the thread's pool.
int mapFor(ZuPCU8Cache* maps, ZuICUHandleCache* converters, int32_t characterSet,
           unsigned char** map) {
  if (maps == nullptr || map == nullptr) return 1;
  *map = maps->getHandleForKey(characterSet);
  if (*map != nullptr) return 0;
  if (converters == nullptr) {
    ZuThreadConverter converter(characterSet);
    if (converter.get() == nullptr) return 1;
    return generateInto(maps, converter.get(), characterSet, map);
  }
  ICUSubstitutionErrorInfo* record = nullptr;
  UConverter* converter = converters->getHandleForKey(characterSet, &record);
  if (converter == nullptr) return 1;
  int result = generateInto(maps, converter, characterSet, map);
  converters->addAssoc(characterSet, converter, record);
  return result;
}

// Steps through the text by the map: *complete gets the bytes of the whole
// characters, *chars every character begun.
void walk(const unsigned char* map, const char* text, int32_t length, int32_t* complete,
          int32_t* chars) {
  int32_t i = 0;
  int32_t count = 0;
  int32_t whole = 0;
  while (i < length) {
    int32_t size = map[static_cast<unsigned char>(text[i])] + 1;
    ++count;
    i += size;
    if (i <= length) whole = i;
  }
  if (complete != nullptr) *complete = whole;
  if (chars != nullptr) *chars = count;
}

int counts(ZuPCU8Cache* maps, int32_t characterSet, const char* text, int32_t length,
           int32_t* bytes, int32_t* chars) {
  if (text == nullptr || length < 0) return 1;
  unsigned char* map = nullptr;
  if (mapFor(maps, nullptr, characterSet, &map) != 0) return 1;
  walk(map, text, length, bytes, chars);
  return 0;
}

// The bytes a UTF-8 lead byte announces; 0 for any other byte.
int32_t sequenceLength(uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 0;
}

}  // namespace

int generateLeadByteMap(UConverter* converter, unsigned char** map) {
  if (converter == nullptr || map == nullptr) return 1;
  auto* fresh = static_cast<unsigned char*>(ramAllocC(ZU_LEAD_BYTE_MAP_SIZE));
  if (fresh == nullptr) return 1;
  ucnv_reset(converter);
  {
    // A lone byte is a lead byte when the converter wants more of it; bytes
    // that are merely invalid alone are not.
    StopOnInvalidInput stop(converter);
    for (int value = 0; value < ZU_LEAD_BYTE_MAP_SIZE; ++value) {
      char byte = static_cast<char>(value);
      const char* source = &byte;
      UChar units[8];
      UChar* target = units;
      UErrorCode status = U_ZERO_ERROR;
      ucnv_toUnicode(converter, &target, units + 8, &source, source + 1, nullptr, true, &status);
      fresh[value] = status == U_TRUNCATED_CHAR_FOUND ? 1 : 0;
      if (U_FAILURE(status)) ucnv_reset(converter);
    }
  }
  ucnv_reset(converter);
  *map = fresh;
  return 0;
}

int getPossibleLeadByteMap(ZuPCU8Cache* maps, ZuICUHandleCache* converters, int32_t characterSet,
                           unsigned char** map) {
  return mapFor(maps, converters, characterSet, map);
}

int isPossibleLeadByte(ZuPCU8Cache* maps, int32_t characterSet, unsigned char byte, int* flag) {
  unsigned char* map = nullptr;
  if (mapFor(maps, nullptr, characterSet, &map) != 0) return 1;
  if (flag != nullptr) *flag = map[byte];
  return 0;
}

int getCountOfChars(ZuPCU8Cache* maps, int32_t characterSet, const char* text, int32_t length,
                    int32_t* chars) {
  return counts(maps, characterSet, text, length, nullptr, chars);
}

int getCountOfBytes(ZuPCU8Cache* maps, int32_t characterSet, const char* text, int32_t length,
                    int32_t* bytes) {
  return counts(maps, characterSet, text, length, bytes, nullptr);
}

int getCounts(ZuPCU8Cache* maps, int32_t characterSet, const char* text, int32_t length,
              int32_t* bytes, int32_t* chars) {
  return counts(maps, characterSet, text, length, bytes, chars);
}

int getCountOfBytes(UConverter* converter, const char* text, int32_t length, int32_t* bytes) {
  if (converter == nullptr || text == nullptr || length < 0 || bytes == nullptr) return 1;
  *bytes = length;
  if (ucnv_getMaxCharSize(converter) <= 1) return 0;
  // Run the text through without flushing: what the converter still holds
  // at the end is the incomplete last character.
  ucnv_reset(converter);
  const char* source = text;
  const char* end = text + length;
  UErrorCode status = U_ZERO_ERROR;
  do {
    UChar scratch[kScratchUnits];
    UChar* target = scratch;
    status = U_ZERO_ERROR;
    ucnv_toUnicode(converter, &target, scratch + kScratchUnits, &source, end, nullptr, false,
                   &status);
  } while (status == U_BUFFER_OVERFLOW_ERROR);
  int32_t pending = U_SUCCESS(status) ? ucnv_toUCountPending(converter, &status) : 0;
  ucnv_reset(converter);
  if (U_SUCCESS(status) && pending > 0 && pending <= length) *bytes = length - pending;
  return 0;
}

uint32_t zuUtf8IncompleteTail(const unsigned char* bytes, uint32_t length) {
  // Back over trail bytes to the lead byte; a lead byte that announces more
  // bytes than follow it starts the incomplete character.
  for (uint32_t back = 0; back < 4 && back < length; ++back) {
    uint8_t byte = bytes[length - 1 - back];
    if (U8_IS_TRAIL(byte)) continue;
    int32_t size = sequenceLength(byte);
    return size > static_cast<int32_t>(back + 1) ? back + 1 : 0;
  }
  return 0;
}

int32_t getCountOfUTF8Bytes(const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  if (bytes[length - 1] < 0x80) return length;
  // A last high byte is complete only as the last trail byte of a character
  // whose lead byte, at most three bytes back, announces exactly that many.
  if (!U8_IS_TRAIL(bytes[length - 1])) return 0;
  for (int32_t back = 1; back <= 3 && back < length; ++back) {
    uint8_t before = bytes[length - 1 - back];
    if (U8_IS_TRAIL(before)) continue;
    return sequenceLength(before) == back + 1 ? length : 0;
  }
  return 0;
}
