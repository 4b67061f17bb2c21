// The messages of the client side of NTLM: NEGOTIATE out, CHALLENGE in,
// AUTHENTICATE out, with the byte streams they are written and read with
// (all numbers little-endian) and the response computations.
#ifndef ZU_SECURITY_NTLM_MESSAGES_H
#define ZU_SECURITY_NTLM_MESSAGES_H

#include <cstdint>

#include "zu/base/export.h"
#include "zu/core/zu_string.h"
#include "zu/security/des.h"
#include "zu/security/openssl_ciphers.h"
#include "zu/stream/memory_buffer.h"

// Negotiate flags.
enum ZuNTLMFlag : uint32_t {
  ZU_NTLM_NEGOTIATE_56 = 0x80000000,
  ZU_NTLM_NEGOTIATE_KEY_EXCH = 0x40000000,
  ZU_NTLM_NEGOTIATE_128 = 0x20000000,
  ZU_NTLM_NEGOTIATE_VERSION = 0x02000000,
  ZU_NTLM_NEGOTIATE_TARGET_INFO = 0x00800000,
  ZU_NTLM_REQUEST_NON_NT_SESSION_KEY = 0x00400000,
  ZU_NTLM_NEGOTIATE_IDENTIFY = 0x00100000,
  ZU_NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY = 0x00080000,
  ZU_NTLM_TARGET_TYPE_SERVER = 0x00020000,
  ZU_NTLM_TARGET_TYPE_DOMAIN = 0x00010000,
  ZU_NTLM_NEGOTIATE_ALWAYS_SIGN = 0x00008000,
  ZU_NTLM_NEGOTIATE_OEM_WORKSTATION_SUPPLIED = 0x00002000,
  ZU_NTLM_NEGOTIATE_OEM_DOMAIN_SUPPLIED = 0x00001000,
  ZU_NTLM_NEGOTIATE_ANONYMOUS = 0x00000800,
  ZU_NTLM_NEGOTIATE_NTLM = 0x00000200,
  ZU_NTLM_NEGOTIATE_LM_KEY = 0x00000080,
  ZU_NTLM_NEGOTIATE_DATAGRAM = 0x00000040,
  ZU_NTLM_NEGOTIATE_SEAL = 0x00000020,
  ZU_NTLM_NEGOTIATE_SIGN = 0x00000010,
  ZU_NTLM_REQUEST_TARGET = 0x00000004,
  ZU_NTLM_NEGOTIATE_OEM = 0x00000002,
  ZU_NTLM_NEGOTIATE_UNICODE = 0x00000001,
};

// Appends the name of every set flag followed by "|", highest bit first
// ("NEGOTIATE_NTLM|NEGOTIATE_UNICODE|" for 0x00000201). 0/1.
ZU_EXPORT int concatNegotiateFlags(uint32_t flags, ZuStringW& text);

// A growing buffer the messages are written into. Its bytes are wiped
// whenever they are given up, since they carry responses and keys. One
// thread at a time.
class ZU_EXPORT NTLMByteArrayOutputStream {
 public:
  NTLMByteArrayOutputStream() = default;
  ~NTLMByteArrayOutputStream();
  NTLMByteArrayOutputStream(const NTLMByteArrayOutputStream&) = delete;
  NTLMByteArrayOutputStream& operator=(const NTLMByteArrayOutputStream&) = delete;

  // Room for at least size bytes (128 at least), empty. 0/1.
  int init(uint32_t size);
  // Doubles the capacity until n more bytes fit. 0/1 (memory error).
  int ensureRoom(uint32_t n);
  int writeByte(uint8_t value);
  int writeShort(uint16_t value);
  int writeInt(uint32_t value);
  int writeBytes(const unsigned char* bytes, uint32_t count);
  // Each unit as 16 bits.
  int writeChars(const char16_t* units, uint32_t count);
  // Empty again, reallocating only when the capacity is below size. 0/1.
  int reset(uint32_t size);
  // Copies the written bytes, at most size of them; returns how many.
  // REQUIRES: buffer holds size bytes.
  uint32_t dumpBytes(unsigned char* buffer, uint32_t size) const;

