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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = zufuzz::inputAsFile(data, size);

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
    zufuzz::checkResult(result, errors);
    if (result == 0) {
      zufuzz::check(realmLength < sizeof realm && strlen(realm) <= realmLength);
      zufuzz::check(userLength < sizeof user && strlen(user) <= userLength);
      zufuzz::check(ticketLength <= sizeof ticket);
    }
    // Asked for with and without a type, from after the ticket-granting
    // ticket or from the first entry.
    const int32_t types[] = {0, 1, 3};
    for (int32_t type : types) {
      zufuzz::checkResult(cache.getSessionKey("alice", 5, "HTTP", 4, type, key, times), errors);
    }
    ZuCredCache fresh;
    zufuzz::check(fresh.init(path.c_str()) == 0);
    zufuzz::checkResult(fresh.getSessionKey("alice", 5, "krbtgt", 6, 0, key, nullptr), errors);
  }
  zufuzz::check(ZuErrorKeeper::giveUpErrorList() == &errors);
  return 0;
}
