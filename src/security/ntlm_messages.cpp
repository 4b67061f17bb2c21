// The NTLM messages: NEGOTIATE, the reading of CHALLENGE, AUTHENTICATE and
// the computations behind its responses.
#include "zu/security/ntlm_messages.h"

#include <sys/random.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "mds/wipe.h"
#include "security/ntlm_input_stream.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"

namespace {

// parseBytes compares only the first seven bytes, so the closing zero of a received signature is
// not checked.
constexpr unsigned char kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
// Fixed part of NEGOTIATE: 8 signature, 4 type, 4 flags, 8 domain fields, 8 workstation fields and
// 8 version bytes. The payload starts at this offset.
constexpr uint32_t kNegotiateHeader = 40;
// Fixed part of AUTHENTICATE: 8 signature, 4 type, six 8-byte field descriptors (48), 4 flags and
// 8 version bytes.
constexpr uint32_t kAuthenticateHeader = 72;
constexpr uint32_t kChallengeType = 2;
// Written as the last version byte of each outgoing message. A CHALLENGE must carry the same value
// or it is refused.
constexpr uint8_t kRevision = 15;
constexpr uint8_t kVersionMajor = 5;
constexpr uint8_t kVersionMinor = 1;
constexpr uint16_t kVersionBuild = 2600;
// Lengths travel in 16-bit fields, so every payload text or response must stay within this many
// bytes.
constexpr uint32_t kFieldLimit = 0xFFFF;  // the 16-bit length fields
constexpr int32_t kNullTerminated = -3;

// Target information identifiers.
enum : uint16_t {
  kAvEOL = 0,
  kAvNbComputerName = 1,
  kAvNbDomainName = 2,
  kAvDnsComputerName = 3,
  kAvDnsDomainName = 4,
  kAvDnsTreeName = 5,
  kAvFlags = 6,
  kAvTimestamp = 7,
  kAvSingleHost = 8,
  kAvTargetName = 9,
  kAvChannelBindings = 10,
};

// A caller's length in units: -3 counts to the zero unit, a null text is
// empty; a negative length or a text whose bytes overflow a field is
// refused (7861 with what).
int resolveLength(const char16_t* text, int32_t length, const char* what, uint32_t* count) {
  // A null text counts as empty whatever its length. Example: length -3 on "AB" followed by a zero
  // unit gives 2. Length 40000 gives 80000 bytes, over the field limit, and is refused.
  uint64_t units = 0;
  if (text != nullptr && length == kNullTerminated) {
    while (text[units] != 0) ++units;
  } else if (text != nullptr && length < 0) {
    addError(ZU_ERR_NTLM_BAD_LENGTH) << what << length;
    return 1;
  } else if (text != nullptr) {
    units = static_cast<uint64_t>(length);
  }
  if (2 * units > kFieldLimit) {
    addError(ZU_ERR_NTLM_BAD_LENGTH) << what << units;
    return 1;
  }
  *count = static_cast<uint32_t>(units);
  return 0;
}

// Upper-cases count units into out (count units). A text whose upper case
// has another length, or that ICU refuses, is copied unchanged.
void upperInto(const char16_t* text, uint32_t count, char16_t* out) {
  // With count 0 nothing is written. ICU gets room for exactly count units, so an upper case that
  // grows overflows, fails and falls back to the copy.
  if (count == 0) return;
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n =
      u_strToUpper(out, static_cast<int32_t>(count), text, static_cast<int32_t>(count), "", &status);
  if (U_FAILURE(status) || n != static_cast<int32_t>(count)) std::memcpy(out, text, 2 * size_t{count});
}

int copyUpper(const char16_t* text, uint32_t count, ZuStringW& out) {
  // The temporary buffer is freed whatever out.initialize returns.
  auto* upper = static_cast<char16_t*>(ramAllocC(2 * size_t{count}));
  if (upper == nullptr) return 1;
  upperInto(text, count, upper);
  const int result = out.initialize(upper, count);
  ramFreeC(upper);
  return result;
}

// count / 2 units of text from in into out.
int readText(NTLMByteArrayInputStream& in, uint32_t bytes, ZuStringW& out) {
  // An odd byte count drops its last byte. Example: 5 bytes give 2 units. The read fails when the
  // stream holds fewer bytes.
  const uint32_t units = bytes / 2;
  auto* text = static_cast<char16_t*>(ramAllocC(2 * size_t{units}));
  if (text == nullptr) return 1;
  int result = in.readChars(text, units);
  if (result == 0) result = out.initialize(text, units);
  ramFreeC(text);
  return result;
}

// A copy of count bytes from in, replacing *to. 0/1.
int readCopy(NTLMByteArrayInputStream& in, uint32_t count, unsigned char** to) {
  // The old buffer is freed first. After a failed allocation *to is null. After a failed read, *to
  // keeps the new buffer for the owner to free.
  ramFreeC(*to);
  *to = static_cast<unsigned char*>(ramAllocC(count));
  if (*to == nullptr) return 1;
  return in.readBytes(*to, count);
}

// Bytes from the kernel's random source.
int systemRandom(unsigned char* out, size_t count) {
  // getrandom may fill fewer bytes than asked, so the loop continues from where it stopped. An
  // interrupted call is retried.
  size_t filled = 0;
  while (filled < count) {
    const ssize_t got = getrandom(out + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      addError(ZU_ERR_NTLM_CRYPTO_FAILED) << "getrandom";
      return 1;
    }
    filled += static_cast<size_t>(got);
  }
  return 0;
}

// reserve is passed to reset ahead of writing. The results are or-ed, so every write runs and any
// single failure makes the sum nonzero.
int writeHeader(NTLMByteArrayOutputStream& out, uint32_t type, uint32_t reserve) {
  if (out.reset(reserve) != 0) return 1;
  return out.writeBytes(kSignature, sizeof kSignature) | out.writeInt(type);
}

// Length, maximum length (the same) and offset of one payload field.
int writeFields(NTLMByteArrayOutputStream& out, uint32_t length, uint32_t offset) {
  // length is narrowed to 16 bits. The shown callers keep it within kFieldLimit through
  // resolveLength and the length checks.
  return out.writeShort(static_cast<uint16_t>(length)) | out.writeShort(static_cast<uint16_t>(length)) |
         out.writeInt(offset);
}

int writeVersion(NTLMByteArrayOutputStream& out) {
  // Eight bytes in all: major, minor, the 16-bit build, three zero bytes and the revision.
  const unsigned char revision[4] = {0, 0, 0, kRevision};
  return out.writeByte(kVersionMajor) | out.writeByte(kVersionMinor) | out.writeShort(kVersionBuild) |
         out.writeBytes(revision, sizeof revision);
}

// The message into the caller's buffer. A buffer too small gets what fits,
// and the call fails: a cut message is no message.
int deliver(const NTLMByteArrayOutputStream& out, unsigned char* buffer, uint32_t size, uint32_t* length) {
  // A null buffer is treated as size 0. The call then fails, and the error carries the size the
  // message needs.
  const uint32_t copied = out.dumpBytes(buffer, buffer != nullptr ? size : 0);
  if (length != nullptr) *length = copied;
  if (copied < out.size()) {
    addError(ZU_ERR_SECURITY_BUFFER_SMALL) << out.size() << size;
    return 1;
  }
  return 0;
}

// step names the call that has to succeed before this one.
int outOfOrder(const char* step) {
  addError(ZU_ERR_NTLM_OUT_OF_ORDER) << step;
  return 1;
}

}  // namespace

