// Exclusively created files with unguessable names: temporary files and
// the write probe of bosftest.
#include <errno.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "bos/file_internal.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned kAlphabetSize = sizeof kAlphabet - 1;  // 62
constexpr int kAttempts = 100;
constexpr size_t kUniqueLength = 10;

// Ten characters from the kernel's random source, without modulo bias.
bool randomName(char* out) {
  size_t filled = 0;
  while (filled < kUniqueLength) {
    unsigned char bytes[32];
    // With GRND_NONBLOCK a source that is not yet ready fails instead of waiting, which sends the
    // caller to the template fallback; short reads just loop for more bytes.
    ssize_t got = getrandom(bytes, sizeof bytes, GRND_NONBLOCK);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (ssize_t i = 0; i < got && filled < kUniqueLength; ++i) {
      // 256 % 62 is 8, so bytes 248 to 255 are skipped and each of the 62 characters is drawn from
      // exactly four byte values (248 = 4 × 62).
      if (bytes[i] >= 256 - 256 % kAlphabetSize) continue;
      out[filled++] = kAlphabet[bytes[i] % kAlphabetSize];
    }
  }
  return true;
}

// Without the random source, the C library makes the last six characters
// unique and creates the file itself, also exclusively with mode 0600.
int createWithTemplate(char* path, int* descriptor) {
  int made = mkostemp(path, O_CLOEXEC);
  if (made < 0) return errno;
  made = bosKeepAboveStdio(made);
  if (made < 0) {
    int saved = errno;
    // The file already exists under its final name, so it is removed before the error is returned.
    unlink(path);
    return saved;
  }
  *descriptor = made;
  return 0;
}

bool isWritableDirectory(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode) && access(path, W_OK | X_OK) == 0;
}

}  // namespace

const char* bosTempDirectory() {
  const char* configured = bosEnvValue("ZU_TMPDIR");
  if (configured != nullptr) return configured;
  const char* system = bosEnvValue("TMPDIR");
  // ZU_TMPDIR is used as given, while TMPDIR must be a directory this process can write and
  // search.
  if (system != nullptr && isWritableDirectory(system)) return system;
  return "/tmp";
}

int bosCreateUniqueFile(const char* directory, char* out, size_t size, int* descriptor) {
  *descriptor = 0;
  char path[1024];
  if (bosJoinPath(path, sizeof path, directory, "zuXXXXXXXXXX") != 0) return ENAMETOOLONG;
  size_t length = strlen(path);
  // Checked before anything is created, so a too-small out area leaves no file behind.
  if (length >= size) return ENAMETOOLONG;
  char* unique = path + length - kUniqueLength;
  int result = EEXIST;
  // Only a name collision (EEXIST) tries again; any other error stops the loop, and 100 collisions
  // in a row return EEXIST.
  for (int attempt = 0; attempt < kAttempts && result == EEXIST; ++attempt) {
    if (!randomName(unique)) {
      // mkostemp needs a trailing run of X, so all ten are reset and only the last six vary.
      memset(unique, 'X', kUniqueLength);
      result = createWithTemplate(path, descriptor);
      break;
    }
    int made = bosOpenDescriptor(path, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (made < 0) {
      result = errno;
      continue;
    }
    *descriptor = made;
    result = 0;
  }
  if (result != 0) return result;
  memcpy(out, path, length + 1);
  return 0;
}
