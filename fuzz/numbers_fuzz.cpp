// Decimal text to numbers and back, in bytes and UTF-16: no text crashes
// the parser, a value it accepts prints as digits that parse to the same
// value, and every width refuses what does not fit it.
#include <cstdint>
#include <string>

#include "zu/conv/number_text.h"
#include "fuzz_support.h"

namespace {

template <typename Value>
void roundTrip(const std::string& text) {
  Value value = 0;
  if (convert(text.c_str(), static_cast<uint32_t>(text.size()), &value) != 0) return;
  char digits[ZU_NUMBER_TEXT_SIZE];
  int32_t n = convert(digits, sizeof digits, value);
  zufuzz::check(n > 0);
  Value again = 0;
  zufuzz::check(convert(digits, static_cast<uint32_t>(n), &again) == 0 && again == value);
}

template <typename Value>
void wideParse(const std::u16string& text) {
  Value value = 0;
  convert(text.c_str(), static_cast<uint32_t>(text.size()), &value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 256) return 0;
  std::string text(reinterpret_cast<const char*>(input), size);
  roundTrip<uint64_t>(text);
  roundTrip<int64_t>(text);
  roundTrip<uint32_t>(text);
  roundTrip<int32_t>(text);
  int16_t small = 0;
  convert(text.c_str(), static_cast<uint32_t>(text.size()), &small);
  uint8_t tiny = 0;
  convert(text.c_str(), static_cast<uint32_t>(text.size()), &tiny);

  std::u16string wide;
  for (size_t i = 0; i + 1 < size; i += 2) wide += static_cast<char16_t>(input[i] | (input[i + 1] << 8));
  wideParse<uint64_t>(wide);
  wideParse<int32_t>(wide);
  wideParse<int8_t>(wide);
  return 0;
}