// Appends "NAME|" for each set bit, in table order, so the text keeps a trailing "|". Bits missing
// from the table are ignored. The first failed concat stops the loop with the names appended so
// far.
int concatNegotiateFlags(uint32_t flags, ZuStringW& text) {
  static constexpr struct {
    uint32_t bit;
    const char16_t* name;
  } kNames[] = {
      {ZU_NTLM_NEGOTIATE_56, u"NEGOTIATE_56|"},
      {ZU_NTLM_NEGOTIATE_KEY_EXCH, u"NEGOTIATE_KEY_EXCH|"},
      {ZU_NTLM_NEGOTIATE_128, u"NEGOTIATE_128|"},
      {ZU_NTLM_NEGOTIATE_VERSION, u"NEGOTIATE_VERSION|"},
      {ZU_NTLM_NEGOTIATE_TARGET_INFO, u"NEGOTIATE_TARGET_INFO|"},
      {ZU_NTLM_REQUEST_NON_NT_SESSION_KEY, u"REQUEST_NON_NT_SESSION_KEY|"},
      {ZU_NTLM_NEGOTIATE_IDENTIFY, u"NEGOTIATE_IDENTIFY|"},
      {ZU_NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY, u"NEGOTIATE_EXTENDED_SESSIONSECURITY|"},
      {ZU_NTLM_TARGET_TYPE_SERVER, u"TARGET_TYPE_SERVER|"},
      {ZU_NTLM_TARGET_TYPE_DOMAIN, u"TARGET_TYPE_DOMAIN|"},
      {ZU_NTLM_NEGOTIATE_ALWAYS_SIGN, u"NEGOTIATE_ALWAYS_SIGN|"},
      {ZU_NTLM_NEGOTIATE_OEM_WORKSTATION_SUPPLIED, u"NEGOTIATE_OEM_WORKSTATION_SUPPLIED|"},
      {ZU_NTLM_NEGOTIATE_OEM_DOMAIN_SUPPLIED, u"NEGOTIATE_OEM_DOMAIN_SUPPLIED|"},
      {ZU_NTLM_NEGOTIATE_ANONYMOUS, u"NEGOTIATE_ANONYMOUS|"},
      {ZU_NTLM_NEGOTIATE_NTLM, u"NEGOTIATE_NTLM|"},
      {ZU_NTLM_NEGOTIATE_LM_KEY, u"NEGOTIATE_LM_KEY|"},
      {ZU_NTLM_NEGOTIATE_DATAGRAM, u"NEGOTIATE_DATAGRAM|"},
      {ZU_NTLM_NEGOTIATE_SEAL, u"NEGOTIATE_SEAL|"},
      {ZU_NTLM_NEGOTIATE_SIGN, u"NEGOTIATE_SIGN|"},
      {ZU_NTLM_REQUEST_TARGET, u"REQUEST_TARGET|"},
      {ZU_NTLM_NEGOTIATE_OEM, u"NEGOTIATE_OEM|"},
      {ZU_NTLM_NEGOTIATE_UNICODE, u"NEGOTIATE_UNICODE|"},
  };
  for (const auto& entry : kNames) {
    if ((flags & entry.bit) != 0 && text.concat(entry.name) != 0) return 1;
  }
  return 0;
}

// ---- NTLMNegotiateMessage ----

int NTLMNegotiateMessage::initialize(const char16_t* domain, int32_t domainLength,
                                     const char16_t* workstation, int32_t workstationLength) {
  // Cleared first, so a failed re-initialization leaves the message refusing getBytes instead of
  // sending the older values.
  initialized_ = 0;
  if (domain == nullptr) {
    addError(ZU_ERR_NTLM_NO_DOMAIN);
    return 1;
  }
  if (workstation == nullptr) {
    addError(ZU_ERR_NTLM_NO_WORKSTATION);
    return 1;
  }
  uint32_t domainCount = 0;
  uint32_t workstationCount = 0;
  // Each text is checked, and the domain is checked before the workstation; only then are both
  // stored in upper case. A failure stops at that step.
  if (resolveLength(domain, domainLength, "domain", &domainCount) != 0 ||
      resolveLength(workstation, workstationLength, "workstation", &workstationCount) != 0 ||
      copyUpper(domain, domainCount, domain_) != 0 ||
      copyUpper(workstation, workstationCount, workstation_) != 0) {
    return 1;
  }
  initialized_ = 1;
  return 0;
}