  uint32_t size() const { return position_; }
  const unsigned char* bytes() const { return buffer_; }

 private:
  void release();

  unsigned char* buffer_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t position_ = 0;
};

// The client's first message: its domain and workstation, upper-cased.
class ZU_EXPORT NTLMNegotiateMessage {
 public:
  static constexpr uint32_t FLAGS = 0xE208B2B7;

  NTLMNegotiateMessage() = default;
  NTLMNegotiateMessage(const NTLMNegotiateMessage&) = delete;
  NTLMNegotiateMessage& operator=(const NTLMNegotiateMessage&) = delete;

  // Lengths in UTF-16 units, -3 for a text that ends at its zero unit.
  // 0/1 (2832 no domain, 2815 no workstation, 7861 an unusable length).
  int initialize(const char16_t* domain, int32_t domainLength, const char16_t* workstation,
                 int32_t workstationLength);
  // The message into buffer. A buffer too small receives the first size
  // bytes and *length says how many; the call then fails with 2766.
  // REQUIRES: buffer holds size bytes.
  int getBytes(unsigned char* buffer, uint32_t size, uint32_t* length);

 private:
  NTLMByteArrayOutputStream output_;
  ZuStringW workstation_;
  ZuStringW domain_;
  uint8_t initialized_ = 0;
};

// The server's CHALLENGE as read from the wire, through one bounds-checked
// cursor. The strings and the target information are copies. One thread at
// a time.
class ZU_EXPORT NTLMChallengeMessage {
 public:
  NTLMChallengeMessage() = default;
  ~NTLMChallengeMessage();
  NTLMChallengeMessage(const NTLMChallengeMessage&) = delete;
  NTLMChallengeMessage& operator=(const NTLMChallengeMessage&) = delete;

  // Reads a whole message; what an earlier parse left is dropped first.
  // 0/1 (2813 cut short, 2820 not a challenge, 2821 and 2835 refused
  // target information, 7860 a fixed-size value of another size).
  // REQUIRES: bytes holds length bytes and outlives the call.
  int parseBytes(const unsigned char* bytes, uint32_t length);
  // The attribute-value pairs of the target information read by
  // parseBytes, confined to its length; it must end with the end-of-list
  // pair. 0/1.
  int parseAttributeValuePairs();

  uint32_t getNegotiateFlags() const { return negotiateFlags_; }
  const unsigned char* getServerChallenge() const { return serverChallenge_; }
  const ZuStringW& getTargetName() const { return targetName_; }
  // The raw target information (null when the server sent none).
  const unsigned char* getTargetInfo() const { return targetInfo_; }
  uint16_t getTargetInfoLength() const { return targetInfoLength_; }
  const ZuStringW& getNetbiosComputerName() const { return netbiosComputer_; }
  const ZuStringW& getNetbiosDomainName() const { return netbiosDomain_; }
  const ZuStringW& getDnsComputerName() const { return dnsComputer_; }
  const ZuStringW& getDnsDomainName() const { return dnsDomain_; }
  const ZuStringW& getDnsTreeName() const { return dnsTree_; }
  const ZuStringW& getAvTargetName() const { return avTargetName_; }
  uint32_t getAvFlags() const { return avFlags_; }
  uint64_t getTimestamp() const { return (uint64_t{timestampHigh_} << 32) | timestampLow_; }
  const unsigned char* getChannelBindings() const { return channelBindings_; }
  uint16_t getChannelBindingsLength() const { return channelBindingsLength_; }
  uint8_t getVersionMajor() const { return versionMajor_; }
  uint8_t getVersionMinor() const { return versionMinor_; }
  uint16_t getVersionBuild() const { return versionBuild_; }

 private:
  void clear();

