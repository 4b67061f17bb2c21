// Credential cache files built byte by byte for the tests, in any format
// version and, for the first two versions, either byte order.
#ifndef ZU_TESTS_SECURITY_CRED_CACHE_BUILDER_H
#define ZU_TESTS_SECURITY_CRED_CACHE_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace zutest {

// A principal as the cache stores it. nameType is written only from version 2 on.
struct CachePrincipal {
  std::string realm;
  std::vector<std::string> components;
  uint32_t nameType = 1;
};

// One cache entry. The defaults give a ticket-granting ticket shape with an 8-byte key of type 1,
// and the four times are written in array order.
struct CacheCredential {
  CachePrincipal client;
  CachePrincipal server;
  uint16_t keyType = 1;
  std::string key = std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8);
  uint32_t times[4] = {1000, 1001, 2000, 3000};
  // Written as a single byte, not through u16 or u32.
  uint8_t secondKey = 0;
  uint32_t flags = 0x40000000;  // forwardable
  std::vector<std::pair<uint16_t, std::string>> addresses;
  std::vector<std::pair<uint16_t, std::string>> authorization;
  std::string ticket = "TICKET-BYTES";
  std::string secondTicket;
};

// Each call appends to bytes_, so the order of the calls is the order in the file: header, then
// the owner principal, then credentials.
class CacheFile {
 public:
  // Versions 1 and 2 take the byte order given; 3 and 4 are big-endian.
  explicit CacheFile(uint8_t version, bool bigEndian = true)
      : version_(version), big_(version >= 3 || bigEndian) {
    // Every file starts with the byte 5 and then the version byte.
    bytes_ += '\x05';
    bytes_ += static_cast<char>(version);
    if (version >= 4) {
      // One header field: the KDC time offset (tag 1, 8 bytes).
      raw16(12);
      raw16(1);
      raw16(8);
      raw32(0);
      raw32(0);
    }
  }

  CacheFile& principal(const CachePrincipal& p) {
    // Version 1 writes no name type, and its count includes the realm. For one component such as
    // "alice", it writes 2.
    if (version_ != 1) u32(p.nameType);
    u32(static_cast<uint32_t>(p.components.size() + (version_ == 1 ? 1 : 0)));
    data(p.realm);
    for (const std::string& c : p.components) data(c);
    return *this;
  }

  CacheFile& credential(const CacheCredential& c) {
    principal(c.client);
    principal(c.server);
    u16(c.keyType);
    // Version 3 writes the key type twice, once before the key and once as part of it.
    if (version_ == 3) u16(c.keyType);
    data(c.key);
    for (uint32_t t : c.times) u32(t);
    bytes_ += static_cast<char>(c.secondKey);
    u32(c.flags);
    u32(static_cast<uint32_t>(c.addresses.size()));
    for (const auto& a : c.addresses) {
      u16(a.first);
      data(a.second);
    }
    u32(static_cast<uint32_t>(c.authorization.size()));
    for (const auto& a : c.authorization) {
      u16(a.first);
      data(a.second);
    }
    data(c.ticket);
    data(c.secondTicket);
    return *this;
  }

  // An entry the Kerberos library keeps a setting in.
  CacheFile& configuration(const CachePrincipal& owner, const std::string& key, const std::string& value) {
    CacheCredential c;
    c.client = owner;
    // The X-CACHECONF: server realm marks the entry as a setting. The key type is zero, the key is
    // empty, and the times and flags are zero. The value travels in the ticket field.
    c.server = {"X-CACHECONF:", {"krb5_ccache_conf_data", key}};
    c.keyType = 0;
    c.key.clear();
    for (uint32_t& t : c.times) t = 0;
    c.flags = 0;
    c.ticket = value;
    return credential(c);
  }

  // In little-endian order the low byte comes first; 0x0102 is written as 02 01.
  CacheFile& u16(uint32_t v) {
    if (big_) {
      raw16(v);
    } else {
      bytes_ += static_cast<char>(v & 0xFF);
      bytes_ += static_cast<char>((v >> 8) & 0xFF);
    }
    return *this;
  }
  CacheFile& u32(uint32_t v) {
    if (big_) {
      raw32(v);
    } else {
      for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return *this;
  }
  // Each value is a 32-bit length followed by the raw bytes, so an empty string writes only four
  // zero bytes.
  CacheFile& data(const std::string& d) {
    u32(static_cast<uint32_t>(d.size()));
    bytes_ += d;
    return *this;
  }

  const std::string& bytes() const { return bytes_; }

 private:
  void raw16(uint32_t v) {
    bytes_ += static_cast<char>((v >> 8) & 0xFF);
    bytes_ += static_cast<char>(v & 0xFF);
  }
  // Always big-endian, whatever the file's byte order: the high 16 bits are written first.
  void raw32(uint32_t v) {
    raw16(v >> 16);
    raw16(v & 0xFFFF);
  }

  uint8_t version_;
  bool big_;
  std::string bytes_;
};

// alice@ZU.TEST with a DES ticket-granting ticket.
inline CachePrincipal cacheOwner() { return {"ZU.TEST", {"alice"}}; }
inline CacheCredential ticketGrantingTicket() {
  CacheCredential c;
  c.client = cacheOwner();
  c.server = {"ZU.TEST", {"krbtgt", "ZU.TEST"}};
  return c;
}

}  // namespace zutest

#endif