// The payload follows the fixed part: the domain, then the workstation. Example: domain "AB" (4
// bytes) and workstation "W1" (4 bytes) give offsets 40 and 44 and a 48-byte message.
int NTLMNegotiateMessage::getBytes(unsigned char* buffer, uint32_t size, uint32_t* length) {
  if (length != nullptr) *length = 0;
  if (initialized_ == 0) return outOfOrder("NTLMNegotiateMessage::initialize");
  const uint32_t domainBytes = 2 * domain_.getLength();
  const uint32_t workstationBytes = 2 * workstation_.getLength();
  if (writeHeader(output_, 1, kNegotiateHeader + domainBytes + workstationBytes) != 0 ||
      output_.writeInt(FLAGS) != 0 || writeFields(output_, domainBytes, kNegotiateHeader) != 0 ||
      writeFields(output_, workstationBytes, kNegotiateHeader + domainBytes) != 0 ||
      writeVersion(output_) != 0 || output_.writeChars(domain_.getData(), domain_.getLength()) != 0 ||
      output_.writeChars(workstation_.getData(), workstation_.getLength()) != 0) {
    return 1;
  }
  return deliver(output_, buffer, size, length);
}

// ---- NTLMChallengeMessage ----

NTLMChallengeMessage::~NTLMChallengeMessage() { clear(); }

// Frees the two owned buffers and zeroes every parsed value. parseBytes calls it first, so a
// failed parse leaves only what that parse read.
void NTLMChallengeMessage::clear() {
  versionMajor_ = 0;
  versionMinor_ = 0;
  versionBuild_ = 0;
  std::memset(signature_, 0, sizeof signature_);
  messageType_ = 0;
  negotiateFlags_ = 0;
  std::memset(serverChallenge_, 0, sizeof serverChallenge_);
  for (ZuStringW* text : {&targetName_, &netbiosComputer_, &netbiosDomain_, &dnsComputer_, &dnsDomain_,
                          &dnsTree_, &avTargetName_}) {
    text->initialize(nullptr);
  }
  avFlags_ = 0;
  timestampLow_ = 0;
  timestampHigh_ = 0;
  ramFreeC(channelBindings_);
  channelBindings_ = nullptr;
  channelBindingsLength_ = 0;
  ramFreeC(targetInfo_);
  targetInfo_ = nullptr;
  targetNameLength_ = 0;
  targetNameOffset_ = 0;
  targetInfoLength_ = 0;
  targetInfoOffset_ = 0;
}

// Reads in order: the signature, the type, the target-name descriptor, the flags and the server
// challenge. After 8 skipped bytes come the target-info descriptor and the version, whose last
// byte must be the revision. Each read is bounds-checked, so a short message fails with 2813.
int NTLMChallengeMessage::parseBytes(const unsigned char* bytes, uint32_t length) {
  clear();
  // With null bytes the stream is empty, and the first read fails.
  NTLMByteArrayInputStream input(bytes, bytes != nullptr ? length : 0);
  uint8_t revision = 0;
  if (input.readBytes(signature_, sizeof signature_) != 0) return 1;
  if (std::memcmp(signature_, kSignature, 7) != 0) {
    addError(ZU_ERR_NTLM_NOT_CHALLENGE);
    return 1;
  }
  if (input.readInt(&messageType_) != 0) return 1;
  if (messageType_ != kChallengeType) {
    addError(ZU_ERR_NTLM_NOT_CHALLENGE);
    return 1;
  }
  if (input.readShort(&targetNameLength_) != 0) return 1;
  // Skips the maximum-length field; only the length is used.
  input.skip(2);
  if (input.readInt(&targetNameOffset_) != 0 || input.readInt(&negotiateFlags_) != 0 ||
      input.readBytes(serverChallenge_, sizeof serverChallenge_) != 0) {
    return 1;
  }
  input.skip(8);
  if (input.readShort(&targetInfoLength_) != 0) return 1;
  input.skip(2);
  if (input.readInt(&targetInfoOffset_) != 0 || input.readByte(&versionMajor_) != 0 ||
      input.readByte(&versionMinor_) != 0 || input.readShort(&versionBuild_) != 0) {
    return 1;
  }
  // Skips the three reserved version bytes before the revision.
  input.skip(3);
  if (input.readByte(&revision) != 0) return 1;
  if (revision != kRevision) {
    addError(ZU_ERR_NTLM_NOT_CHALLENGE);
    return 1;
  }
  // An empty field's offset means nothing, so it is not followed.
  if (targetNameLength_ != 0) {
    NTLMByteArrayInputStream name;
    // window checks offset plus length against the whole message, so a bad offset fails instead of
    // reading beyond it.
    if (input.window(targetNameOffset_, targetNameLength_, &name) != 0 ||
        readText(name, targetNameLength_, targetName_) != 0) {
      return 1;
    }
  }
  // Without the target-info flag nothing more is read. targetInfo_ stays null, and
  // computeNTLM2Response then sends an empty list.
  if ((negotiateFlags_ & ZU_NTLM_NEGOTIATE_TARGET_INFO) == 0) return 0;
  // Kept raw: the NTLMv2 response carries it back to the server.
  NTLMByteArrayInputStream info;
  if (input.window(targetInfoOffset_, targetInfoLength_, &info) != 0 ||
      readCopy(info, targetInfoLength_, &targetInfo_) != 0) {
    return 1;
  }
  return parseAttributeValuePairs();
}

