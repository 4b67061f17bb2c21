// Environment variables, as bytes or as UTF-16 through the default
// converter of the process. Any thread; the environment is only read.
#include <unicode/ucnv.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "zu/bos/bos.h"
#include "zu/base/types.h"

namespace {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};

}  // namespace

const char* bosGetEnv(const char* variable) {
  if (variable == nullptr) return nullptr;
  return getenv(variable);
}

char16_t* bosGetEnv(const char16_t* variable, char16_t* out, uint32_t size) {
  if (variable == nullptr || out == nullptr || size == 0) return nullptr;
  out[0] = 0;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(nullptr, &status));
  if (U_FAILURE(status)) return nullptr;
  char name[ZU_PATH_AREA];
  int32_t nameLength =
      ucnv_fromUChars(converter.get(), name, sizeof name - 1, variable, -1, &status);
  if (U_FAILURE(status)) return nullptr;
  name[nameLength] = 0;
  const char* value = getenv(name);
  if (value == nullptr) return nullptr;
  // A value that does not fit is a failure, not a shorter value.
  int32_t capacity = size - 1 > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size - 1);
  int32_t length = ucnv_toUChars(converter.get(), out, capacity, value,
                                 static_cast<int32_t>(strlen(value)), &status);
  if (U_FAILURE(status)) {
    out[0] = 0;
    return nullptr;
  }
  out[length] = 0;
  return out;
}
