// The Kerberos credential cache file read into memory. Every number and
// counted string of the file is read through one bounds-checked cursor; a
// read past the end is reported with the offset it needed.
#include "zu/security/cred_cache.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "bos/file_internal.h"
#include "mds/wipe.h"
#include "security/byte_cursor.h"
#include "zu/bos/bos.h"
#include "zu/core/error.h"
#include "zu/core/sub_string.h"

namespace {

constexpr unsigned char kFileMagic = 0x05;
// Versions 1 to 4 are accepted, and readHeader refuses any other version with
// ZU_ERR_CCACHE_NOT_CCACHE.
constexpr uint8_t kLowestVersion = 1;
constexpr uint8_t kHighestVersion = 4;
// These are the only key types getTicketGrantingTicket accepts, and encryptionTypeToString names
// them des-cbc-crc and des-cbc-md5.
constexpr uint16_t kDesCbcCrc = 1;
constexpr uint16_t kDesCbcMd5 = 3;
// Ticket flag RENEWABLE.
constexpr uint32_t kRenewableFlag = 0x00800000;
// The realm of the entries the Kerberos library keeps its own settings in.
constexpr char kConfigRealm[] = "X-CACHECONF:";
// The ticket-granting ticket's first server component must equal this, and its second must equal
// the owner's realm.
constexpr char kTicketGrantingService[] = "krbtgt";
// The largest file read: byte counts stay within 32 bits.
constexpr off_t kLargestFile = 0x7FFFFFFF;

// Appends one line to the debug log, opened for each line so that a log
// removed meanwhile is made again; never through a link.
void debugLine(const char* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
void debugLine(const char* log, const char* format, ...) {
  if (log == nullptr) return;
  int descriptor = bosOpenDescriptor(log, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0600);
  // A log that cannot be opened, including one that is a symbolic link, drops the line without
  // recording any error.
  if (descriptor < 0) return;
  va_list arguments;
  va_start(arguments, format);
  vdprintf(descriptor, format, arguments);
  va_end(arguments);
  close(descriptor);
}

// A counted string of the file: a view into the contents.
struct Counted {
  // The view points into the contents ZuCredCache holds, so it stays valid only until those are
  // dropped or reread.
  const unsigned char* data = nullptr;
  uint32_t length = 0;

  // Two empty strings are equal without calling memcmp, so a null data pointer is never compared.
  bool equals(const void* other, uint32_t otherLength) const {
    return length == otherLength && (length == 0 || memcmp(data, other, length) == 0);
  }
  bool equals(const Counted& other) const { return equals(other.data, other.length); }
  bool equals(const char* text) const { return equals(text, static_cast<uint32_t>(strlen(text))); }
  ZuSubString view() const { return ZuSubString(data, length); }
};

// Numbers in the file's byte order (big-endian from version 3 on, the
// writer's own before); every refused read adds 2796.
class CacheReader {
 public:
  CacheReader(const unsigned char* data, uint32_t size) : cursor_(data, size) {}

  void setBigEndian(bool bigEndian) { bigEndian_ = bigEndian; }
  bool isBigEndian() const { return bigEndian_; }
  size_t position() const { return cursor_.position(); }
  size_t size() const { return cursor_.size(); }
  int atEnd() const { return cursor_.remaining() == 0; }
  const ZuByteCursor& cursor() const { return cursor_; }

  int u8(uint8_t* value) { return check(cursor_.readU8(value)); }
  int u16(uint16_t* value) { return check(bigEndian_ ? cursor_.readU16BE(value) : cursor_.readU16LE(value)); }
  int u32(uint32_t* value) { return check(bigEndian_ ? cursor_.readU32BE(value) : cursor_.readU32LE(value)); }
  int u16BigEndian(uint16_t* value) { return check(cursor_.readU16BE(value)); }
  int skip(size_t count) { return check(cursor_.skip(count)); }
  int seek(size_t position) { return check(cursor_.seek(position)); }
  // The 32-bit length is read in the file's byte order, and the view then needs that many bytes. A
  // length larger than what is left is refused, with needed() giving position plus length.
  int counted(Counted* out) {
    uint32_t length = 0;
    if (u32(&length) != 0) return 1;
    out->length = length;
    return check(cursor_.readView(&out->data, length));
  }
  // A 16-bit type followed by counted data, count times (addresses and
  // authorization data).
  int skipTypedList() {
    uint32_t count = 0;
    if (u32(&count) != 0) return 1;
    for (uint32_t i = 0; i < count; ++i) {
      uint16_t type = 0;
      Counted data;
      if (u16(&type) != 0 || counted(&data) != 0) return 1;
    }
    return 0;
  }

 private:
  // The error is recorded only for a refused read, with the end offset the read would have needed
  // and the file size. The result is passed back unchanged.
  int check(int result) {
    if (result != 0) {
      addError(ZU_ERR_CCACHE_TRUNCATED) << cursor_.needed() << static_cast<uint64_t>(cursor_.size());
    }
    return result;
  }

  ZuByteCursor cursor_;
  // For versions 1 and 2, readHeader switches this off before any number in that order is read.
  bool bigEndian_ = true;
};

struct Principal {
  uint32_t count = 0;  // components, the realm not counted
  Counted realm;
  // Only the first two components are kept here, and any others are reached again through
  // components.
  Counted first;
  Counted second;
  size_t components = 0;  // where the components begin
  size_t end = 0;

  // Whether the realm or one of the components is name.
  bool names(const CacheReader& file, const char* name, uint32_t length) const {
    if (realm.equals(name, length)) return true;
    // Copying the reader keeps its byte order and leaves the caller's position where it was while
    // the components are reread from their start.
    CacheReader again = file;
    if (again.seek(components) != 0) return false;
    for (uint32_t i = 0; i < count; ++i) {
      Counted component;
      if (again.counted(&component) != 0) return false;
      if (component.equals(name, length)) return true;
    }
    return false;
  }
};

int readPrincipal(CacheReader& file, uint8_t version, Principal* out) {
  uint32_t nameType = 0;
  // Version 1 has no name type before the count, and the type read for later versions is not used.
  if (version != 1 && file.u32(&nameType) != 0) return 1;
  if (file.u32(&out->count) != 0) return 1;
  // The first version counts the realm among the components.
  if (version == 1 && out->count != 0) --out->count;
  if (file.counted(&out->realm) != 0) return 1;
  // This is remembered so that Principal::names can walk every component later, not just the first
  // two.
  out->components = file.position();
  for (uint32_t i = 0; i < out->count; ++i) {
    Counted component;
    if (file.counted(&component) != 0) return 1;
    if (i == 0) out->first = component;
    if (i == 1) out->second = component;
  }
  out->end = file.position();
  return 0;
}

struct Credential {
  Principal client;
  Principal server;
  uint16_t keyType = 0;
  Counted key;
  uint32_t times[ZuCredCache::TIME_COUNT] = {};
  uint8_t secondKey = 0;
  uint32_t flags = 0;
  Counted ticket;
  size_t end = 0;  // just past the credential

  bool isConfiguration() const { return server.realm.equals(kConfigRealm); }
};

int readCredential(CacheReader& file, uint8_t version, Credential* out) {
  if (readPrincipal(file, version, &out->client) != 0 || readPrincipal(file, version, &out->server) != 0) {
    return 1;
  }
  if (file.u16(&out->keyType) != 0) return 1;
  // The third version records the type twice.
  uint16_t again = 0;
  if (version == 3 && file.u16(&again) != 0) return 1;
  if (file.counted(&out->key) != 0) return 1;
  // TIME_COUNT 32-bit times follow in a row, and callers get them copied out whole.
  for (uint32_t& time : out->times) {
    if (file.u32(&time) != 0) return 1;
  }
  // The second ticket is read only to step past it, so that end lands on the next credential.
  Counted secondTicket;
  if (file.u8(&out->secondKey) != 0 || file.u32(&out->flags) != 0 || file.skipTypedList() != 0 ||
      file.skipTypedList() != 0 || file.counted(&out->ticket) != 0 || file.counted(&secondTicket) != 0) {
    return 1;
  }
  out->end = file.position();
  return 0;
}

// The file's magic byte and version, its header (version 4) and its byte
// order, up to and including the default principal.
int readHeader(CacheReader& file, uint8_t* version, Principal* principal) {
  // Two bytes are needed for the magic and the version, so the two reads below cannot be refused
  // and their results go unchecked.
  if (file.size() <= 1) {
    addError(ZU_ERR_CCACHE_TRUNCATED) << 2u << static_cast<uint64_t>(file.size());
    return 1;
  }
  uint8_t magic = 0;
  file.u8(&magic);
  file.u8(version);
  if (magic != kFileMagic || *version < kLowestVersion || *version > kHighestVersion) {
    addError(ZU_ERR_CCACHE_NOT_CCACHE);
    return 1;
  }
  // The version 4 header length is always big-endian, and the header it counts is skipped unread.
  if (*version >= 4) {
    uint16_t headerLength = 0;
    if (file.u16BigEndian(&headerLength) != 0 || file.skip(headerLength) != 0) return 1;
  }
  file.setBigEndian(*version >= 3);
  if (*version < 3) {
    // The first two versions are in the writer's byte order: the one in
    // which the default principal has its single component.
    ZuByteCursor peek = file.cursor();
    // Version 1 counts the realm as a component, so one component reads as 2. For version 2 bytes
    // 01 00 00 00, little is 1 and big is 16777216, so the file is taken as little-endian. 00 00
    // 00 01 gives the reverse and stays big-endian. When neither matches, big-endian is chosen.
    uint32_t expected = *version == 1 ? 2 : 1;
    uint32_t little = 0;
    uint32_t big = 0;
    // This skips the name type, which version 2 places before the count.
    if (*version == 2) peek.skip(4);
    ZuByteCursor other = peek;
    // Two cursor copies read the same four bytes while file does not move. If the bytes are short,
    // the little-endian order set above stays and readPrincipal reports the truncation.
    if (peek.readU32LE(&little) == 0 && other.readU32BE(&big) == 0) {
      file.setBigEndian(!(little == expected && big != expected));
    }
  }
  return readPrincipal(file, *version, principal);
}

// Copies a counted string into a caller's area with a terminator.
int copyTerminated(const Counted& value, char* out, uint32_t size, uint32_t* length) {
  // The terminator needs one byte, so a 5-byte value needs size of at least 6. A null area is
  // reported as too small.
  if (out == nullptr || value.length >= size) {
    addError(ZU_ERR_CCACHE_BUFFER_SMALL) << value.length << size;
    return 1;
  }
  if (value.length != 0) memcpy(out, value.data, value.length);
  out[value.length] = 0;
  if (length != nullptr) *length = value.length;
  return 0;
}

int expectSame(const Counted& expected, const Counted& found) {
  if (found.equals(expected)) return 0;
  addError(ZU_ERR_CCACHE_PRINCIPAL) << expected.view() << found.view();
  return 1;
}

}  // namespace

ZuCredCache::~ZuCredCache() {
  // The contents are wiped before being freed because they hold keys and tickets.
  if (file_ != 0) bosFileClose(file_);
  dropContents();
  free(contents_);
  free(debugLog_);
}

void ZuCredCache::dropContents() {
  // The whole capacity is wiped, not just size_, and the buffer is kept for the next read. A
  // modified_ of -1 marks that no contents are held.
  if (contents_ != nullptr) zuWipeSecret(contents_, capacity_);
  size_ = 0;
  modified_ = -1;
  startOffset_ = 0;
  version_ = 0;
}

int ZuCredCache::setDebugLog(const char* path) {
  char* copy = nullptr;
  if (path != nullptr) {
    // The copy is made before the old path is freed, so a failed copy leaves the old log in use. A
    // null path stops logging, since debugLine returns on null.
    copy = strdup(path);
    if (copy == nullptr) {
      ZuErrorKeeper::addMemoryError();
      return 1;
    }
  }
  free(debugLog_);
  debugLog_ = copy;
  return 0;
}

int ZuCredCache::init(const char* path) {
  debugLine(debugLog_, "ZuCredCache::init (%s)\n", path != nullptr ? path : "");
  // Any previous file and contents are given up first, so a failed init leaves no file open.
  if (file_ != 0) bosFileClose(file_);
  file_ = 0;
  dropContents();
  char name[ZU_PATH_AREA];
  // The path and its terminator must fit in ZU_PATH_AREA.
  if (path == nullptr || strlen(path) >= sizeof name) {
    bosMapError(path == nullptr ? ENOENT : ENAMETOOLONG, path != nullptr ? path : "");
    debugLine(debugLog_, "bosFileOpen failed\n");
    return 1;
  }
  memcpy(name, path, strlen(path) + 1);
  int descriptor = 0;
  // Descriptor 0 counts as failure because a file_ of 0 means that no file is open.
  if (bosFileOpen(name, 0, &descriptor) != 0 || descriptor == 0) {
    debugLine(debugLog_, "bosFileOpen failed\n");
    return 1;
  }
  file_ = descriptor;
  return 0;
}

int ZuCredCache::refresh() {
  if (file_ == 0) {
    addError(ZU_ERR_CCACHE_READ) << int32_t{EBADF};
    return 1;
  }
  struct stat status;
  if (fstat(file_, &status) != 0) {
    int error = errno;
    debugLine(debugLog_, "fstat failed: %d\n", error);
    addError(ZU_ERR_CCACHE_READ) << error;
    return 1;
  }
  // The modification time is taken in nanoseconds since the epoch and compared whole with
  // modified_.
  int64_t modified = static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  debugLine(debugLog_, "Time\tfile: %d, last: %d\n", static_cast<int>(status.st_mtim.tv_sec),
            modified_ < 0 ? 0 : static_cast<int>(modified_ / 1000000000));
  debugLine(debugLog_, "Size\tfile: %d, last: %d\n", static_cast<int>(status.st_size & 0x7FFFFFFF),
            static_cast<int>(size_));
  // A cache rewritten within the same second still shows in the
  // nanoseconds or the size.
  if (modified == modified_ && static_cast<off_t>(size_) == status.st_size) return 0;
  // From here on, a failure leaves size_ at 0 and modified_ at -1, so the next call reads the file
  // again.
  dropContents();
  if (status.st_size > kLargestFile) {
    addError(ZU_ERR_CCACHE_READ) << int32_t{EFBIG};
    return 1;
  }
  auto fileSize = static_cast<uint32_t>(status.st_size);
  // The buffer only grows, and at least one byte is allocated, so an empty file still has a
  // contents_ block.
  if (fileSize > capacity_ || contents_ == nullptr) {
    free(contents_);
    capacity_ = 0;
    contents_ = static_cast<unsigned char*>(malloc(fileSize != 0 ? fileSize : 1));
    if (contents_ == nullptr) {
      ZuErrorKeeper::addMemoryError();
      return 1;
    }
    capacity_ = fileSize != 0 ? fileSize : 1;
  }
  uint32_t got = 0;
  // errno is cleared so that a short read which sets no errno reports 0.
  errno = 0;
  bosFileRead(file_, 0, contents_, fileSize, &got);
  if (got == static_cast<uint32_t>(-1)) {
    int error = errno;
    debugLine(debugLog_, "bosFileRead failed\n");
    addError(ZU_ERR_CCACHE_READ) << error;
    return 1;
  }
  // On a short read, the partly read secrets are wiped before returning.
  if (got < fileSize) {
    addError(ZU_ERR_CCACHE_READ) << int32_t{errno};
    zuWipeSecret(contents_, capacity_);
    return 1;
  }
  debugLine(debugLog_, "Read %d bytes\n", static_cast<int>(got));
  size_ = got;
  modified_ = modified;
  return 0;
}

int ZuCredCache::getTicketGrantingTicket(char* realm, uint32_t realmSize, uint32_t* realmLength, char* user,
                                         uint32_t userSize, uint32_t* userLength, unsigned char* ticket,
                                         uint32_t ticketSize, uint32_t* ticketLength, unsigned char* key,
                                         uint32_t* times) {
  if (refresh() != 0) return 1;
  CacheReader file(contents_, size_);
  Principal owner;
  if (readHeader(file, &version_, &owner) != 0) return 1;
  // The default principal must have exactly one component, the user, besides the realm.
  if (owner.count != 1) {
    addError(ZU_ERR_CCACHE_COMPONENTS) << owner.count;
    return 1;
  }
  if (copyTerminated(owner.realm, realm, realmSize, realmLength) != 0 ||
      copyTerminated(owner.first, user, userSize, userLength) != 0) {
    return 1;
  }
  // The Kerberos library keeps settings of its own in entries ahead of
  // the tickets: they are not the ticket-granting ticket.
  Credential found;
  // The first entry that is not a configuration entry is taken as the ticket-granting ticket.
  // Running out of data before one is found is reported as truncation.
  do {
    found = Credential();
    if (readCredential(file, version_, &found) != 0) return 1;
  } while (found.isConfiguration());

  if (found.client.count != 1) {
    addError(ZU_ERR_CCACHE_CRED_COMPONENTS) << found.client.count << 1u;
    return 1;
  }
  if (expectSame(owner.realm, found.client.realm) != 0 || expectSame(owner.first, found.client.first) != 0) {
    return 1;
  }
  if (found.server.count != 2) {
    addError(ZU_ERR_CCACHE_CRED_COMPONENTS) << found.server.count << 2u;
    return 1;
  }
  // The expected server is krbtgt followed by the owner's realm, within the owner's realm.
  Counted service = {reinterpret_cast<const unsigned char*>(kTicketGrantingService),
                     static_cast<uint32_t>(strlen(kTicketGrantingService))};
  if (expectSame(owner.realm, found.server.realm) != 0 || expectSame(service, found.server.first) != 0 ||
      expectSame(owner.realm, found.server.second) != 0) {
    return 1;
  }
  if (found.keyType != kDesCbcCrc && found.keyType != kDesCbcMd5) {
    char number[TYPE_NAME_AREA];
    addError(ZU_ERR_CCACHE_TGT_KEY_TYPE)
        << encryptionTypeToString(kDesCbcCrc, number) << encryptionTypeToString(kDesCbcMd5, number)
        << encryptionTypeToString(found.keyType, number);
    return 1;
  }
  if (found.key.length != KEY_SIZE) {
    addError(ZU_ERR_CCACHE_KEY_LENGTH) << KEY_SIZE << found.key.length;
    return 1;
  }
  if ((found.flags & kRenewableFlag) != 0) {
    addError(ZU_ERR_CCACHE_TGT_FLAGS);
    return 1;
  }
  // The ticket is binary and gets no terminator, so it may fill ticketSize exactly, unlike the
  // realm and user copies.
  if (ticket == nullptr || found.ticket.length > ticketSize) {
    addError(ZU_ERR_CCACHE_BUFFER_SMALL) << found.ticket.length << ticketSize;
    return 1;
  }
  if (found.ticket.length != 0) memcpy(ticket, found.ticket.data, found.ticket.length);
  if (ticketLength != nullptr) *ticketLength = found.ticket.length;
  memcpy(key, found.key.data, KEY_SIZE);
  if (times != nullptr) memcpy(times, found.times, sizeof found.times);
  // getSessionKey starts its search from here, past the ticket-granting ticket.
  startOffset_ = static_cast<uint32_t>(found.end);
  return 0;
}

int ZuCredCache::getSessionKey(const char* client, uint32_t clientLength, const char* server,
                               uint32_t serverLength, int32_t encryptionType, unsigned char* key,
                               uint32_t* times) {
  // A null name is searched with length 0, which matches only an empty realm or component.
  if (client == nullptr) clientLength = 0;
  if (server == nullptr) serverLength = 0;
  if (refresh() != 0) return 1;
  CacheReader file(contents_, size_);
  Principal owner;
  if (readHeader(file, &version_, &owner) != 0) return 1;
  // Without a ticket-granting ticket read earlier, the search starts right after the default
  // principal.
  if (startOffset_ != 0 && file.seek(startOffset_) != 0) return 1;

  bool clientSeen = false;
  bool otherTypeSeen = false;
  uint16_t otherType = 0;
  while (!file.atEnd()) {
    Credential found;
    if (readCredential(file, version_, &found) != 0) return 1;
    if (found.isConfiguration()) continue;
    // names matches the realm or any component, so a client given as just its realm matches every
    // credential of that realm.
    if (!found.client.names(file, client, clientLength)) continue;
    clientSeen = true;
    if (!found.server.names(file, server, serverLength)) continue;
    // The length is checked on the first credential whose names match, before its type, so a wrong
    // length ends the search even when a later credential would fit.
    if (found.key.length != KEY_SIZE) {
      addError(ZU_ERR_CCACHE_KEY_LENGTH) << KEY_SIZE << found.key.length;
      return 1;
    }
    // An encryptionType of 0 takes the first matching credential of any type.
    if (encryptionType == 0 || static_cast<int32_t>(found.keyType) == encryptionType) {
      memcpy(key, found.key.data, KEY_SIZE);
      if (times != nullptr) memcpy(times, found.times, sizeof found.times);
      return 0;
    }
    otherTypeSeen = true;
    // Only the last mismatching type is kept for the error.
    otherType = found.keyType;
  }
  if (otherTypeSeen) {
    char wanted[TYPE_NAME_AREA];
    char last[TYPE_NAME_AREA];
    addError(ZU_ERR_CCACHE_ENCTYPE) << encryptionTypeToString(encryptionType, wanted)
                                    << encryptionTypeToString(otherType, last);
    return 1;
  }
  // The error names the server when some credential matched the client, and the client when none
  // did.
  if (clientSeen) {
    addError(ZU_ERR_CCACHE_NOT_FOUND)
        << ZuSubString(reinterpret_cast<const unsigned char*>(server), serverLength);
  } else {
    addError(ZU_ERR_CCACHE_NOT_FOUND)
        << ZuSubString(reinterpret_cast<const unsigned char*>(client), clientLength);
  }
  return 1;
}

const char* ZuCredCache::encryptionTypeToString(int32_t type, char* buffer) {
  static const struct {
    int32_t type;
    const char* name;
  } names[] = {
      {0, "none"},
      {1, "des-cbc-crc"},
      {2, "des-cbc-md4"},
      {3, "des-cbc-md5"},
      {4, "des-cbc-raw"},
      {5, "des3-cbc-sha"},
      {6, "des3-cbc-raw"},
      {8, "des3-hmac-sha1"},
      {16, "des3-cbc-sha1"},
      {17, "aes128-cts-hmac-sha1-96"},
      {18, "aes256-cts-hmac-sha1-96"},
      {23, "arcfour-hmac-md5"},
      {24, "arcfour-hmac-exp"},
  };
  for (const auto& entry : names) {
    if (entry.type == type) return entry.name;
  }
  // Unknown types are written in decimal into the caller's TYPE_NAME_AREA buffer. Known types
  // return a static string and leave buffer untouched.
  snprintf(buffer, TYPE_NAME_AREA, "%d", static_cast<int>(type));
  return buffer;
}