// Each pair is a 16-bit id and a 16-bit length, followed by the value. Only an EOL pair ends the
// loop; bytes that run out before it fail at readShort. Example: 02 00 04 00 'D' 00 'M' 00 sets
// the NetBIOS domain to "DM".
int NTLMChallengeMessage::parseAttributeValuePairs() {
  NTLMByteArrayInputStream pairs(targetInfo_, targetInfo_ != nullptr ? targetInfoLength_ : 0);
  for (;;) {
    uint16_t id = 0;
    uint16_t length = 0;
    if (pairs.readShort(&id) != 0 || pairs.readShort(&length) != 0) return 1;
    // Each value is read through a cursor of its own length, so a value
    // never reaches into the next pair.
    NTLMByteArrayInputStream value;
    // The value window starts at the current position without moving it; the skip at the end of
    // the loop moves past the value.
    if (pairs.window(pairs.getCurrentPosition(), length, &value) != 0) return 1;
    int result = 0;
    switch (id) {
      // The length of the EOL pair is not checked.
      case kAvEOL:
        return 0;
      case kAvNbComputerName:
        result = readText(value, length, netbiosComputer_);
        break;
      case kAvNbDomainName:
        result = readText(value, length, netbiosDomain_);
        break;
      case kAvDnsComputerName:
        result = readText(value, length, dnsComputer_);
        break;
      case kAvDnsDomainName:
        result = readText(value, length, dnsDomain_);
        break;
      case kAvDnsTreeName:
        result = readText(value, length, dnsTree_);
        break;
      case kAvFlags:
        if (length != 4) {
          addError(ZU_ERR_NTLM_PAIR_LENGTH) << id << length << 4u;
          return 1;
        }
        result = value.readInt(&avFlags_);
        break;
      case kAvTimestamp:
        if (length != 8) {
          addError(ZU_ERR_NTLM_PAIR_LENGTH) << id << length << 8u;
          return 1;
        }
        // Two little-endian halves: the low word comes first.
        result = value.readInt(&timestampLow_) | value.readInt(&timestampHigh_);
        break;
      case kAvSingleHost:
        // A single-host pair refuses the whole challenge.
        addError(ZU_ERR_NTLM_PAIR_REFUSED);
        return 1;
      case kAvTargetName:
        result = readText(value, length, avTargetName_);
        break;
      case kAvChannelBindings:
        // An MD5 hash of the bindings.
        if (length != 16) {
          addError(ZU_ERR_NTLM_PAIR_LENGTH) << id << length << 16u;
          return 1;
        }
        // Zeroed before the copy, so a failed copy does not pair the new buffer with the old
        // length. A repeated pair frees the earlier copy in readCopy.
        channelBindingsLength_ = 0;
        result = readCopy(value, length, &channelBindings_);
        if (result == 0) channelBindingsLength_ = length;
        break;
      default:
        // Any id outside the enum refuses the whole challenge.
        addError(ZU_ERR_NTLM_UNKNOWN_PAIR) << id;
        return 1;
    }
    if (result != 0) return 1;
    pairs.skip(length);
  }
}

// ---- NTLMAuthenticateMessage ----

NTLMAuthenticateMessage::~NTLMAuthenticateMessage() {
  // Wipes the secrets the message keeps: the computed results, the key used by reveal and the
  // fixed test inputs.
  wipeComputed();
  zuWipeSecret(key_, sizeof key_);
  zuWipeSecret(fixedClientChallenge_, sizeof fixedClientChallenge_);
  zuWipeSecret(fixedSessionKeyBytes_, sizeof fixedSessionKeyBytes_);
}

// Clears computed_, so getBytes refuses until computeNTLMResponse succeeds again.
void NTLMAuthenticateMessage::wipeComputed() {
  zuWipeSecret(lmResponse_, sizeof lmResponse_);
  zuWipeSecret(sessionBaseKey_, sizeof sessionBaseKey_);
  zuWipeSecret(encryptedSessionKey_, sizeof encryptedSessionKey_);
  lmResponseLength_ = 0;
  ntResponse_.reset(0);
  computed_ = 0;
}

ZuCipherCallMapper* NTLMAuthenticateMessage::cipher() {
  // Fetched on first use and cached. initialize fails while it is null, so later calls that pass
  // the initialize check find it set.
  if (cipher_ == nullptr) cipher_ = aes_.getCipherMapper();
  return cipher_;
}

void NTLMAuthenticateMessage::setFixedInputs(const unsigned char* clientChallenge, uint64_t fileTime,
                                             const unsigned char* sessionKey) {
  // Replaces the random client challenge and session key with the given 8 and 16 bytes, so the
  // output can be repeated. A null pointer restores the random source for that input.
  fixedChallenge_ = clientChallenge != nullptr ? 1 : 0;
  if (clientChallenge != nullptr)
    std::memcpy(fixedClientChallenge_, clientChallenge, sizeof fixedClientChallenge_);
  // fileTime returns this value when it is nonzero, or whenever the client challenge is fixed,
  // even if it is 0.
  fixedFileTime_ = fileTime;
  fixedSessionKey_ = sessionKey != nullptr ? 1 : 0;
  if (sessionKey != nullptr) std::memcpy(fixedSessionKeyBytes_, sessionKey, sizeof fixedSessionKeyBytes_);
}

int NTLMAuthenticateMessage::initialize(const ZuMemoryBuffer* user, const ZuMemoryBuffer* password,
                                        const char16_t* domain, int32_t domainLength,
                                        const char16_t* workstation, int32_t workstationLength,
                                        int forceNTLMv2) {
  // The state is reset before any check, so a failed call leaves the message uninitialized and
  // unbound from any challenge.
  initialized_ = 0;
  challenge_ = nullptr;
  wipeComputed();
  if (cipher() == nullptr) return 1;
  uint32_t domainCount = 0;
  uint32_t workstationCount = 0;
  if (resolveLength(domain, domainLength, "domain", &domainCount) != 0 ||
      resolveLength(workstation, workstationLength, "workstation", &workstationCount) != 0 ||
      domain_.initialize(domain, domainCount) != 0 ||
      workstation_.initialize(workstation, workstationCount) != 0) {
    return 1;
  }
  // Only clear text can be taken over; an enciphered buffer's key is its
  // owner's.
  if (user == nullptr || user->text() == nullptr || user->getCount() == 0) {
    addError(ZU_ERR_NTLM_NO_USER);
    return 1;
  }
  if (password == nullptr || password->text() == nullptr || password->getCount() == 0) {
    addError(ZU_ERR_NTLM_NO_PASSWORD);
    return 1;
  }
  if (2 * uint64_t{user->getCount()} > kFieldLimit) {
    addError(ZU_ERR_NTLM_BAD_LENGTH) << "user name" << user->getCount();
    return 1;
  }
  // A fresh key_ is drawn on each call. The user and password are stored through set with that key
  // and read back only through reveal.
  if (systemRandom(key_, sizeof key_) != 0 || user_.set(user->text(), user->getCount(), key_) != 0 ||
      password_.set(password->text(), password->getCount(), key_) != 0) {
    return 1;
  }
  // The LM hash takes 14 characters at most.
  ntlmV1_ = password->getCount() > 14 || forceNTLMv2 != 0 ? 0 : 1;
  initialized_ = 1;
  return 0;
}