  uint8_t versionMajor_ = 0;
  uint8_t versionMinor_ = 0;
  uint16_t versionBuild_ = 0;
  unsigned char signature_[8] = {};
  uint32_t messageType_ = 0;
  ZuStringW targetName_;
  uint32_t negotiateFlags_ = 0;
  unsigned char serverChallenge_[8] = {};
  ZuStringW netbiosComputer_;
  ZuStringW netbiosDomain_;
  ZuStringW dnsComputer_;
  ZuStringW dnsDomain_;
  ZuStringW dnsTree_;
  uint32_t avFlags_ = 0;
  ZuStringW avTargetName_;
  uint32_t timestampLow_ = 0;
  uint32_t timestampHigh_ = 0;
  unsigned char* channelBindings_ = nullptr;
  uint16_t channelBindingsLength_ = 0;
  unsigned char* targetInfo_ = nullptr;
  uint16_t targetNameLength_ = 0;
  uint32_t targetNameOffset_ = 0;
  uint16_t targetInfoLength_ = 0;
  uint32_t targetInfoOffset_ = 0;
};

// The client's answer to a CHALLENGE. NTLMv2 unless NTLMv1 is allowed
// (allowNTLMv1), the password has at most 14 characters and NTLMv2 is not
// forced. User name and password stay enciphered under a key drawn from
// the system's random source; every hash and key is wiped after use. One
// thread at a time.
class ZU_EXPORT NTLMAuthenticateMessage {
 public:
  static constexpr uint32_t FLAGS = 0x62888235;  // with NEGOTIATE_56 when the server offers it

  NTLMAuthenticateMessage() = default;
  ~NTLMAuthenticateMessage();
  NTLMAuthenticateMessage(const NTLMAuthenticateMessage&) = delete;
  NTLMAuthenticateMessage& operator=(const NTLMAuthenticateMessage&) = delete;

  // user and password: clear buffers (ZuMemoryBuffer::init with the key
  // they were kept under), which are not kept; domain and workstation as
  // for the NEGOTIATE message. 0/1 (2833 no user name, 2834 no password).
  int initialize(const ZuMemoryBuffer* user, const ZuMemoryBuffer* password, const char16_t* domain,
                 int32_t domainLength, const char16_t* workstation, int32_t workstationLength,
                 int forceNTLMv2);
  // NTLMv1 answers let an eavesdropper recover the password's hash, so
  // they are only sent when asked for with 1 (the default is 0).
  void allowNTLMv1(int allow) { allowNTLMv1_ = allow != 0 ? 1 : 0; }
  // Inputs otherwise drawn at random or from the clock, so known answers
  // can be reproduced: the 8-byte client challenge, the time (100 ns since
  // 1601) and the 16-byte session key. Null leaves that input free, and so
  // does a time of 0 unless the client challenge is fixed: known answers
  // are computed at time 0.
  void setFixedInputs(const unsigned char* clientChallenge, uint64_t fileTime,
                      const unsigned char* sessionKey);

  // Takes the server's message (not owned; it must outlive the next two
  // calls) and chooses the answer's flags. 0/1 (2824 to 2829).
  int setChallengeMessage(const NTLMChallengeMessage* challenge);
  // The responses and the encrypted session key for the challenge. 0/1.
  int computeNTLMResponse();
  // The message into buffer, cut as NTLMNegotiateMessage::getBytes.
  int getBytes(unsigned char* buffer, uint32_t size, uint32_t* length);

  // The flags the answer carries for a challenge's flags; 0/1 (2824 to
  // 2829 for a challenge the client refuses).
  int getFlags(uint32_t challengeFlags);
  uint32_t getNegotiateFlags() const { return negotiateFlags_; }
  bool usesNTLMv1() const { return ntlmV1_ != 0 && allowNTLMv1_ != 0; }

