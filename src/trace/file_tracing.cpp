// ZuFileTracing: trace text in a rotation of numbered files.
#include "zu/trace/file_tracing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bos/file_internal.h"
#include "trace/trace_attributes.h"
#include "zu/base/types.h"
#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"

namespace {

constexpr uint32_t kDefaultMaxFiles = 10;
constexpr uint32_t kDefaultDigits = 2;
constexpr uint32_t kDefaultMaxFileSize = 10485760;
constexpr uint32_t kNameLimit = 1024;
constexpr uint32_t kBaseNameLimit = 129;  // base name and digits together
constexpr char kDefaultExtension[] = "log";
constexpr uint32_t kDefaultExtensionLength = sizeof kDefaultExtension - 1;
constexpr size_t kBaseNameArea = 129;  // bosParseName's areas
constexpr size_t kExtensionArea = 4;

// Operating-system error number and the text that explains it.
void traceError(int systemError, const char* appended) {
  ZuError& error = addError(ZU_ERR_SYSTEM) << static_cast<int32_t>(systemError);
  if (appended != nullptr) error.appendText(appended);
}

void traceNameTooLong(const ZuSubString& value) {
  std::string text(" Trace file too long: ");
  if (value.length > 0) text.append(reinterpret_cast<const char*>(value.data), value.length);
  traceError(0, text.c_str());
}

// The trace file name for the value of "TraceFile": directory, base name,
// digits "0"s, ".", extension; *counter points at the first digit. 0, or 1
// after recording why.
int buildTraceName(const ZuSubString& value, uint32_t digits, char** name, char** counter) {
  uint32_t length = value.length;
  if (uint64_t{digits} + length > kNameLimit) {
    traceNameTooLong(value);
    return 1;
  }
  char directory[kNameLimit + 1];
  if (length > 0) memcpy(directory, value.data, length);
  directory[length] = 0;
  char base[kBaseNameArea];
  char extension[kExtensionArea];
  bosParseName(directory, base, extension, 0);
  size_t baseLength = strlen(base);
  size_t extensionLength = strlen(extension);
  if (baseLength + digits > kBaseNameLimit) {
    traceNameTooLong(value);
    return 1;
  }
  if (extensionLength == 0) {
    if (uint64_t{digits} + length + kDefaultExtensionLength + 1 > kNameLimit) {
      traceNameTooLong(value);
      return 1;
    }
    memcpy(extension, kDefaultExtension, sizeof kDefaultExtension);
    extensionLength = kDefaultExtensionLength;
  }
  char* made = static_cast<char*>(ramAllocC(digits + length + extensionLength + 2));
  if (made == nullptr) return 1;
  size_t directoryLength = strlen(directory);
  char* at = made;
  memcpy(at, directory, directoryLength);
  at += directoryLength;
  memcpy(at, base, baseLength);
  at += baseLength;
  *counter = at;
  memset(at, '0', digits);
  at += digits;
  *at++ = '.';
  memcpy(at, extension, extensionLength + 1);
  *name = made;
  return 0;
}

// The number right-aligned in the digit field, the rest "0"s; a number
// wider than the field keeps its last digits rather than overrunning it.
void writeFileNumber(char* field, uint32_t width, uint32_t number) {
  memset(field, '0', width);
  for (uint32_t i = width; i > 0 && number != 0; --i, number /= 10) {
    field[i - 1] = static_cast<char>('0' + number % 10);
  }
}

// Creates or empties a trace file. The file is never reached through a
// link, and is emptied only when it is a regular file of this user with no
// other name, so a planted name cannot make the trace destroy another file.
FILE* openTraceFile(const char* name) {
  // Non-blocking so that a FIFO planted under the name cannot hang us
  // before it is refused.
  int descriptor = bosOpenDescriptor(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (descriptor < 0) {
    // ELOOP: the name is a link; ENXIO: a FIFO or device without a peer.
    if (errno == ELOOP || errno == ENXIO) {
      addError(ZU_ERR_TRACE_FILE_REFUSED) << name;
    } else {
      traceError(errno, name);
    }
    return nullptr;
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0) {
    traceError(errno, name);
    close(descriptor);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode) || status.st_uid != geteuid() || status.st_nlink != 1) {
    close(descriptor);
    addError(ZU_ERR_TRACE_FILE_REFUSED) << name;
    return nullptr;
  }
  int flags = fcntl(descriptor, F_GETFL);
  if (ftruncate(descriptor, 0) != 0 || flags < 0 ||
      fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    traceError(errno, name);
    close(descriptor);
    return nullptr;
  }
  FILE* file = fdopen(descriptor, "w");
  if (file == nullptr) {
    traceError(errno, name);
    close(descriptor);
  }
  return file;
}

}  // namespace