int NTLMAuthenticateMessage::reveal(const ZuMemoryBuffer& kept, ZuMemoryBuffer& clear) const {
  return clear.init(kept, key_);
}

int NTLMAuthenticateMessage::clientChallenge(unsigned char* out) {
  if (fixedChallenge_ != 0) {
    std::memcpy(out, fixedClientChallenge_, 8);
    return 0;
  }
  if (cipher()->RAND_bytes(out, 8) != 1) {
    addError(ZU_ERR_NTLM_CRYPTO_FAILED) << "RAND_bytes";
    return 1;
  }
  return 0;
}

uint64_t NTLMAuthenticateMessage::fileTime() const {
  if (fixedFileTime_ != 0 || fixedChallenge_ != 0) return fixedFileTime_;
  // 100-nanosecond intervals since 1601-01-01 UTC.
  constexpr uint64_t kEpochDifference = 11644473600ULL;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Unix seconds are moved to the 1601 base, scaled by 10^7, and the nanoseconds are added in
  // units of 100. Example: tv_sec 0 and tv_nsec 0 give 116444736000000000.
  return (static_cast<uint64_t>(now.tv_sec) + kEpochDifference) * 10000000ULL +
         static_cast<uint64_t>(now.tv_nsec) / 100;
}

int NTLMAuthenticateMessage::hmacMD5(const unsigned char* key, const unsigned char* data, uint32_t count,
                                     unsigned char* out) {
  unsigned int length = 0;
  const evp_md_st* md5 = cipher()->evp_md5();
  // The key is always 16 bytes. The result must be 16 bytes, or the call fails.
  if (md5 == nullptr || cipher()->hmac(md5, key, 16, data, count, out, &length) == nullptr || length != 16) {
    addError(ZU_ERR_NTLM_CRYPTO_FAILED) << "HMAC";
    return 1;
  }
  return 0;
}

// Spreads 56 key bits over 8 bytes, seven in the high bits of each byte. The low bit is then set
// for odd parity. Example: 0xFE (seven ones) stays 0xFE, and 0x00 becomes 0x01.
void NTLMAuthenticateMessage::getDESKey(const unsigned char* key7, unsigned char* key8) {
  key8[0] = key7[0];
  key8[1] = static_cast<unsigned char>(key7[0] << 7 | key7[1] >> 1);
  key8[2] = static_cast<unsigned char>(key7[1] << 6 | key7[2] >> 2);
  key8[3] = static_cast<unsigned char>(key7[2] << 5 | key7[3] >> 3);
  key8[4] = static_cast<unsigned char>(key7[3] << 4 | key7[4] >> 4);
  key8[5] = static_cast<unsigned char>(key7[4] << 3 | key7[5] >> 5);
  key8[6] = static_cast<unsigned char>(key7[5] << 2 | key7[6] >> 6);
  key8[7] = static_cast<unsigned char>(key7[6] << 1);
  for (int i = 0; i < 8; ++i) {
    unsigned char b = key8[i] & 0xFE;
    unsigned char ones = 0;
    for (unsigned char v = b; v != 0; v >>= 1) ones ^= v & 1;
    key8[i] = static_cast<unsigned char>(b | (ones ^ 1));
  }
}

// The 16-byte key is zero-padded to 21 bytes. Each 7-byte third becomes a DES key that enciphers
// the same 8 data bytes, giving 24 output bytes.
void NTLMAuthenticateMessage::desl(const unsigned char* key, const unsigned char* data, unsigned char* out) {
  unsigned char parts[21] = {};
  std::memcpy(parts, key, 16);
  unsigned char desKey[8];
  for (int i = 0; i < 3; ++i) {
    getDESKey(parts + 7 * i, desKey);
    des_.SetKey(desKey, ZU_ENCRYPT);
    std::memcpy(out + 8 * i, data, 8);
    des_.cipherBlock(out + 8 * i);
  }
  // The schedule would otherwise keep the last key until the next use.
  std::memset(desKey, 0, sizeof desKey);
  des_.SetKey(desKey, ZU_ENCRYPT);
  zuWipeSecret(parts, sizeof parts);
}

