// The machine's and the user's names, the process's command name and the
// processor count.
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "zu/bos/bos.h"
#include "zu/conv/conversions.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"

extern char** environ;

namespace {

constexpr size_t kHostNameArea = 257;

// text whole when it fits below length, else its first length bytes.
// REQUIRES: buffer holds length + 1 bytes.
void deliverCut(char* buffer, uint32_t length, const char* text) {
  size_t textLength = std::strlen(text);
  size_t n = textLength + 1 < length ? textLength : length;
  std::memcpy(buffer, text, n);
  buffer[n] = 0;
}

// The UTF-16 form of a byte-form name query, through a 257-byte area.
template <typename Query>
int asUtf16(Query query, char16_t* buffer, uint32_t length) {
  if (buffer == nullptr || length == 0) return 0;
  char area[kHostNameArea] = {};
  if (query(area, kHostNameArea - 1) != 0) return 1;
  int32_t units = zuGetUTF16StrFromANSIStr(area, buffer, length > INT32_MAX ? INT32_MAX : length);
  return units > 0 ? 0 : 1;
}

}  // namespace

int bosGetMachineName(char* buffer, uint32_t length) {
  if (buffer == nullptr || length == 0) return 0;
  char host[kHostNameArea] = {};
  if (gethostname(host, kHostNameArea - 1) != 0) {
    bosMapError(errno, static_cast<const char*>(nullptr));
    return 1;
  }
  deliverCut(buffer, length, host);
  return 0;
}

int bosGetFullMachineName(char* buffer, uint32_t length) { return bosGetMachineName(buffer, length); }

int bosGetHostUser(char* buffer, uint32_t length) {
  if (buffer == nullptr || length == 0) return 0;
  struct passwd entry;
  struct passwd* found = nullptr;
  char work[1024];
  int failure = getpwuid_r(getuid(), &entry, work, sizeof work, &found);
  if (failure != 0) {
    bosMapError(failure, static_cast<const char*>(nullptr));
    return 1;
  }
  if (found != nullptr) {
    if (found->pw_name == nullptr || found->pw_name[0] == 0) {
      addError(ZU_ERR_NO_USER_NAME);
      return 1;
    }
    deliverCut(buffer, length, found->pw_name);
    return 0;
  }
  // No password entry: the login name of the controlling terminal.
  failure = getlogin_r(buffer, length);
  if (failure != 0) {
    buffer[0] = 0;
    bosMapError(failure, static_cast<const char*>(nullptr));
    return 1;
  }
  if (buffer[0] == 0) {
    addError(ZU_ERR_NO_USER_NAME);
    return 1;
  }
  return 0;
}

int bosGetMachineName(char16_t* buffer, uint32_t length) {
  return asUtf16([](char* area, uint32_t size) { return bosGetMachineName(area, size); }, buffer,
                 length);
}

int bosGetFullMachineName(char16_t* buffer, uint32_t length) {
  return bosGetMachineName(buffer, length);
}

int bosGetHostUser(char16_t* buffer, uint32_t length) {
  return asUtf16([](char* area, uint32_t size) { return bosGetHostUser(area, size); }, buffer,
                 length);
}

int bosGetCommand(void* ignored, char* buffer, uint32_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  // A fixed argument vector started directly: nothing of the caller's or
  // the environment's reaches a shell.
  char pid[16];
  std::snprintf(pid, sizeof pid, "%d", static_cast<int>(getpid()));
  char program[] = "/bin/ps";
  char pidOption[] = "-p";
  char format[] = "-ocomm=";
  char* arguments[] = {program, pidOption, pid, format, nullptr};

  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  pid_t child = 0;
  int started = posix_spawn(&child, program, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  if (started != 0) {
    close(pipeEnds[0]);
    return 0;
  }

  // The first line, cut to size - 1 bytes; the rest is read and dropped so
  // that the command never blocks on a full pipe.
  uint32_t kept = 0;
  bool lineDone = buffer == nullptr || size == 0;
  char chunk[256];
  for (;;) {
    ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got && !lineDone; ++i) {
      if (chunk[i] == '\n' || kept + 1 >= size) {
        lineDone = true;
        break;
      }
      buffer[kept++] = chunk[i];
    }
  }
  close(pipeEnds[0]);
  if (buffer != nullptr && size > 0) {
    if (kept > 0 && buffer[kept - 1] == '\r') --kept;
    buffer[kept] = 0;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : status;
}

int32_t bosGetLogicalProcessorCount() { return static_cast<int32_t>(sysconf(_SC_NPROCESSORS_CONF)); }