  // The computations. Hashes and keys are 16 bytes, challenges 8.
  // The 7-byte key spread over 8 bytes, odd parity in each low bit.
  static void getDESKey(const unsigned char* key7, unsigned char* key8);
  // MD4 of the UTF-16LE password. 0/1.
  int NTOWFv1(unsigned char* hash);
  // DES of "KGS!@#$%" under the upper-cased password's first 14 bytes. 0/1.
  int LMOWFv1(unsigned char* hash);
  // HMAC-MD5 under the NT hash of the upper-cased user name and the domain. 0/1.
  int NTOWFv2(const unsigned char* ntHash, unsigned char* key);
  // The NTLMv1 responses, with or without extended session security. 0/1.
  int computeResponse1(uint32_t flags, const unsigned char* serverChallenge, const unsigned char* ntHash,
                       const unsigned char* lmHash);
  int computeExtendedResponse1(const unsigned char* serverChallenge, const unsigned char* ntHash);
  int computeNonExendedResponse1(const unsigned char* serverChallenge, const unsigned char* ntHash,
                                 const unsigned char* lmHash);
  // The client blob of NTLMv2 into out (emptied first). 0/1.
  int getTemp(uint64_t fileTime, const unsigned char* clientChallenge, const unsigned char* targetInfo,
              uint16_t targetInfoLength, NTLMByteArrayOutputStream& out);
  // The NTLMv2 responses and the session base key from the response key. 0/1.
  int computeResponse2(const unsigned char* responseKey, const unsigned char* serverChallenge,
                       const unsigned char* targetInfo, uint16_t targetInfoLength);
  int computeNTLM1Response();
  int computeNTLM2Response();
  // The session key field: the session key (fixed or random) under RC4
  // keyed with the key-exchange key. 0/1.
  int encryptSessionKey(const unsigned char* keyExchangeKey);

  const unsigned char* getLMResponse() const { return lmResponse_; }
  uint32_t getLMResponseLength() const { return lmResponseLength_; }
  const unsigned char* getNTResponse() const { return ntResponse_.bytes(); }
  uint32_t getNTResponseLength() const { return ntResponse_.size(); }
  const unsigned char* getEncryptedSessionKey() const { return encryptedSessionKey_; }

 private:
  ZuCipherCallMapper* cipher();
  int clientChallenge(unsigned char* out);
  uint64_t fileTime() const;
  // DESL: the 16-byte key in three DES keys over one block, 24 bytes out.
  void desl(const unsigned char* key, const unsigned char* data, unsigned char* out);
  int hmacMD5(const unsigned char* key, const unsigned char* data, uint32_t count, unsigned char* out);
  // The clear text of a kept buffer into clear (mode 2). 0/1.
  int reveal(const ZuMemoryBuffer& kept, ZuMemoryBuffer& clear) const;
  void wipeComputed();

  NTLMByteArrayOutputStream output_;
  AESwCBCEncryptor aes_;
  DESwCBCEncryptor des_;
  ZuCipherCallMapper* cipher_ = nullptr;
  const NTLMChallengeMessage* challenge_ = nullptr;
  ZuMemoryBuffer user_;
  ZuMemoryBuffer password_;
  ZuStringW domain_;
  ZuStringW workstation_;
  unsigned char lmResponse_[24] = {};
  uint32_t lmResponseLength_ = 0;
  NTLMByteArrayOutputStream ntResponse_;
  unsigned char sessionBaseKey_[16] = {};
  unsigned char encryptedSessionKey_[16] = {};
  uint32_t negotiateFlags_ = 0;
  unsigned char key_[ZuMemoryBuffer::KEY_SIZE] = {};
  int32_t ntlmV1_ = 1;
  int32_t allowNTLMv1_ = 0;
  uint8_t initialized_ = 0;
  uint8_t computed_ = 0;
  uint8_t fixedChallenge_ = 0;
  uint8_t fixedSessionKey_ = 0;
  unsigned char fixedClientChallenge_[8] = {};
  unsigned char fixedSessionKeyBytes_[16] = {};
  uint64_t fixedFileTime_ = 0;
};

#endif