int NTLMAuthenticateMessage::NTOWFv1(unsigned char* hash) {
  if (initialized_ == 0) return outOfOrder("NTLMAuthenticateMessage::initialize");
  ZuMemoryBuffer clear;
  if (reveal(password_, clear) != 0) return 1;
  const uint32_t count = clear.getCount();
  auto* bytes = static_cast<unsigned char*>(ramAllocC(2 * size_t{count}));
  if (bytes == nullptr) return 1;
  const char16_t* text = clear.text();
  // Each unit is written low byte first. Example: 'A' (0x0041) becomes 41 00.
  for (uint32_t i = 0; i < count; ++i) {
    bytes[2 * i] = static_cast<unsigned char>(text[i]);
    bytes[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
  }
  const bool failed = cipher()->md4(bytes, 2 * size_t{count}, hash) == nullptr;
  zuWipeSecret(bytes, 2 * size_t{count});
  ramFreeC(bytes);
  if (failed) {
    addError(ZU_ERR_NTLM_CRYPTO_FAILED) << "MD4";
    return 1;
  }
  return 0;
}

int NTLMAuthenticateMessage::LMOWFv1(unsigned char* hash) {
  if (initialized_ == 0) return outOfOrder("NTLMAuthenticateMessage::initialize");
  static constexpr unsigned char kMagic[8] = {'K', 'G', 'S', '!', '@', '#', '$', '%'};
  ZuMemoryBuffer clear;
  if (reveal(password_, clear) != 0) return 1;
  // At most 14 characters are used. Shorter passwords keep zero bytes in material.
  const uint32_t count = clear.getCount() < 14 ? clear.getCount() : 14;
  char16_t upper[14] = {};
  upperInto(clear.text(), count, upper);
  // The password as bytes: units past Latin-1 have no single byte.
  unsigned char material[14] = {};
  for (uint32_t i = 0; i < count; ++i)
    material[i] = upper[i] <= 0xFF ? static_cast<unsigned char>(upper[i]) : '?';
  unsigned char desKey[8];
  // Each 7-byte half of material keys DES over the 8 bytes of kMagic. The two results form the
  // 16-byte hash.
  for (int i = 0; i < 2; ++i) {
    getDESKey(material + 7 * i, desKey);
    des_.SetKey(desKey, ZU_ENCRYPT);
    std::memcpy(hash + 8 * i, kMagic, 8);
    des_.cipherBlock(hash + 8 * i);
  }
  std::memset(desKey, 0, sizeof desKey);
  des_.SetKey(desKey, ZU_ENCRYPT);
  zuWipeSecret(upper, sizeof upper);
  zuWipeSecret(material, sizeof material);
  return 0;
}

// HMAC-MD5, keyed by the NT hash, over the upper-cased user followed by the domain as stored by
// initialize (that domain is not upper-cased).
int NTLMAuthenticateMessage::NTOWFv2(const unsigned char* ntHash, unsigned char* key) {
  if (initialized_ == 0) return outOfOrder("NTLMAuthenticateMessage::initialize");
  ZuMemoryBuffer clear;
  if (reveal(user_, clear) != 0) return 1;
  const uint32_t userCount = clear.getCount();
  auto* upper = static_cast<char16_t*>(ramAllocC(2 * size_t{userCount}));
  if (upper == nullptr) return 1;
  upperInto(clear.text(), userCount, upper);
  NTLMByteArrayOutputStream identity;
  // The size of both texts in bytes, so the two writes fill the stream exactly.
  int result = identity.init(2 * (userCount + domain_.getLength()));
  if (result == 0) {
    result =
        identity.writeChars(upper, userCount) | identity.writeChars(domain_.getData(), domain_.getLength());
  }
  zuWipeSecret(upper, 2 * size_t{userCount});
  ramFreeC(upper);
  if (result != 0) return 1;
  return hmacMD5(ntHash, identity.bytes(), identity.size(), key);
}

int NTLMAuthenticateMessage::computeNonExendedResponse1(const unsigned char* serverChallenge,
                                                        const unsigned char* ntHash,
                                                        const unsigned char* lmHash) {
  unsigned char response[24];
  // NT response: DESL of the NT hash over the server challenge. LM response: the same with the LM
  // hash. Each is 24 bytes.
  desl(ntHash, serverChallenge, response);
  const int result = ntResponse_.reset(24) | ntResponse_.writeBytes(response, sizeof response);
  zuWipeSecret(response, sizeof response);
  if (result != 0) return 1;
  desl(lmHash, serverChallenge, lmResponse_);
  lmResponseLength_ = 24;
  return 0;
}

int NTLMAuthenticateMessage::computeExtendedResponse1(const unsigned char* serverChallenge,
                                                      const unsigned char* ntHash) {
  unsigned char challenges[16];
  std::memcpy(challenges, serverChallenge, 8);
  if (clientChallenge(challenges + 8) != 0) return 1;
  unsigned char digest[16];
  // Only the first 8 bytes of this digest are used, since desl reads 8 data bytes.
  if (cipher()->md5(challenges, sizeof challenges, digest) == nullptr) {
    addError(ZU_ERR_NTLM_CRYPTO_FAILED) << "MD5";
    return 1;
  }
  unsigned char response[24];
  desl(ntHash, digest, response);
  const int result = ntResponse_.reset(24) | ntResponse_.writeBytes(response, sizeof response);
  zuWipeSecret(response, sizeof response);
  if (result != 0) return 1;
  // The LM response is the client challenge followed by 16 zero bytes.
  std::memset(lmResponse_, 0, sizeof lmResponse_);
  std::memcpy(lmResponse_, challenges + 8, 8);
  lmResponseLength_ = 24;
  return 0;
}

int NTLMAuthenticateMessage::computeResponse1(uint32_t flags, const unsigned char* serverChallenge,
                                              const unsigned char* ntHash, const unsigned char* lmHash) {
  // Without the NTLM flag only LM would remain, which is refused.
  if ((flags & ZU_NTLM_NEGOTIATE_NTLM) == 0) {
    addError(ZU_ERR_NTLM_LM_KEY);
    return 1;
  }
  if ((flags & ZU_NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY) != 0) {
    return computeExtendedResponse1(serverChallenge, ntHash);
  }
  return computeNonExendedResponse1(serverChallenge, ntHash, lmHash);
}

int NTLMAuthenticateMessage::getTemp(uint64_t time, const unsigned char* clientChallenge,
                                     const unsigned char* targetInfo, uint16_t targetInfoLength,
                                     NTLMByteArrayOutputStream& out) {
  static constexpr unsigned char kHead[8] = {1, 1, 0, 0, 0, 0, 0, 0};
  static constexpr unsigned char kZeros[4] = {};
  // Layout: 8 head bytes, 8 time bytes (low word first), the 8-byte client challenge, 4 zeros, the
  // target info and 4 zeros, so 32 + targetInfoLength. Example: empty target info gives 32 bytes.
  if (out.reset(28 + targetInfoLength + 4) != 0) return 1;
  return out.writeBytes(kHead, sizeof kHead) | out.writeInt(static_cast<uint32_t>(time)) |
         out.writeInt(static_cast<uint32_t>(time >> 32)) | out.writeBytes(clientChallenge, 8) |
         out.writeBytes(kZeros, sizeof kZeros) | out.writeBytes(targetInfo, targetInfoLength) |
         out.writeBytes(kZeros, sizeof kZeros);
}

int NTLMAuthenticateMessage::computeResponse2(const unsigned char* responseKey,
                                              const unsigned char* serverChallenge,
                                              const unsigned char* targetInfo, uint16_t targetInfoLength) {
  unsigned char challenges[16];
  std::memcpy(challenges, serverChallenge, 8);
  if (clientChallenge(challenges + 8) != 0) return 1;
  NTLMByteArrayOutputStream blob;
  NTLMByteArrayOutputStream proofInput;
  if (getTemp(fileTime(), challenges + 8, targetInfo, targetInfoLength, blob) != 0) return 1;
  // The NT response is the 16-byte proof plus the blob, and it must fit a 16-bit field. Example:
  // 65488 bytes of target info give 16 + 32 + 65488 = 65536, which is refused.
  if (16 + uint64_t{blob.size()} > kFieldLimit) {
    addError(ZU_ERR_NTLM_BAD_LENGTH) << "NT response" << 16 + blob.size();
    return 1;
  }
  if (proofInput.init(8 + blob.size()) != 0 || proofInput.writeBytes(serverChallenge, 8) != 0 ||
      proofInput.writeBytes(blob.bytes(), blob.size()) != 0) {
    return 1;
  }
  unsigned char proof[16];
  // The proof is HMAC-MD5 under the response key over the server challenge followed by the blob.
  if (hmacMD5(responseKey, proofInput.bytes(), proofInput.size(), proof) != 0) return 1;
  // NT response = proof + blob. LM response = HMAC over both challenges (16 bytes) + the client
  // challenge (8). Session base key = HMAC over the proof.
  if (ntResponse_.reset(16 + blob.size()) != 0 || ntResponse_.writeBytes(proof, sizeof proof) != 0 ||
      ntResponse_.writeBytes(blob.bytes(), blob.size()) != 0 ||
      hmacMD5(responseKey, challenges, sizeof challenges, lmResponse_) != 0 ||
      hmacMD5(responseKey, proof, sizeof proof, sessionBaseKey_) != 0) {
    return 1;
  }
  std::memcpy(lmResponse_ + 16, challenges + 8, 8);
  lmResponseLength_ = 24;
  return 0;
}

int NTLMAuthenticateMessage::encryptSessionKey(const unsigned char* keyExchangeKey) {
  unsigned char sessionKey[16];
  // The key sent comes from setFixedInputs when one is set, and otherwise is 16 fresh random
  // bytes. RC4 under the key-exchange key enciphers it into encryptedSessionKey_.
  if (fixedSessionKey_ != 0) {
    std::memcpy(sessionKey, fixedSessionKeyBytes_, sizeof sessionKey);
  } else if (cipher()->RAND_bytes(sessionKey, sizeof sessionKey) != 1) {
    addError(ZU_ERR_NTLM_CRYPTO_FAILED) << "RAND_bytes";
    return 1;
  }
  // OpenSSL's RC4_KEY: two 32-bit indices and 256 32-bit words.
  alignas(8) unsigned char state[1032];
  auto* rc4 = reinterpret_cast<rc4_key_st*>(state);
  cipher()->rc4_set_key(rc4, 16, keyExchangeKey);
  cipher()->rc4(rc4, sizeof sessionKey, sessionKey, encryptedSessionKey_);
  // The library does not use the session key afterwards.
  zuWipeSecret(state, sizeof state);
  zuWipeSecret(sessionKey, sizeof sessionKey);
  return 0;
}

int NTLMAuthenticateMessage::computeNTLM1Response() {
  const unsigned char* serverChallenge = challenge_->getServerChallenge();
  const uint32_t flags = challenge_->getNegotiateFlags();
  unsigned char ntHash[16];
  unsigned char lmHash[16];
  unsigned char exchangeKey[16];
  // Bitwise or, so both hashes are computed even when one fails.
  int result = NTOWFv1(ntHash) | LMOWFv1(lmHash);
  if (result == 0) result = computeResponse1(flags, serverChallenge, ntHash, lmHash);
  // Session base key = MD4 of the NT hash.
  if (result == 0 && cipher()->md4(ntHash, sizeof ntHash, sessionBaseKey_) == nullptr) {
    addError(ZU_ERR_NTLM_CRYPTO_FAILED) << "MD4";
    result = 1;
  }
  if (result == 0) {
    if ((flags & ZU_NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY) != 0) {
      unsigned char input[16];
      std::memcpy(input, serverChallenge, 8);
      // With extended security the first 8 bytes of lmResponse_ hold the client challenge. The
      // exchange key is HMAC-MD5 over the server challenge followed by those bytes.
      std::memcpy(input + 8, lmResponse_, 8);
      result = hmacMD5(sessionBaseKey_, input, sizeof input, exchangeKey);
    } else {
      std::memcpy(exchangeKey, sessionBaseKey_, sizeof exchangeKey);
    }
  }
  if (result == 0) result = encryptSessionKey(exchangeKey);
  // Every path ends here, so the hashes and both keys are wiped whether the steps succeeded or
  // failed.
  zuWipeSecret(ntHash, sizeof ntHash);
  zuWipeSecret(lmHash, sizeof lmHash);
  zuWipeSecret(exchangeKey, sizeof exchangeKey);
  zuWipeSecret(sessionBaseKey_, sizeof sessionBaseKey_);
  return result;
}

int NTLMAuthenticateMessage::computeNTLM2Response() {
  unsigned char ntHash[16];
  unsigned char responseKey[16];
  int result = NTOWFv1(ntHash);
  if (result == 0) result = NTOWFv2(ntHash, responseKey);
  if (result == 0) {
    // Without target info, a length of 0 is passed, so the blob carries no list.
    result = computeResponse2(responseKey, challenge_->getServerChallenge(), challenge_->getTargetInfo(),
                              challenge_->getTargetInfo() != nullptr ? challenge_->getTargetInfoLength() : 0);
  }
  // With NTLMv2 the key-exchange key is the session base key.
  if (result == 0) result = encryptSessionKey(sessionBaseKey_);
  zuWipeSecret(ntHash, sizeof ntHash);
  zuWipeSecret(responseKey, sizeof responseKey);
  zuWipeSecret(sessionBaseKey_, sizeof sessionBaseKey_);
  return result;
}

int NTLMAuthenticateMessage::getFlags(uint32_t challengeFlags) {
  const auto has = [challengeFlags](uint32_t flag) { return (challengeFlags & flag) != 0; };
  uint16_t refusal = 0;
  // The first refusal in this order is reported. Example: a challenge lacking both KEY_EXCH and
  // 128 reports NO_KEY_EXCH.
  if (!has(ZU_NTLM_NEGOTIATE_KEY_EXCH) || !has(ZU_NTLM_NEGOTIATE_128)) {
    refusal = has(ZU_NTLM_NEGOTIATE_KEY_EXCH) ? ZU_ERR_NTLM_NO_128 : ZU_ERR_NTLM_NO_KEY_EXCH;
  } else if (has(ZU_NTLM_REQUEST_NON_NT_SESSION_KEY)) {
    refusal = ZU_ERR_NTLM_LM_KEY;
  } else if (has(ZU_NTLM_NEGOTIATE_IDENTIFY)) {
    refusal = ZU_ERR_NTLM_IDENTIFY;
  } else if (!has(ZU_NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY)) {
    refusal = ZU_ERR_NTLM_NO_EXTENDED;
  } else if (has(ZU_NTLM_NEGOTIATE_ANONYMOUS)) {
    refusal = ZU_ERR_NTLM_ANONYMOUS;
  } else if (has(ZU_NTLM_NEGOTIATE_LM_KEY)) {
    refusal = ZU_ERR_NTLM_LM_KEY;
  }
  if (refusal != 0) {
    addError(refusal);
    return 1;
  }
  // The message's own FLAGS, plus 56-bit support only when the server offers it.
  negotiateFlags_ = FLAGS | (challengeFlags & ZU_NTLM_NEGOTIATE_56);
  return 0;
}

int NTLMAuthenticateMessage::setChallengeMessage(const NTLMChallengeMessage* challenge) {
  challenge_ = nullptr;
  wipeComputed();
  if (challenge == nullptr) return outOfOrder("NTLMChallengeMessage::parseBytes");
  if (getFlags(challenge->getNegotiateFlags()) != 0) return 1;
  // Kept by pointer, not copied. Parsing the challenge again changes what computeNTLMResponse
  // reads.
  challenge_ = challenge;
  return 0;
}

int NTLMAuthenticateMessage::computeNTLMResponse() {
  wipeComputed();
  if (initialized_ == 0) return outOfOrder("NTLMAuthenticateMessage::initialize");
  if (challenge_ == nullptr) return outOfOrder("NTLMAuthenticateMessage::setChallengeMessage");
  // Chooses between the two computations. Both write ntResponse_, lmResponse_ and
  // encryptedSessionKey_ for getBytes.
  const int result = usesNTLMv1() ? computeNTLM1Response() : computeNTLM2Response();
  if (result != 0) {
    // Partial results of a failed computation are wiped, so getBytes cannot send them.
    wipeComputed();
    return 1;
  }
  computed_ = 1;
  return 0;
}

int NTLMAuthenticateMessage::getBytes(unsigned char* buffer, uint32_t size, uint32_t* length) {
  if (length != nullptr) *length = 0;
  if (computed_ == 0) return outOfOrder("NTLMAuthenticateMessage::computeNTLMResponse");
  ZuMemoryBuffer user;
  // The user name is revealed only into this local buffer, for the writes below.
  if (reveal(user_, user) != 0) return 1;
  const uint32_t lmBytes = lmResponseLength_;
  const uint32_t ntBytes = ntResponse_.size();
  const uint32_t domainBytes = 2 * domain_.getLength();
  const uint32_t userBytes = 2 * user.getCount();
  const uint32_t workstationBytes = 2 * workstation_.getLength();
  // The payload follows the fixed part in this order: LM, NT, domain, user, workstation, session
  // key. Example: LM 24, NT 24, domain 8, user 10 and workstation 4 bytes give offsets 72, 96,
  // 120, 128 and 138, a key at 142, and 158 bytes in all.
  const uint32_t ntOffset = kAuthenticateHeader + lmBytes;
  const uint32_t domainOffset = ntOffset + ntBytes;
  const uint32_t userOffset = domainOffset + domainBytes;
  const uint32_t workstationOffset = userOffset + userBytes;
  const uint32_t keyOffset = workstationOffset + workstationBytes;
  if (writeHeader(output_, 3, 0x8000) != 0 || writeFields(output_, lmBytes, kAuthenticateHeader) != 0 ||
      writeFields(output_, ntBytes, ntOffset) != 0 || writeFields(output_, domainBytes, domainOffset) != 0 ||
      writeFields(output_, userBytes, userOffset) != 0 ||
      writeFields(output_, workstationBytes, workstationOffset) != 0 ||
      writeFields(output_, sizeof encryptedSessionKey_, keyOffset) != 0 ||
      output_.writeInt(negotiateFlags_) != 0 || writeVersion(output_) != 0 ||
      output_.writeBytes(lmResponse_, lmBytes) != 0 ||
      output_.writeBytes(ntResponse_.bytes(), ntBytes) != 0 ||
      output_.writeChars(domain_.getData(), domain_.getLength()) != 0 ||
      output_.writeChars(user.text(), user.getCount()) != 0 ||
      output_.writeChars(workstation_.getData(), workstation_.getLength()) != 0 ||
      output_.writeBytes(encryptedSessionKey_, sizeof encryptedSessionKey_) != 0) {
    return 1;
  }
  return deliver(output_, buffer, size, length);
}
