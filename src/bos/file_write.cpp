// Writing to an open file: one write per call, as callers expect to see a
// short write reported rather than completed behind their back.
#include <errno.h>
#include <unistd.h>

#include <cstdlib>

#include "zu/bos/bos.h"
#include "zu/conv/conversions.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"

namespace {

// The parameter of error 30041 that tells a short write.
constexpr int32_t kShortWrite = 616;

}  // namespace

int bosFileWrite(int descriptor, int64_t offset, const void* data, uint32_t count) {
  if (offset != -1 && lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) < 0) {
    bosMapError(errno, static_cast<const char*>(nullptr));
    return 1;
  }
  if (count == 0) return 0;
  ssize_t written;
  do {
    written = write(descriptor, data, count);
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    bosMapError(errno, static_cast<const char*>(nullptr));
    return 1;
  }
  if (static_cast<uint32_t>(written) == count) return 0;
  if (written == 0) {
    addError(ZU_ERR_NO_SPACE);
    return 1;
  }
  addError(ZU_ERR_SYSTEM) << kShortWrite;
  return 1;
}

int bosFileWrite(int descriptor, int64_t offset, const char16_t* data, uint32_t count,
                 int convert) {
  if (convert == 0) return bosFileWrite(descriptor, offset, static_cast<const void*>(data), count);
  // Four bytes per unit hold any UTF-8 form of the text; the conversion
  // stops at the text's terminator.
  if (data == nullptr || count == 0 || count > INT32_MAX / 4) return 1;
  size_t areaSize = static_cast<size_t>(count) * 4;
  char* area = static_cast<char*>(std::malloc(areaSize));
  if (area == nullptr) {
    ramAddMemoryError();
    return 1;
  }
  int32_t length = zuGetUTF8StrFromUTF16Str(data, area, static_cast<int32_t>(areaSize));
  int result = 1;
  if (length > 0) result = bosFileWrite(descriptor, offset, area, static_cast<uint32_t>(length));
  std::free(area);
  return result;
}