ZuFileTracing::ZuFileTracing() { lock_.init(0, ZU_CS_NONRECURSIVE); }

ZuFileTracing::~ZuFileTracing() {
  ZuCriticalSectionHold hold(lock_);
  closeFile();
  ramFreeC(fileName_);
  fileName_ = nullptr;
}

int ZuFileTracing::open(const char* attributes) { return openWith(attributes, nullptr); }

int ZuFileTracing::openWith(const char* attributes, const uint32_t* flushMode) {
  // Every setting is read and the new name built before the tracer
  // changes, so refused settings leave it tracing as before.
  TraceAttributes keys(attributes);
  if (keys.parse() != 0) return 1;
  uint32_t maxFiles = kDefaultMaxFiles;
  uint32_t digits = kDefaultDigits;
  if (const ZuSubString* text = keys.value(kTraceMaxNumFilesKey)) {
    if (keys.number(kTraceMaxNumFilesKey, &maxFiles) != 0) return 1;
    // "007" asks for three digits.
    digits = text->length;
  }
  uint32_t mode = 0;
  if (flushMode != nullptr) {
    mode = *flushMode;
  } else if (keys.number(kTraceFlushKey, &mode) != 0) {
    return 1;
  }
  const ZuSubString* traceFile = keys.value(kTraceFileKey);
  if (traceFile == nullptr) {
    traceError(0, " No trace file");
    return 1;
  }
  char* name = nullptr;
  char* counter = nullptr;
  if (buildTraceName(*traceFile, digits, &name, &counter) != 0) return 1;
  uint32_t kilobytes = 0;
  uint32_t maxFileSize = kDefaultMaxFileSize;
  if (keys.has(kTraceMaxFileSizeKey)) {
    if (keys.number(kTraceMaxFileSizeKey, &kilobytes) != 0) {
      ramFreeC(name);
      return 1;
    }
    maxFileSize = traceKilobytesToBytes(kilobytes);
  }

  ZuCriticalSectionHold hold(lock_);
  int closeFailed = closeFile();
  ramFreeC(fileName_);
  fileName_ = name;
  counterDigits_ = counter;
  maxFiles_ = maxFiles;
  digitCount_ = digits;
  maxFileSize_ = maxFileSize;
  flushMode_ = static_cast<int32_t>(mode);
  fileNumber_ = 0;
  if (openNextFile() != 0) {
    // Without a first file there is nothing to retry: closed.
    ramFreeC(fileName_);
    fileName_ = nullptr;
    counterDigits_ = nullptr;
    return 1;
  }
  return closeFailed;
}

int ZuFileTracing::openNextFile() {
  uint32_t previous = fileNumber_;
  bytesWritten_ = 0;
  fileNumber_ = fileNumber_ >= maxFiles_ ? 1 : fileNumber_ + 1;
  writeFileNumber(counterDigits_, digitCount_, fileNumber_);
  file_ = openTraceFile(fileName_);
  if (file_ == nullptr) {
    // The next write tries the same file again.
    fileNumber_ = previous;
    return 1;
  }
  return 0;
}

int ZuFileTracing::closeFile() {
  if (file_ == nullptr) return 0;
  // fclose flushes: text that never reached the file is reported.
  int failed = fclose(file_);
  int systemError = errno;
  file_ = nullptr;
  if (failed == 0) return 0;
  traceError(systemError, fileName_);
  return 1;
}

int ZuFileTracing::write(const char* data, uint32_t length) {
  ZuCriticalSectionHold hold(lock_);
  if (fileName_ == nullptr) return 0;
  int result = 0;
  if (file_ == nullptr) {
    if (openNextFile() != 0) return 1;
  } else if (uint64_t{bytesWritten_} + length > maxFileSize_) {
    result = closeFile();
    if (openNextFile() != 0) return 1;
  }
  bytesWritten_ += length;
  if (fwrite(data, 1, length, file_) != length) {
    traceError(errno, nullptr);
    return 1;
  }
  if (flushMode_ == 2 && fflush(file_) != 0) {
    traceError(errno, nullptr);
    return 1;
  }
  return result;
}

int ZuFileTracing::flush() {
  ZuCriticalSectionHold hold(lock_);
  if (flushMode_ != 1 || file_ == nullptr) return 0;
  if (fflush(file_) == 0) return 0;
  traceError(errno, nullptr);
  return 1;
}

int ZuFileTracing::close() {
  ZuCriticalSectionHold hold(lock_);
  int result = closeFile();
  ramFreeC(fileName_);
  fileName_ = nullptr;
  counterDigits_ = nullptr;
  fileNumber_ = 0;
  return result;
}
