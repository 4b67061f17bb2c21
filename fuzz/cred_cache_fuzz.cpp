// The credential cache reader on arbitrary files. Every read answers 0 or
// 1, a failure always says why, and what a success hands back lies within
// the caller's areas.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "zu/core/error.h"
#include "zu/security/cred_cache.h"

namespace {

// One scratch file for every input of the run, removed at exit.
struct ScratchFile {
  ScratchFile() {
    char pattern[] = "/tmp/zu-ccache-fuzz-XXXXXX";
    int descriptor = mkstemp(pattern);
    zufuzz::check(descriptor >= 0);
    close(descriptor);
    path = pattern;
  }
  ~ScratchFile() { unlink(path.c_str()); }
  std::string path;
};

const std::string& scratchFile() {
  static const ScratchFile file;
  return file.path;
}

void fails(int result, ZuErrorList& errors) {
  zufuzz::check(result == 0 || result == 1);
  if (result == 1) zufuzz::check(errors.getCount() > 0 || errors.isExistingError());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = scratchFile();
  FILE* file = fopen(path.c_str(), "wb");
  zufuzz::check(file != nullptr);
  zufuzz::check(size == 0 || fwrite(data, 1, size, file) == size);
  fclose(file);

  ZuErrorList errors(nullptr, 1);
  zufuzz::check(ZuErrorKeeper::setErrorList(&errors) == 0);
  {
    ZuCredCache cache;
    zufuzz::check(cache.init(path.c_str()) == 0);
    char realm[16];
    char user[16];
    unsigned char ticket[64];
    unsigned char key[ZuCredCache::KEY_SIZE];
    uint32_t times[ZuCredCache::TIME_COUNT];
    uint32_t realmLength = 99;
    uint32_t userLength = 99;
    uint32_t ticketLength = 999;
    int result = cache.getTicketGrantingTicket(realm, sizeof realm, &realmLength, user, sizeof user,
                                               &userLength, ticket, sizeof ticket, &ticketLength, key, times);
    fails(result, errors);
    if (result == 0) {
      zufuzz::check(realmLength < sizeof realm && strlen(realm) <= realmLength);
      zufuzz::check(userLength < sizeof user && strlen(user) <= userLength);
      zufuzz::check(ticketLength <= sizeof ticket);
    }
    // Asked for with and without a type, from after the ticket-granting
    // ticket or from the first entry.
    const int32_t types[] = {0, 1, 3};
    for (int32_t type : types) {
      fails(cache.getSessionKey("alice", 5, "HTTP", 4, type, key, times), errors);
    }
    ZuCredCache fresh;
    zufuzz::check(fresh.init(path.c_str()) == 0);
    fails(fresh.getSessionKey("alice", 5, "krbtgt", 6, 0, key, nullptr), errors);
  }
  zufuzz::check(ZuErrorKeeper::giveUpErrorList() == &errors);
  return 0;
}
