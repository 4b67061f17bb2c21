// Buffered stream calls that record their failures.
#include "zu/stream/buffered_stream.h"

#include <cerrno>
#include <cstring>

#include "zu/bos/bos.h"
#include "zu/conv/utf_conversions.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"

namespace {

// bosFileWrite's parameter for a short write the system gave no reason for.
constexpr int32_t kShortWrite = 616;
constexpr size_t kModeArea = 16;

// UTF-16 text as NUL-terminated UTF-8 in a heap block, its byte length in
// *length; null after recording the failure.
char* toUtf8(const char16_t* text, int32_t units, uint32_t* length = nullptr) {
  // Four bytes per unit plus one for the terminator, so 3 units give 13 bytes; the converter takes
  // an int32_t size, hence the bound check.
  size_t size = 4 * static_cast<size_t>(units) + 1;
  if (size > INT32_MAX) {
    addError(ZU_ERR_CONVERT_FAILED);
    return nullptr;
  }
  char* out = static_cast<char*>(ramAllocC(size));
  if (out == nullptr) return nullptr;
  int32_t written = 0;
  if (vqUTF16ToUTF8(out, static_cast<int32_t>(size), text, units, &written, 0) != 0) {
    ramFreeC(out);
    addError(ZU_ERR_CONVERT_FAILED);
    return nullptr;
  }
  // written stays below size because the per-unit bound leaves the last byte free for the
  // terminator.
  out[written] = 0;
  if (length != nullptr) *length = static_cast<uint32_t>(written);
  return out;
}

// Counts units up to the terminating zero unit, so text must be terminated.
int32_t unitsOf(const char16_t* text) {
  int32_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

// On every failure *stream is null and 1 is returned; 0 means *stream holds the opened file.
int buffopen(FILE** stream, const unsigned char* path, const char* mode) {
  *stream = nullptr;
  const char* name = reinterpret_cast<const char*>(path);
  // Descriptors stay out of programs the host starts.
  char withCloseOnExec[kModeArea];
  size_t length = strlen(mode);
  // The caller's mode plus the appended 'e' and the terminator must fit, so "rb" of length 2 needs
  // 4 bytes and becomes "rbe"; a mode of 15 or more characters is rejected.
  if (length + 2 > sizeof withCloseOnExec) {
    bosMapError(EINVAL, name);
    return 1;
  }
  memcpy(withCloseOnExec, mode, length);
  withCloseOnExec[length] = 'e';
  withCloseOnExec[length + 1] = 0;
  // Cleared first so that bosMapError sees the reason fopen set and not an older one.
  errno = 0;
  FILE* opened = fopen(name, withCloseOnExec);
  if (opened == nullptr) {
    bosMapError(errno, name);
    return 1;
  }
  *stream = opened;
  return 0;
}

// Both strings are converted to UTF-8 and handed to the byte overload; the two blocks are freed
// whatever that call returns.
int buffopen(FILE** stream, const char16_t* path, const char16_t* mode) {
  *stream = nullptr;
  char* name = toUtf8(path, unitsOf(path));
  if (name == nullptr) return 1;
  char* bytesMode = toUtf8(mode, unitsOf(mode));
  if (bytesMode == nullptr) {
    ramFreeC(name);
    return 1;
  }
  int result = buffopen(stream, reinterpret_cast<unsigned char*>(name), bytesMode);
  ramFreeC(bytesMode);
  ramFreeC(name);
  return result;
}

int setvbuffer(FILE* stream, unsigned char* buffer, uint32_t mode, uint32_t size) {
  // The caller's mode value goes straight to setvbuf, and the requested size is recorded with the
  // failure.
  if (setvbuf(stream, reinterpret_cast<char*>(buffer), static_cast<int>(mode), size) != 0) {
    addError(ZU_ERR_NO_SPACE) << size;
    return 1;
  }
  return 0;
}

int buffwrite(FILE* stream, const void* data, uint32_t size, uint32_t count) {
  if (stream == nullptr) {
    addError(ZU_ERR_NO_STREAM);
    return 1;
  }
  // A zero item size or count writes nothing and succeeds without touching the stream.
  if (size == 0 || count == 0) return 0;
  errno = 0;
  size_t written = fwrite(data, size, count, stream);
  if (written == count) return 0;
  // Nothing written is reported as no space; a partial write reports errno, or kShortWrite when
  // errno stayed 0.
  if (written == 0) {
    addError(ZU_ERR_NO_SPACE);
  } else {
    addError(ZU_ERR_SYSTEM) << (errno != 0 ? static_cast<int32_t>(errno) : kShortWrite);
  }
  return 1;
}

int buffwrite(FILE* stream, const char16_t* text, uint32_t size, uint32_t count, int convert) {
  // Without conversion the units go out raw, with the caller's item size and count.
  if (!convert) return buffwrite(stream, static_cast<const void*>(text), size, count);
  if (stream == nullptr) {
    addError(ZU_ERR_NO_STREAM);
    return 1;
  }
  // The limit keeps the cast to int32_t non-negative and 4 * count + 1 within INT32_MAX.
  if (count > INT32_MAX / 4) {
    addError(ZU_ERR_CONVERT_FAILED);
    return 1;
  }
  uint32_t length = 0;
  // Here count is the number of UTF-16 units and size plays no part.
  char* bytes = toUtf8(text, static_cast<int32_t>(count), &length);
  if (bytes == nullptr) return 1;
  // The converted text is bytes, whatever the item size of the units was.
  int result = buffwrite(stream, bytes, 1, length);
  ramFreeC(bytes);
  return result;
}

int bufflush(FILE* stream) {
  errno = 0;
  if (fflush(stream) != 0) {
    addError(ZU_ERR_SYSTEM) << static_cast<int32_t>(errno);
    return 1;
  }
  return 0;
}

int buffclose(FILE* stream) {
  // The failure is reported as a bad descriptor whatever errno says.
  if (fclose(stream) != 0) {
    addError(ZU_ERR_BAD_DESCRIPTOR);
    return 1;
  }
  return 0;
}
