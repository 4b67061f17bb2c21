// Converts whole buffers by character-set number or converter name through
// its own caches of converters and lead-byte maps.
#ifndef ZU_CONV_CHARACTER_CONVERTER_H
#define ZU_CONV_CHARACTER_CONVERTER_H

#include "zu/base/export.h"

#include <unicode/ucnv.h>

#include <cstdint>

#include "zu/conv/substitution.h"
#include "zu/base/object.h"

class ZuIntHandleCache;
class ZuPCU8Cache;
class ZuStrHandleCache;

// Owns its caches and every converter in them; the converters it hands out
// stay its own. Remembers the last number, name and map asked for, so that
// repeated calls skip even the cache search. One thread at a time.
class ZU_EXPORT CharacterConverter : public ZuObject {
 public:
  static constexpr int32_t kNoCharacterSet = -19088759;

  CharacterConverter();
  ~CharacterConverter() override;
  CharacterConverter(const CharacterConverter&) = delete;
  CharacterConverter& operator=(const CharacterConverter&) = delete;

  // Creates the caches with room for cacheSize converters; 0/1.
  int initialize(uint32_t cacheSize);
  // For the converters held and those opened later.
  void setEnableFallbackMapping(int32_t flag);
  // Bytes per character of the set's converter; 0 when none can be had.
  int32_t vqMaxCharSize(int32_t characterSet);
  int32_t vqMinCharSize(int32_t characterSet);
  // The converter for a number (0: ICU's default) or for an ICU name of
  // length bytes. 0, or 1 after recording why.
  int getHandle(int32_t characterSet, UConverter** converter);
  int getHandle(const char* name, uint32_t length, UConverter** converter);
  // The conversion routines with sets by number or by ICU name instead of
  // converters. Each returns its ZuConvertReturn code, 2 when one of its
  // converters substituted a character, after recording it (checkVQreturn);
  // 4 when a converter cannot be had (its failure is recorded).
  int32_t vqAnsiToUTF8(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                       int32_t* consumed, int32_t sourceSet, int32_t targetSet);
  int32_t vqAnsiToUTF8(char* out, int32_t size, const char* in, int32_t length, int32_t* required,
                       int32_t sourceSet, int32_t targetSet);
  int32_t vqCpgToCpg(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                     int32_t* consumed, int32_t sourceSet, int32_t targetSet);
  int32_t vqCpgToCpg2(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                      int32_t* consumed, int32_t sourceSet, int32_t targetSet, int32_t* pivotPeak);
  int32_t vqCpgToCpg(char* out, int32_t size, const char* in, int32_t length, int32_t* required,
                     int32_t sourceSet, int32_t targetSet);
  int32_t vqUTF8ToAnsi(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                       int32_t* consumed, int32_t sourceSet, int32_t targetSet);
  int32_t vqUTF8ToAnsi(char* out, int32_t size, const char* in, int32_t length, int32_t* required,
                       int32_t sourceSet, int32_t targetSet);
  int32_t vqUCS2ToAnsi(char* out, int32_t size, const char16_t* in, int32_t length, int32_t* written,
                       int32_t* consumedUnits, int32_t characterSet, int swap);
  int32_t vqUCS2ToAnsi(char* out, int32_t size, const char16_t* in, int32_t length, int32_t* required,
                       int32_t characterSet, int swap);
  int32_t vqAnsiToUCS2(char16_t* out, int32_t size, const char* in, int32_t length, int32_t* written,
                       int32_t* consumed, int32_t characterSet, int swap);
  int32_t vqAnsiToUCS2(char16_t* out, int32_t size, const char* in, int32_t length, int32_t* required,
                       int32_t characterSet, int swap);
  // By ICU converter name.
  int32_t vqAnsiToUTF8(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                       int32_t* consumed, const char* sourceName, const char* targetName);
  int32_t vqAnsiToUTF8(char* out, int32_t size, const char* in, int32_t length, int32_t* required,
                       const char* sourceName, const char* targetName);
  int32_t vqCpgToCpg(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                     int32_t* consumed, const char* sourceName, const char* targetName);
  int32_t vqCpgToCpg2(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                      int32_t* consumed, const char* sourceName, const char* targetName,
                      int32_t* pivotPeak);
  int32_t vqCpgToCpg(char* out, int32_t size, const char* in, int32_t length, int32_t* required,
                     const char* sourceName, const char* targetName);
  int32_t vqUTF8ToAnsi(char* out, int32_t size, const char* in, int32_t length, int32_t* written,
                       int32_t* consumed, const char* sourceName, const char* targetName);
  int32_t vqUTF8ToAnsi(char* out, int32_t size, const char* in, int32_t length, int32_t* required,
                       const char* sourceName, const char* targetName);
  int32_t vqUCS2ToAnsi(char* out, int32_t size, const char16_t* in, int32_t length, int32_t* written,
                       int32_t* consumedUnits, const char* name, int swap);
  int32_t vqUCS2ToAnsi(char* out, int32_t size, const char16_t* in, int32_t length, int32_t* required,
                       const char* name, int swap);
  int32_t vqAnsiToUCS2(char16_t* out, int32_t size, const char* in, int32_t length, int32_t* written,
                       int32_t* consumed, const char* name, int swap);
  int32_t vqAnsiToUCS2(char16_t* out, int32_t size, const char* in, int32_t length, int32_t* required,
                       const char* name, int swap);

  // The set's lead-byte map (kept by the cache); 0/1.
  int getPossibleLeadByteMap(int32_t characterSet, unsigned char** map);
  int isPossibleLeadByte(int32_t characterSet, unsigned char byte, int* flag);
  // 1 once a character was substituted by one of its converters.
  int32_t wasSubstituted() const { return substitution.substituted; }

  ZuIntHandleCache* numberCache = nullptr;
  ZuPCU8Cache* mapCache = nullptr;
  ZuStrHandleCache* nameCache = nullptr;
  UConverter* utf8Converter = nullptr;  // opened by the name "UTF8" when first needed
  int32_t fallback = 0;
  // Shared by all its converters: the mode notes substitutions.
  ICUSubstitutionErrorInfo substitution;

 private:
  int prepare(UConverter* converter);
  void releaseCaches();
  int handle(int32_t characterSet, UConverter** converter) { return getHandle(characterSet, converter); }
  int handle(const char* name, UConverter** converter);
  // Takes the converters, runs call with them, notes a substitution and
  // records the result.
  template <typename Key, typename Call>
  int32_t withConverters(Key source, Key target, Call call);
  template <typename Key, typename Call>
  int32_t withConverter(Key set, Call call);

  int32_t lastNumber_ = kNoCharacterSet;
  UConverter* lastNumberConverter_ = nullptr;
  const char* lastName_ = nullptr;  // the name cache's copy
  uint32_t lastNameLength_ = 0;
  UConverter* lastNameConverter_ = nullptr;
  int32_t lastMapNumber_ = kNoCharacterSet;
  unsigned char* lastMap_ = nullptr;
};

#endif
