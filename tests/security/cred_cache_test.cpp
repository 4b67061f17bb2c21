// The credential cache reader on files built byte by byte: every format
// version and byte order, configuration entries ahead of the tickets,
// refusals, every truncation, session keys of service tickets, and
// reading again when the file changes.
#include "zu/security/cred_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "security/cred_cache_builder.h"
#include "support/test_support.h"
#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "zu/core/error.h"

namespace {

using zutest::CacheCredential;
using zutest::CacheFile;
using zutest::CachePrincipal;

// A second key, used after the rewrite so the two reads can be told apart and both keys can be
// searched for in the log.
const std::string kOtherKey("\xA1\xB2\xC3\xD4\xE5\xF6\x07\x18", 8);

// Copies exactly 8 bytes, which is the key buffer size used throughout.
std::string keyOf(const unsigned char* key) { return std::string(reinterpret_cast<const char*>(key), 8); }

std::string narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
  return out;
}

// What one ticket-granting ticket read gives.
struct TgtRead {
  int result = -1;
  char realm[64] = {};
  uint32_t realmLength = 0;
  char user[64] = {};
  uint32_t userLength = 0;
  unsigned char ticket[256] = {};
  uint32_t ticketLength = 0;
  unsigned char key[8] = {};
  uint32_t times[4] = {};
};

// realmSize and ticketSize are passed as the buffer sizes even though the arrays are larger. This
// lets cases shrink them to test refusal, while the user buffer always gets its full size.
TgtRead readTgt(ZuCredCache& cache, uint32_t realmSize = 64, uint32_t ticketSize = 256) {
  TgtRead r;
  // Returns 0 when a usable ticket was read and 1 otherwise. The lengths, key and times are filled
  // through the pointers.
  r.result =
      cache.getTicketGrantingTicket(r.realm, realmSize, &r.realmLength, r.user, sizeof r.user, &r.userLength,
                                    r.ticket, ticketSize, &r.ticketLength, r.key, r.times);
  return r;
}

// A cache as the Kerberos library writes it: settings first.
std::string typicalCache(uint8_t version, bool bigEndian) {
  CacheFile file(version, bigEndian);
  file.principal(zutest::cacheOwner());
  file.configuration(zutest::cacheOwner(), "fast_avail", "yes");
  CacheCredential tgt = zutest::ticketGrantingTicket();
  tgt.addresses = {{2, std::string("\x7F\x00\x00\x01", 4)}};
  tgt.authorization = {{1, "ad-data"}};
  file.credential(tgt);
  return file.bytes();
}

TEST(ZuCredCache, ReadsTheTicketGrantingTicketOfEveryVersionAndByteOrder) {
  struct Case {
    uint8_t version;
    bool bigEndian;
  };
  // Byte order matters only in versions 1 and 2, because CacheFile forces big-endian for 3 and 4.
  const Case cases[] = {{1, false}, {1, true}, {2, false}, {2, true}, {3, true}, {4, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << int{c.version} << (c.bigEndian ? " big" : " little"));
    zutest::ScratchDir dir;
    zutest::ErrorListScope errors;
    ZuCredCache cache;
    ASSERT_EQ(cache.init(dir.write("cc", typicalCache(c.version, c.bigEndian)).c_str()), 0);
    TgtRead r = readTgt(cache);
    // When the read fails, the last error number is printed with the assertion.
    ASSERT_EQ(r.result, 0) << errors.lastNumber();
    EXPECT_STREQ(r.realm, "ZU.TEST");
    EXPECT_EQ(r.realmLength, 7u);
    EXPECT_STREQ(r.user, "alice");
    EXPECT_EQ(r.userLength, 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.ticket), r.ticketLength), "TICKET-BYTES");
    EXPECT_EQ(keyOf(r.key), zutest::ticketGrantingTicket().key);
    EXPECT_EQ(r.times[0], 1000u);
    EXPECT_EQ(r.times[3], 3000u);
    EXPECT_EQ(cache.getVersion(), c.version);
    EXPECT_EQ(errors.list().getCount(), 0u);
  }
}

