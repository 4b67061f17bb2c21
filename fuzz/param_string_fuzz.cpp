// Template filling on arbitrary templates and values: the text after the
// first NUL is split at further NULs into values, given as text, quoted
// text and numbers in turn.
#include <cstdint>
#include <cstring>
#include <string>

#include "zu/core/param_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 4096) return 0;
  std::string all(reinterpret_cast<const char*>(input), size);
  size_t end = all.find('\0');
  std::string templateText = all.substr(0, end);

  ZuParamString bytes;
  ZuParamStringW wide;
  bytes.initialize(templateText.c_str());
  std::u16string wideTemplate(templateText.begin(), templateText.end());
  wide.initialize(wideTemplate.c_str());

  uint32_t n = 0;
  while (end != std::string::npos && n < 24) {
    size_t next = all.find('\0', end + 1);
    std::string value = all.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
    std::u16string wideValue(value.begin(), value.end());
    switch (n++ % 3) {
      case 0:
        bytes << value.c_str();
        wide << wideValue.c_str();
        break;
      case 1:
        bytes.setQuotedParam(value.c_str(), '\'');
        wide.setQuotedParam(wideValue.c_str(), u'"');
        break;
      case 2:
        bytes << static_cast<int32_t>(value.size() * 2654435761u);
        wide << static_cast<uint32_t>(value.size());
        break;
    }
    end = next;
  }
  return 0;
}
