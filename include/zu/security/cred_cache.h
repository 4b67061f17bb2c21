// A Kerberos credential cache file (versions 1 to 4) read into memory: the
// ticket-granting ticket with its session key, and the session keys of
// service tickets.
#ifndef ZU_SECURITY_CRED_CACHE_H
#define ZU_SECURITY_CRED_CACHE_H

#include <cstdint>

#include "zu/base/export.h"
#include "zu/base/object.h"

// Keeps its file open from init to its destruction and reads it again
// whenever the file changes. The contents hold keys: they are wiped before
// their memory is given up. One thread at a time.
class ZU_EXPORT ZuCredCache : public ZuObject {
 public:
  static constexpr uint32_t KEY_SIZE = 8;
  // Authentication, start, end and renew-until time.
  static constexpr uint32_t TIME_COUNT = 4;
  // Room encryptionTypeToString needs for a number.
  static constexpr uint32_t TYPE_NAME_AREA = 12;

  ZuCredCache() = default;
  ~ZuCredCache() override;
  ZuCredCache(const ZuCredCache&) = delete;
  ZuCredCache& operator=(const ZuCredCache&) = delete;

  // Lines about each step are appended to this file (null: none). They
  // carry sizes and times, never contents. 0/1.
  int setDebugLog(const char* path);
  // Opens the cache file for reading and forgets what was read. 0/1.
  int init(const char* path);
  // Reads the file again when its time or size changed. 0/1.
  int refresh();

  // The default principal's realm and user name (terminated) and the first
  // ticket-granting ticket with its DES session key; times (when given)
  // receives TIME_COUNT numbers. Configuration entries are passed over.
  // REQUIRES: realm, user and ticket hold their sizes, key KEY_SIZE bytes.
  int getTicketGrantingTicket(char* realm, uint32_t realmSize, uint32_t* realmLength, char* user,
                              uint32_t userSize, uint32_t* userLength, unsigned char* ticket,
                              uint32_t ticketSize, uint32_t* ticketLength, unsigned char* key,
                              uint32_t* times);
  // The session key of the first service ticket after the ticket-granting
  // ticket whose client and server principals name the given names, of the
  // wanted encryption type (0: any).
  // REQUIRES: key holds KEY_SIZE bytes.
  int getSessionKey(const char* client, uint32_t clientLength, const char* server, uint32_t serverLength,
                    int32_t encryptionType, unsigned char* key, uint32_t* times);

  // The name of a Kerberos encryption type, or the number in decimal
  // written into buffer, which is then returned.
  // REQUIRES: buffer holds TYPE_NAME_AREA bytes.
  static const char* encryptionTypeToString(int32_t type, char* buffer);

  // The format version of the contents read (0 before a successful read).
  uint8_t getVersion() const { return version_; }

 private:
  void dropContents();

  char* debugLog_ = nullptr;
  unsigned char* contents_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t size_ = 0;
  int file_ = 0;
  int64_t modified_ = -1;  // nanoseconds; -1: nothing read yet
  uint32_t startOffset_ = 0;
  uint8_t version_ = 0;
};

#endif