// Each way a cache can fail to hold a usable ticket-granting ticket, with
// the error and the words its text must carry.
TEST(ZuCredCache, RefusesWhatIsNotAUsableTicketGrantingTicket) {
  struct Case {
    const char* what;
    std::function<std::string()> bytes;
    uint16_t error;
    const char* text;
    uint32_t realmSize = 64;
    uint32_t ticketSize = 256;
  };
  // Returns a generator that builds a version 4 cache holding the owner and one ticket-granting
  // ticket altered by change. The bytes are made only when the case runs.
  auto withTgt = [](std::function<void(CacheCredential&)> change) {
    return [change] {
      CacheCredential tgt = zutest::ticketGrantingTicket();
      change(tgt);
      return CacheFile(4).principal(zutest::cacheOwner()).credential(tgt).bytes();
    };
  };
  const std::vector<Case> cases = {
      {"AES key", withTgt([](CacheCredential& c) { c.keyType = 18; }), 2804,
       "des-cbc-crc or des-cbc-md5, but uses aes256-cts-hmac-sha1-96"},
      {"unknown key type", withTgt([](CacheCredential& c) { c.keyType = 99; }), 2804, "but uses 99."},
      {"long DES key", withTgt([](CacheCredential& c) { c.key = std::string(16, 'k'); }), 2797,
       "must be 8 bytes long, but is 16 bytes long"},
      {"renewable", withTgt([](CacheCredential& c) { c.flags |= 0x00800000; }), 2805, "renewable"},
      {"other client", withTgt([](CacheCredential& c) { c.client.components = {"bob"}; }), 2802,
       "names bob where alice is expected"},
      {"other service", withTgt([](CacheCredential& c) {
         c.server.components = {"krbtgt", "OTHER"};
       }),
       2802, "names OTHER where ZU.TEST is expected"},
      {"three-part service", withTgt([](CacheCredential& c) { c.server.components.push_back("x"); }), 2801,
       "has 3 components; 2 are expected"},
      {"two-part owner",
       [] {
         // The owner principal has two components and no credential follows, so the owner itself
         // is refused.
         return CacheFile(4).principal({"ZU.TEST", {"alice", "admin"}}).bytes();
       },
       2800, "has 2 components"},
      {"huge component count", [] { return CacheFile(3).u32(1).u32(0xFFFFFFFF).data("ZU.TEST").bytes(); },
       2796, "truncated"},
      {"huge length", [] { return CacheFile(3).u32(1).u32(1).u32(0xFFFFFFF0).bytes(); }, 2796,
       "4294967294 bytes were needed, the file holds 14"},
      {"settings only",
       [] {
         return CacheFile(4)
             .principal(zutest::cacheOwner())
             .configuration(zutest::cacheOwner(), "pa_type", "2")
             .bytes();
       },
       2796, "truncated"},
      {"not a cache", [] { return std::string("\x04\x04rest of a file", 16); }, 2799, "not a Kerberos"},
      {"version 5", [] { return std::string("\x05\x05\x00\x00", 4); }, 2799, "not a Kerberos"},
      {"one byte", [] { return std::string("\x05"); }, 2796, "2 bytes were needed, the file holds 1."},
      {"realm area", [] { return typicalCache(4, true); }, 2798,
       "value of 7 bytes from the Kerberos credential cache does not fit its buffer of 7 bytes", 7},
      {"ticket area", [] { return typicalCache(4, true); }, 2798,
       "value of 12 bytes from the Kerberos credential cache does not fit its buffer of 11 bytes", 64, 11},
  };
  // The cases run in a child because the catalog load is process-wide, and the texts are matched
  // against catalog messages.
  int status = zutest::inChild([&] {
    CHILD_CHECK(bosSetInstallDir(ZU_TEST_BINARY_DIR "/..") == 0);
    bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr);
    for (const Case& c : cases) {
      zutest::ScratchDir dir;
      zutest::ErrorListScope errors;
      ZuCredCache cache;
      CHILD_CHECK(cache.init(dir.write("cc", c.bytes()).c_str()) == 0);
      TgtRead r = readTgt(cache, c.realmSize, c.ticketSize);
      std::string text =
          errors.list().getCount() != 0 ? narrow(errors.list().getLastError()->getErrorTextW()) : "";
      // The first case that does not match prints its actual result, error and text, then returns
      // 1 so the parent's status check fails.
      if (r.result != 1 || errors.lastNumber() != c.error || text.find(c.text) == std::string::npos) {
        fprintf(stderr, "%s: result %d, error %u: %s\n", c.what, r.result, errors.lastNumber(), text.c_str());
        return 1;
      }
      // A refused ticket leaves no key behind.
      CHILD_CHECK(keyOf(r.key) == std::string(8, '\0'));
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// Cut anywhere, a cache reads as truncated (2796), never past its end; cut
// between two entries, the ticket looked for is simply not there (2795).
TEST(ZuCredCache, EveryTruncationFailsCleanly) {
  CacheFile file(4);
  file.principal(zutest::cacheOwner());
  // The sizes recorded after the owner, after the setting and after the ticket-granting ticket are
  // cuts that fall between whole entries. A cut of 0 or inside the header is not in the list and
  // must read as truncated.
  std::vector<size_t> boundaries = {file.bytes().size()};
  file.configuration(zutest::cacheOwner(), "fast_avail", "yes");
  boundaries.push_back(file.bytes().size());
  file.credential(zutest::ticketGrantingTicket());
  boundaries.push_back(file.bytes().size());
  CacheCredential service = zutest::ticketGrantingTicket();
  service.server = {"ZU.TEST", {"HTTP", "web"}};
  file.credential(service);
  const std::string whole = file.bytes();

  zutest::ScratchDir dir;
  for (size_t n = 0; n < whole.size(); ++n) {
    zutest::ErrorListScope errors;
    ZuCredCache cache;
    ASSERT_EQ(cache.init(dir.write("cc", whole.substr(0, n)).c_str()), 0);
    unsigned char key[8] = {};
    // The HTTP entry is the last in the file, so every proper prefix lacks it whole and the lookup
    // fails. Only the error number depends on where the cut falls.
    ASSERT_EQ(cache.getSessionKey("alice", 5, "HTTP", 4, 0, key, nullptr), 1) << n;
    bool boundary = std::find(boundaries.begin(), boundaries.end(), n) != boundaries.end();
    EXPECT_EQ(errors.lastNumber(), boundary ? 2795 : 2796) << n;
  }
  zutest::ErrorListScope errors;
  ZuCredCache cache;
  ASSERT_EQ(cache.init(dir.write("cc", whole).c_str()), 0);
  unsigned char key[8] = {};
  // The uncut file must then find the HTTP key.
  EXPECT_EQ(cache.getSessionKey("alice", 5, "HTTP", 4, 0, key, nullptr), 0);
}

// Service tickets after the ticket-granting ticket, found by the names of
// their principals and chosen by encryption type; settings between them
// are passed over.
TEST(ZuCredCache, SessionKeysOfServiceTickets) {
  // times[2] is set to 4000 plus the key type, so a result shows which entry answered. Type 3, for
  // example, gives 4003.
  auto service = [](const char* name, uint16_t type, const std::string& key) {
    CacheCredential c = zutest::ticketGrantingTicket();
    c.server = {"ZU.TEST", {name, "host.zu.test"}};
    c.keyType = type;
    c.key = key;
    c.times[2] = 4000u + type;
    return c;
  };
  const std::string k1("\x01\x01\x01\x01\x01\x01\x01\x01", 8);
  const std::string k3("\x03\x03\x03\x03\x03\x03\x03\x03", 8);
  struct Case {
    const char* client;
    const char* server;
    int32_t type;
    int result;
    std::string key;    // for 0
    uint16_t error;     // for 1
    const char* param;  // in the error text
  };
  const Case cases[] = {
      {"alice", "HTTP", 0, 0, k1, 0, ""},
      {"alice", "HTTP", 3, 0, k3, 0, ""},
      {"alice", "MSSQLSvc", 1, 1, "", 2803, "encryption type des-cbc-crc"},
      {"alice", "LDAP", 0, 1, "", 2797, "is 32 bytes long"},
      {"alice", "nosuch", 0, 1, "", 2795, "principal nosuch was not"},
      {"carol", "HTTP", 0, 1, "", 2795, "principal carol was not"},
      // The search starts after the ticket-granting ticket.
      {"alice", "krbtgt", 0, 1, "", 2795, "principal krbtgt was not"},
  };
  struct Layout {
    uint8_t version;
    bool bigEndian;
  };
  const Layout layouts[] = {{1, false}, {2, true}, {3, true}, {4, true}};
  int status = zutest::inChild([&] {
    CHILD_CHECK(bosSetInstallDir(ZU_TEST_BINARY_DIR "/..") == 0);
    bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr);
    for (const Layout& layout : layouts) {
      CacheFile file(layout.version, layout.bigEndian);
      file.principal(zutest::cacheOwner()).credential(zutest::ticketGrantingTicket());
      file.credential(service("HTTP", 1, k1)).credential(service("HTTP", 3, k3));
      // A setting named like a service: read as a ticket, its empty key would
      // answer for MSSQLSvc.
      file.configuration(zutest::cacheOwner(), "MSSQLSvc", "x");
      file.credential(service("MSSQLSvc", 3, k3)).credential(service("LDAP", 18, std::string(32, 'a')));
      zutest::ScratchDir dir;
      ZuCredCache cache;
      CHILD_CHECK(cache.init(dir.write("cc", file.bytes()).c_str()) == 0);
      {
        zutest::ErrorListScope errors;
        // The ticket-granting ticket must still read as usable with service tickets and a setting
        // after it.
        TgtRead tgt = readTgt(cache);
        CHILD_CHECK(tgt.result == 0);
      }
      for (const Case& c : cases) {
        zutest::ErrorListScope errors;
        unsigned char key[8] = {};
        uint32_t times[4] = {};
        int result = cache.getSessionKey(c.client, static_cast<uint32_t>(strlen(c.client)), c.server,
                                         static_cast<uint32_t>(strlen(c.server)), c.type, key, times);
        std::string text =
            errors.list().getCount() != 0 ? narrow(errors.list().getLastError()->getErrorTextW()) : "";
        bool good = result == c.result;
        if (result == 0)
          good = good && keyOf(key) == c.key && times[2] == 4000u + static_cast<uint8_t>(c.key[0]);
        if (result == 1)
          good = good && errors.lastNumber() == c.error && text.find(c.param) != std::string::npos;
        if (!good) {
          fprintf(stderr, "version %d, %s/%s type %d: result %d, error %u: %s\n", layout.version, c.client,
                  c.server, c.type, result, errors.lastNumber(), text.c_str());
          return 1;
        }
      }
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// A cache rewritten at once (within the same second) is read again; the
// debug log tells times and sizes but never a key.
TEST(ZuCredCache, ReadsAgainWhenTheFileChangesAndLogsNoKeys) {
  zutest::ScratchDir dir;
  zutest::ErrorListScope errors;
  // write returns the full path of the file it wrote.
  const std::string path = dir.write("cc", typicalCache(4, true));
  ZuCredCache cache;
  ASSERT_EQ(cache.setDebugLog(dir.file("log").c_str()), 0);
  ASSERT_EQ(cache.init(path.c_str()), 0);
  TgtRead first = readTgt(cache);
  ASSERT_EQ(first.result, 0);

  CacheCredential renewed = zutest::ticketGrantingTicket();
  renewed.key = kOtherKey;
  renewed.ticket = "A-NEWER-TICKET";
  // The file is rewritten at once with a different key and ticket. The second read must therefore
  // pick up the change without waiting for its time to move to a later second.
  zutest::writeFile(path, CacheFile(4).principal(zutest::cacheOwner()).credential(renewed).bytes());
  TgtRead second = readTgt(cache);
  ASSERT_EQ(second.result, 0);
  EXPECT_EQ(keyOf(second.key), kOtherKey);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(second.ticket), second.ticketLength), "A-NEWER-TICKET");

  const std::string log = zutest::readFile(dir.file("log"));
  // The log must show the init path, a Time line, and a Size line with the first file's size and
  // "last: 0" before anything was read. It must also show a Read line for that same size.
  EXPECT_NE(log.find("ZuCredCache::init (" + path + ")\n"), std::string::npos);
  EXPECT_NE(log.find("Time\tfile: "), std::string::npos);
  EXPECT_NE(log.find("Size\tfile: " + std::to_string(typicalCache(4, true).size()) + ", last: 0\n"),
            std::string::npos);
  EXPECT_NE(log.find("Read " + std::to_string(typicalCache(4, true).size()) + " bytes\n"), std::string::npos);
  // For both keys, neither the raw bytes nor their first four bytes in lowercase hex (8
  // characters) may appear anywhere in the log.
  for (const std::string& key : {zutest::ticketGrantingTicket().key, kOtherKey}) {
    std::string hex;
    for (unsigned char b : key) {
      char two[3];
      snprintf(two, sizeof two, "%02x", b);
      hex += two;
    }
    EXPECT_EQ(log.find(hex.substr(0, 8)), std::string::npos);
    EXPECT_EQ(log.find(key), std::string::npos);
  }
}

TEST(ZuCredCache, AMissingFileFailsToOpenAndToRead) {
  zutest::ErrorListScope errors;
  ZuCredCache cache;
  // init fails on a missing file. refresh then fails with 2794, and reading a ticket fails as
  // well.
  EXPECT_EQ(cache.init("/nonexistent/zu/krb5cc"), 1);
  EXPECT_NE(errors.lastNumber(), 0);
  EXPECT_EQ(cache.refresh(), 1);
  EXPECT_EQ(errors.lastNumber(), 2794);
  TgtRead r = readTgt(cache);
  EXPECT_EQ(r.result, 1);
}

TEST(ZuCredCache, EncryptionTypeNames) {
  struct Case {
    int32_t type;
    const char* name;
  };
  // Known types give their names. Others, including 7 and the lowest int32 value, are printed in
  // decimal.
  const Case cases[] = {{0, "none"},
                        {1, "des-cbc-crc"},
                        {3, "des-cbc-md5"},
                        {16, "des3-cbc-sha1"},
                        {17, "aes128-cts-hmac-sha1-96"},
                        {18, "aes256-cts-hmac-sha1-96"},
                        {23, "arcfour-hmac-md5"},
                        {24, "arcfour-hmac-exp"},
                        {7, "7"},
                        {99, "99"},
                        {-2147483647 - 1, "-2147483648"}};
  for (const Case& c : cases) {
    char buffer[ZuCredCache::TYPE_NAME_AREA] = {};
    EXPECT_STREQ(ZuCredCache::encryptionTypeToString(c.type, buffer), c.name);
  }
  char buffer[ZuCredCache::TYPE_NAME_AREA];
  // The function returns the buffer it was given when it has to format a number.
  EXPECT_EQ(ZuCredCache::encryptionTypeToString(99, buffer), buffer);
}

}  // namespace
