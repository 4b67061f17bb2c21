// NTLM: the byte streams, the CHALLENGE reader over malformed input, the
// flag policy, the published test vectors of the NTLM protocol (user
// "User", domain "Domain", password "Password", workstation "COMPUTER",
// server challenge 0123456789abcdef, client challenge aaaaaaaaaaaaaaaa,
// session key 16 x 0x55, time 0) for NTLMv1, NTLMv1 with extended session
// security and NTLMv2, and the security-service steps around them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "security/ntlm_input_stream.h"
#include "security/openssl_peer.h"
#include "support/test_support.h"
#include "zu/core/error.h"
#include "zu/security/ntlm_domain.h"
#include "zu/security/ntlm_messages.h"

namespace {

using zutest::Bytes;
using zutest::fromHex;
using zutest::toHex;

// The published CHALLENGE messages: NTLMv1 (flags 0xE2028233, no extended
// session security), NTLMv1 with extended session security (0x820A8233)
// and NTLMv2 (0xE28A8233, with target information).
const std::string kChallengeV1 =
    "4e544c4d53535000020000000c000c0038000000338202e20123456789abcdef"
    "0000000000000000000000000000000006007017"
    "0000000f530065007200760065007200";
// Differs from kChallengeV1 only in its flags.
const std::string kChallengeV1Extended =
    "4e544c4d53535000020000000c000c003800000033820a820123456789abcdef"
    "0000000000000000000000000000000006007017"
    "0000000f530065007200760065007200";
// The 36 bytes of target information that kChallengeV2 carries and that the NTLMv2 temp blob must
// contain unchanged.
const std::string kTargetInfo =
    "02000c0044006f006d00610069006e0001000c00530065007200760065007200"
    "00000000";
const std::string kChallengeV2 =
    "4e544c4d53535000020000000c000c003800000033828ae20123456789abcdef"
    "00000000000000002400240044000000060070170000000f"
    "530065007200760065007200" +
    kTargetInfo;
// The published NTLMv2 AUTHENTICATE message (payload: domain, user name,
// workstation, LM response, NT response, session key).
const std::string kAuthenticateV2 =
    "4e544c4d535350000300000018001800"
    "6c00000054005400840000000c000c00"
    "48000000080008005400000010001000"
    "5c00000010001000d8000000358288e2"
    "0501280a0000000f44006f006d006100"
    "69006e00550073006500720043004f00"
    "4d005000550054004500520086c35097"
    "ac9cec102554764a57cccc19aaaaaaaa"
    "aaaaaaaa68cd0ab851e51c96aabc927b"
    "ebef6a1c010100000000000000000000"
    "00000000aaaaaaaaaaaaaaaa00000000"
    "02000c0044006f006d00610069006e00"
    "01000c00530065007200760065007200"
    "0000000000000000c5dad2544fc97990"
    "94ce1ce90bc9d03e";

const Bytes kServerChallenge = fromHex("0123456789abcdef");
const Bytes kClientChallenge = fromHex("aaaaaaaaaaaaaaaa");
const Bytes kSessionKey(16, 0x55);

// A clear buffer, as a driver hands credentials over after deciphering
// them with its own key.
struct Credential {
  // kept is set from the text under the key, and clear is made from kept with the same key. NTLM
  // initialize accepts only the clear form: passing kept is refused.
  explicit Credential(const char16_t* text) {
    const unsigned char key[ZuMemoryBuffer::KEY_SIZE] = {9, 8, 7, 6, 5, 4, 3, 2};
    EXPECT_EQ(0, kept.set(text, ZuMemoryBuffer::ZU_MEMBUF_NTS, key));
    EXPECT_EQ(0, clear.init(kept, key));
  }
  ZuMemoryBuffer kept;
  ZuMemoryBuffer clear;
};

// One payload field of a message: length, maximum length, offset.
Bytes field(const Bytes& message, size_t at) {
  // Fields are little-endian: a 16-bit length, a 16-bit maximum length that must equal it, and a
  // 32-bit offset from the start of the message. For a field at 20 holding 18 00 18 00 48 00 00
  // 00, the result is bytes 72 to 95.
  const size_t length = message[at] | message[at + 1] << 8;
  const size_t offset =
      message[at + 4] | message[at + 5] << 8 | message[at + 6] << 16 | message[at + 7] << 24;
  EXPECT_EQ(length, size_t(message[at + 2] | message[at + 3] << 8)) << "maximum length at " << at;
  // A field reaching past the message is reported and gives an empty result, so later comparisons
  // fail instead of reading out of range.
  if (offset + length > message.size()) {
    ADD_FAILURE() << "field at " << at << " reaches past the message";
    return {};
  }
  return Bytes(message.begin() + static_cast<long>(offset),
               message.begin() + static_cast<long>(offset + length));
}

// The top byte is widened to uint32_t before shifting by 24, so a byte of 0x80 or more does not
// overflow int.
uint32_t int32At(const Bytes& message, size_t at) {
  return message[at] | message[at + 1] << 8 | message[at + 2] << 16 | uint32_t{message[at + 3]} << 24;
}

void setInt32(Bytes& message, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    message[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// A domain of the published inputs with fixed client challenge, time 0 and
// session key.
struct PublishedDomain {
  // Initializes the domain with the published names, then fixes the client challenge, a time of 0
  // and the session key so the answers match the published bytes. result keeps the initialize
  // status for each test to assert.
  explicit PublishedDomain(int forceNTLMv2 = 0, const char16_t* password = u"Password")
      : user(u"User"), secret(password) {
    result = domain.initialize(&user.clear, &secret.clear, u"Domain", -3, u"COMPUTER", -3, forceNTLMv2);
    domain.setFixedInputs(kClientChallenge.data(), 0, kSessionKey.data());
  }
  // The AUTHENTICATE message for a challenge; empty on failure.
  Bytes answer(const Bytes& challenge, int* status = nullptr) {
    Bytes out(4096);
    uint32_t length = 0;
    // more is preset to 7 to check that getSecurityToken leaves the continue flag untouched.
    int32_t more = 7;
    const int rc = domain.getSecurityToken(challenge.data(), static_cast<uint32_t>(challenge.size()),
                                           out.data(), static_cast<uint32_t>(out.size()), &length, &more);
    EXPECT_EQ(7, more) << "the continue flag is not used";
    if (status != nullptr) *status = rc;
    // On failure the buffer shrinks to empty, which tests use as the sign of a refused challenge.
    out.resize(rc == 0 ? length : 0);
    return out;
  }
  Credential user;
  Credential secret;
  ZuNTLMDomain domain;
  // Stays 1 until the constructor's initialize succeeds.
  int result = 1;
};

// The stream starts with 4 bytes of room and must grow past 300 while keeping what was written.
TEST(NTLMByteArrayOutputStream, WritesLittleEndianAndGrowsKeepingContent) {
  zutest::ErrorListScope scope;
  NTLMByteArrayOutputStream out;
  ASSERT_EQ(0, out.init(4));
  ASSERT_EQ(0, out.writeByte(0x01));
  ASSERT_EQ(0, out.writeShort(0x0302));
  ASSERT_EQ(0, out.writeInt(0x07060504));
  const char16_t units[] = {u'A', 0x20AC};
  ASSERT_EQ(0, out.writeChars(units, 2));
  const Bytes filler(300, 0xEE);
  ASSERT_EQ(0, out.writeBytes(filler.data(), static_cast<uint32_t>(filler.size())));
  // 1 + 2 + 4 + 2 * 2 + 300 = 311 bytes.
  ASSERT_EQ(311u, out.size());
  // Each value is written low byte first, and the units of writeChars are written as 16-bit
  // little-endian: 0x20AC becomes ac 20.
  EXPECT_EQ("010203040506074100ac20", toHex(out.bytes(), 11));
  EXPECT_EQ(toHex(filler), toHex(out.bytes() + 11, 300));

  unsigned char cut[5] = {};
  EXPECT_EQ(5u, out.dumpBytes(cut, sizeof cut));
  EXPECT_EQ("0102030405", toHex(cut, 5));
  // reset empties the stream; no error is raised throughout.
  ASSERT_EQ(0, out.reset(16));
  EXPECT_EQ(0u, out.size());
  EXPECT_EQ(0u, scope.list().getCount());
}

// Every read past the end fails with 2813 and leaves the position at the
// end; a window is confined to its own bytes.
TEST(NTLMByteArrayInputStream, ReadsPastTheEndFailAtTheEnd) {
  const Bytes data = fromHex("0102030405060708");
  struct Case {
    const char* name;
    uint32_t start;
    int (*read)(NTLMByteArrayInputStream&);
  };
  // Each start leaves too few bytes for its read: an int at 5 needs 4 but 3 remain, and 3 chars at
  // 3 need 6 bytes but 5 remain.
  const Case cases[] = {
      {"byte at the end", 8,
       [](NTLMByteArrayInputStream& in) {
         uint8_t v;
         return in.readByte(&v);
       }},
      {"short over the end", 7,
       [](NTLMByteArrayInputStream& in) {
         uint16_t v;
         return in.readShort(&v);
       }},
      {"int over the end", 5,
       [](NTLMByteArrayInputStream& in) {
         uint32_t v;
         return in.readInt(&v);
       }},
      {"bytes over the end", 2,
       [](NTLMByteArrayInputStream& in) {
         unsigned char b[7];
         return in.readBytes(b, 7);
       }},
      {"chars over the end", 3,
       [](NTLMByteArrayInputStream& in) {
         char16_t u[3];
         return in.readChars(u, 3);
       }},
      {"position past the end", 0, [](NTLMByteArrayInputStream& in) { return in.setCurrentPosition(9); }},
  };
  for (const Case& c : cases) {
    zutest::ErrorListScope scope;
    NTLMByteArrayInputStream in(data.data(), 8);
    ASSERT_EQ(0, in.setCurrentPosition(c.start));
    EXPECT_EQ(1, c.read(in)) << c.name;
    EXPECT_EQ(2813, scope.lastNumber()) << c.name;
    EXPECT_EQ(8u, in.getCurrentPosition()) << c.name;
  }

  zutest::ErrorListScope scope;
  NTLMByteArrayInputStream in(data.data(), 8);
  uint32_t value = 0;
  ASSERT_EQ(0, in.readInt(&value));
  EXPECT_EQ(0x04030201u, value);
  NTLMByteArrayInputStream window;
  // A window of 3 bytes from offset 2 sees only 03 04 05, so the first short reads 0x0403 and the
  // second needs a fourth byte.
  ASSERT_EQ(0, in.window(2, 3, &window));
  uint16_t shortValue = 0;
  ASSERT_EQ(0, window.readShort(&shortValue));
  EXPECT_EQ(0x0403, shortValue);
  EXPECT_EQ(1, window.readShort(&shortValue)) << "the window ends after 3 bytes";
  // A window that would end past 8, or start past it, is refused.
  EXPECT_EQ(1, in.window(6, 3, &window));
  EXPECT_EQ(1, in.window(9, 0, &window));
  in.skip(100);
  EXPECT_EQ(8u, in.getCurrentPosition()) << "skip stops at the end";
}

TEST(NTLMChallengeMessage, ReadsThePublishedChallenge) {
  zutest::ErrorListScope scope;
  const Bytes bytes = fromHex(kChallengeV2);
  NTLMChallengeMessage challenge;
  ASSERT_EQ(0, challenge.parseBytes(bytes.data(), static_cast<uint32_t>(bytes.size())));
  // The same flags value the file comment gives for the published NTLMv2 challenge, read back
  // little-endian.
  EXPECT_EQ(0xE28A8233u, challenge.getNegotiateFlags());
  EXPECT_EQ(toHex(kServerChallenge), toHex(challenge.getServerChallenge(), 8));
  EXPECT_EQ(std::u16string(u"Server"), std::u16string(challenge.getTargetName().getData()));
  EXPECT_EQ(std::u16string(u"Server"), std::u16string(challenge.getNetbiosComputerName().getData()));
  EXPECT_EQ(std::u16string(u"Domain"), std::u16string(challenge.getNetbiosDomainName().getData()));
  ASSERT_EQ(36, challenge.getTargetInfoLength());
  EXPECT_EQ(kTargetInfo, toHex(challenge.getTargetInfo(), 36));
  EXPECT_EQ(6, challenge.getVersionMajor());
  EXPECT_EQ(6000, challenge.getVersionBuild());
  EXPECT_EQ(0u, scope.list().getCount());
}

// A CHALLENGE with target information made of the given pairs.
Bytes challengeWithPairs(const std::string& pairs) {
  // Keeps the first 0x44 bytes of the published NTLMv2 challenge and appends the pairs there.
  Bytes message = fromHex(kChallengeV2.substr(0, 2 * 0x44));
  const Bytes info = fromHex(pairs);
  message.insert(message.end(), info.begin(), info.end());
  // Rewrites the 16-bit length and maximum length of the target information to the new size; the
  // offset after them is left as it is.
  message[0x28] = static_cast<unsigned char>(info.size());
  message[0x29] = static_cast<unsigned char>(info.size() >> 8);
  message[0x2a] = message[0x28];
  message[0x2b] = message[0x29];
  return message;
}

// Each pair is a 16-bit type, a 16-bit length and the value, and the list ends with a pair of type
// 0 and length 0.
TEST(NTLMChallengeMessage, ReadsEveryKindOfPair) {
  zutest::ErrorListScope scope;
  const Bytes message = challengeWithPairs(
      "030002004100"                              // DNS computer name "A"
      "040002004200"                              // DNS domain name "B"
      "050002004300"                              // DNS tree name "C"
      "0600040007000000"                          // flags 7
      "070008000102030405060708"                  // timestamp
      "0900040054005600"                          // target name "TV"
      "0a00100000112233445566778899aabbccddeeff"  // channel bindings
      "00000000");
  NTLMChallengeMessage challenge;
  ASSERT_EQ(0, challenge.parseBytes(message.data(), static_cast<uint32_t>(message.size())));
  EXPECT_EQ(std::u16string(u"A"), std::u16string(challenge.getDnsComputerName().getData()));
  EXPECT_EQ(std::u16string(u"B"), std::u16string(challenge.getDnsDomainName().getData()));
  EXPECT_EQ(std::u16string(u"C"), std::u16string(challenge.getDnsTreeName().getData()));
  EXPECT_EQ(7u, challenge.getAvFlags());
  EXPECT_EQ(0x0807060504030201ull, challenge.getTimestamp());
  EXPECT_EQ(std::u16string(u"TV"), std::u16string(challenge.getAvTargetName().getData()));
  ASSERT_EQ(16, challenge.getChannelBindingsLength());
  EXPECT_EQ("00112233445566778899aabbccddeeff", toHex(challenge.getChannelBindings(), 16));
}

// Malformed challenges fail with an error, never read outside the message.
TEST(NTLMChallengeMessage, MalformedInputFailsCleanly) {
  const Bytes good = fromHex(kChallengeV2);
  struct Case {
    const char* name;
    Bytes message;
    uint16_t error;
  };
  std::vector<Case> cases;
  // The empty message is passed as a null pointer with length 0.
  cases.push_back({"empty", {}, 2813});
  cases.push_back({"signature only", Bytes(good.begin(), good.begin() + 8), 2813});
  cases.push_back({"header cut before the version", Bytes(good.begin(), good.begin() + 48), 2813});
  // The header is read as far as 48 bytes, and the version takes 8 more, so 55 bytes stop inside
  // it.
  cases.push_back({"header cut in the version", Bytes(good.begin(), good.begin() + 55), 2813});
  Bytes badSignature = good;
  badSignature[3] = 'X';
  cases.push_back({"wrong signature", badSignature, 2820});
  Bytes badType = good;
  // The message type is the 32-bit value after the 8-byte signature.
  setInt32(badType, 8, 3);
  cases.push_back({"wrong message type", badType, 2820});
  Bytes badRevision = good;
  badRevision[0x37] = 14;
  cases.push_back({"wrong revision", badRevision, 2820});
  Bytes nameOffset = good;
  setInt32(nameOffset, 0x10, 100);
  cases.push_back({"target name offset past the end", nameOffset, 2813});
  Bytes nameLength = good;
  nameLength[0x0c] = 0xf0;
  cases.push_back({"target name longer than the message", nameLength, 2813});
  Bytes infoOffset = good;
  // An offset near 2^32 must not wrap around when the length is added to it.
  setInt32(infoOffset, 0x2c, 0xFFFFFFF0);
  cases.push_back({"target information offset wrapping", infoOffset, 2813});
  cases.push_back({"target information cut short", Bytes(good.begin(), good.end() - 1), 2813});
  // The pair's length declares more bytes than follow it in the list.
  cases.push_back({"pair overrunning the target information",
                   challengeWithPairs("01000e00530065007200760065007200"), 2813});
  cases.push_back({"missing end of list", challengeWithPairs("01000c00530065007200760065007200"), 2813});
  cases.push_back({"empty target information", challengeWithPairs(""), 2813});
  cases.push_back({"pair header cut", challengeWithPairs("0100"), 2813});
  // The flags, timestamp and channel-bindings pairs have fixed sizes; any other length fails with
  // 7860.
  cases.push_back({"flags of two bytes", challengeWithPairs("06000200ffff00000000"), 7860});
  cases.push_back({"timestamp of four bytes", challengeWithPairs("070004000102030400000000"), 7860});
  cases.push_back({"channel bindings of three bytes", challengeWithPairs("0a000300aabbcc00000000"), 7860});
  // A host pair alone fails with 2835, and a type the reader does not know fails with 2821.
  cases.push_back({"single host pair", challengeWithPairs("080000000000000000"), 2835});
  cases.push_back({"unknown pair", challengeWithPairs("0b00000000000000"), 2821});
  for (const Case& c : cases) {
    zutest::ErrorListScope scope;
    NTLMChallengeMessage challenge;
    // A copy of exactly the message's size, so a read past it is caught by
    // the sanitizers too.
    std::vector<unsigned char> exact(c.message);
    EXPECT_EQ(
        1, challenge.parseBytes(exact.empty() ? nullptr : exact.data(), static_cast<uint32_t>(exact.size())))
        << c.name;
    EXPECT_EQ(c.error, scope.lastNumber()) << c.name;
  }
}

// The published CHALLENGE messages without extended session security, key
// exchange or 128-bit strength are refused; the others set the answer's
// flags.
TEST(NTLMAuthenticateMessage, FlagPolicy) {
  // The published NTLMv2 flags, which the client accepts.
  constexpr uint32_t kGood = 0xE28A8233;
  struct Case {
    uint32_t flags;
    uint16_t error;
    uint32_t answer;
  };
  // Every accepted offer gets the same answer, except that dropping NEGOTIATE_56 from the offer
  // changes the answer too. LM_KEY and REQUEST_NON_NT_SESSION_KEY both fail with 2826.
  const Case cases[] = {
      {kGood, 0, 0xE2888235},
      {kGood & ~ZU_NTLM_NEGOTIATE_56, 0, 0x62888235},
      {0xE2028233, 2828, 0},  // the published NTLMv1 challenge
      {0x820A8233, 2824, 0},  // the published NTLMv1 challenge with extended session security
      {kGood & ~ZU_NTLM_NEGOTIATE_128, 2825, 0},
      {kGood | ZU_NTLM_REQUEST_NON_NT_SESSION_KEY, 2826, 0},
      {kGood | ZU_NTLM_NEGOTIATE_IDENTIFY, 2827, 0},
      {kGood | ZU_NTLM_NEGOTIATE_ANONYMOUS, 2829, 0},
      {kGood | ZU_NTLM_NEGOTIATE_LM_KEY, 2826, 0},
  };
  for (const Case& c : cases) {
    zutest::ErrorListScope scope;
    NTLMAuthenticateMessage message;
    // getFlags returns 1 on refusal; only an accepted offer leaves answer flags to read back.
    EXPECT_EQ(c.error == 0 ? 0 : 1, message.getFlags(c.flags)) << std::hex << c.flags;
    if (c.error != 0) {
      EXPECT_EQ(c.error, scope.lastNumber()) << std::hex << c.flags;
    } else {
      EXPECT_EQ(c.answer, message.getNegotiateFlags()) << std::hex << c.flags;
    }
  }
}

TEST(NTLMNegotiateMessage, ConcatNegotiateFlagsNamesHighestFirst) {
  ZuStringW text;
  // 0x201 has two bits set, and they are named in order from highest to lowest, each followed by
  // '|'.
  ASSERT_EQ(0, concatNegotiateFlags(0x00000201, text));
  EXPECT_EQ(std::u16string(u"NEGOTIATE_NTLM|NEGOTIATE_UNICODE|"), std::u16string(text.getData()));
  ZuStringW all;
  ASSERT_EQ(0, concatNegotiateFlags(0xE208B2B7, all));
  EXPECT_EQ(std::u16string(u"NEGOTIATE_56|NEGOTIATE_KEY_EXCH|NEGOTIATE_128|NEGOTIATE_VERSION|"
                           u"NEGOTIATE_EXTENDED_SESSIONSECURITY|NEGOTIATE_ALWAYS_SIGN|"
                           u"NEGOTIATE_OEM_WORKSTATION_SUPPLIED|NEGOTIATE_OEM_DOMAIN_SUPPLIED|NEGOTIATE_NTLM|"
                           u"NEGOTIATE_LM_KEY|NEGOTIATE_SEAL|NEGOTIATE_SIGN|REQUEST_TARGET|NEGOTIATE_OEM|"
                           u"NEGOTIATE_UNICODE|"),
            std::u16string(all.getData()));
}

TEST(NTLMNegotiateMessage, LayoutWithUpperCasedNames) {
  zutest::ErrorListScope scope;
  NTLMNegotiateMessage message;
  const char16_t domain[] = u"Domain-and-more";
  // A domain length of 6 takes only "Domain" from the longer text; the workstation given with -3
  // is taken whole.
  ASSERT_EQ(0, message.initialize(domain, 6, u"computer", -3));
  Bytes out(200);
  uint32_t length = 0;
  ASSERT_EQ(0, message.getBytes(out.data(), static_cast<uint32_t>(out.size()), &length));
  out.resize(length);
  // Both names appear upper-cased in the payload: 6 units give 12 bytes and 8 units give 16, the
  // second field starting right after the first.
  EXPECT_EQ(
      "4e544c4d5353500001000000b7b208e2"
      "0c000c0028000000"
      "10001000"
      "34000000"
      "0501280a0000000f"
      "44004f004d00410049004e00"
      "43004f004d0050005500540045005200",
      toHex(out));
  EXPECT_EQ(0u, scope.list().getCount());
}

TEST(NTLMNegotiateMessage, MissingNamesAreRefused) {
  struct Case {
    const char16_t* domain;
    int32_t domainLength;
    const char16_t* workstation;
    uint16_t error;
  };
  // A missing domain gives 2832, a missing workstation 2815, and domain lengths of -2 and 40000
  // are refused with 7861.
  const Case cases[] = {
      {nullptr, -3, u"W", 2832},
      {u"D", -3, nullptr, 2815},
      {u"D", -2, u"W", 7861},
      {u"D", 40000, u"W", 7861},
  };
  for (const Case& c : cases) {
    zutest::ErrorListScope scope;
    NTLMNegotiateMessage message;
    EXPECT_EQ(1, message.initialize(c.domain, c.domainLength, c.workstation, -3));
    EXPECT_EQ(c.error, scope.lastNumber());
    Bytes out(100);
    uint32_t length = 9;
    // After a failed initialize, getBytes must fail and set length to 0.
    EXPECT_EQ(1, message.getBytes(out.data(), 100, &length)) << "no message without initialize";
    EXPECT_EQ(0u, length);
  }
}

// The NTLMv1 vectors on the building blocks: their challenge lacks
// extended session security, which the flag policy refuses on the wire.
TEST(NTLMAuthenticateMessage, PublishedNTLMv1BuildingBlocks) {
  zutest::ErrorListScope scope;
  Credential user(u"User");
  Credential password(u"Password");
  NTLMAuthenticateMessage message;
  ASSERT_EQ(0, message.initialize(&user.clear, &password.clear, u"Domain", -3, u"COMPUTER", -3, 0));
  // Fixed inputs make the response and key computations reproducible against the published
  // vectors.
  message.setFixedInputs(kClientChallenge.data(), 0, kSessionKey.data());
  unsigned char ntHash[16];
  unsigned char lmHash[16];
  ASSERT_EQ(0, message.NTOWFv1(ntHash));
  EXPECT_EQ("a4f49c406510bdcab6824ee7c30fd852", toHex(ntHash, 16));
  ASSERT_EQ(0, message.LMOWFv1(lmHash));
  EXPECT_EQ("e52cac67419a9a224a3b108f3fa6cb6d", toHex(lmHash, 16));

  // The published NTLMv1 flags are passed straight to the computation, bypassing the flag policy
  // that would refuse them on the wire.
  ASSERT_EQ(0, message.computeResponse1(0xE2028233, kServerChallenge.data(), ntHash, lmHash));
  ASSERT_EQ(24u, message.getNTResponseLength());
  EXPECT_EQ("67c43011f30298a2ad35ece64f16331c44bdbed927841f94", toHex(message.getNTResponse(), 24));
  ASSERT_EQ(24u, message.getLMResponseLength());
  EXPECT_EQ("98def7b87f88aa5dafe2df779688a172def11c7d5ccdef13", toHex(message.getLMResponse(), 24));

  // Without extended session security the key-exchange key is the session
  // base key.
  const Bytes sessionBaseKey = fromHex("d87262b0cde4b1cb7499becccdf10784");
  ASSERT_EQ(0, message.encryptSessionKey(sessionBaseKey.data()));
  EXPECT_EQ("518822b1b3f350c8958682ecbb3e3cb7", toHex(message.getEncryptedSessionKey(), 16));

  // 0xE2028033 is the published flags without the bit the error message names.
  EXPECT_EQ(1, message.computeResponse1(0xE2028033, kServerChallenge.data(), ntHash, lmHash))
      << "NTLMv1 needs the server to offer NTLM";
  EXPECT_EQ(2826, scope.lastNumber());
}

TEST(NTLMAuthenticateMessage, GetDESKeySpreadsSevenBytesWithOddParity) {
  const Bytes key7 = fromHex("a4f49c406510bd");
  unsigned char key8[8];
  // Spreads 56 key bits over 8 bytes, 7 bits in the top of each byte and an odd-parity bit at the
  // bottom.
  NTLMAuthenticateMessage::getDESKey(key7.data(), key8);
  uint64_t bits7 = 0;
  for (unsigned char b : key7) bits7 = bits7 << 8 | b;
  for (int i = 0; i < 8; ++i) {
    // Byte i carries bits 55 - 7i down to 49 - 7i. For i = 0 these are the top 7 bits of 0xa4,
    // 0x52, so key8[0] >> 1 must be 0x52.
    EXPECT_EQ((bits7 >> (49 - 7 * i)) & 0x7F, uint64_t{key8[i]} >> 1) << i;
    // Each output byte must have an odd number of set bits, so 0x52 << 1 = 0xa4, with 3 set bits,
    // stays 0xa4.
    EXPECT_EQ(1, __builtin_popcount(key8[i]) % 2) << i;
  }
}

// NTLMv1 with extended session security through the whole exchange: the
// published challenge with key exchange and 128-bit strength added, since
// the client requires both.
TEST(ZuNTLMDomain, PublishedNTLMv1WithExtendedSessionSecurity) {
  zutest::ErrorListScope scope;
  PublishedDomain published;
  ASSERT_EQ(0, published.result);
  // NTLMv1 is used only when allowed, and the password "Password" is short enough for it.
  published.domain.allowNTLMv1(1);
  ASSERT_TRUE(published.domain.getAuthenticateMessage().usesNTLMv1());
  Bytes challenge = fromHex(kChallengeV1Extended);
  // The CHALLENGE's flags are at offset 20; key exchange and 128-bit strength are added to them.
  setInt32(challenge, 20, 0x820A8233 | ZU_NTLM_NEGOTIATE_KEY_EXCH | ZU_NTLM_NEGOTIATE_128);
  const Bytes message = published.answer(challenge);
  ASSERT_FALSE(message.empty());
  // With extended session security the LM response is the 8-byte client challenge followed by 16
  // zero bytes.
  EXPECT_EQ("aaaaaaaaaaaaaaaa00000000000000000000000000000000", toHex(field(message, 12)));
  EXPECT_EQ("7537f803ae367128ca458204bde7caf81e97ed2683267232", toHex(field(message, 20)));
  // The answer's flags sit after the six payload fields, at 12 + 6 * 8 = 60.
  EXPECT_EQ(0xE2888235u, int32At(message, 60));
  // The key-exchange key of the published vectors, applied with OpenSSL.
  const Bytes exchangeKey = fromHex("eb93429a8bd952f8b89c55b87f475edc");
  zutest::OpenSslPeer peer;
  ASSERT_TRUE(peer.ready());
  // RC4 of the fixed session key under the published key-exchange key, computed by OpenSSL, must
  // equal the encrypted session key field at 52.
  const Bytes expected = peer.rc4(exchangeKey, kSessionKey);
  ASSERT_EQ(16u, expected.size());
  EXPECT_EQ(toHex(expected), toHex(field(message, 52)));
  EXPECT_EQ(0u, scope.list().getCount());

  // The published challenge itself offers neither key exchange nor 128-bit
  // keys.
  int status = 0;
  // Without the two added flags the flag policy refuses the challenge with 2824, and answer
  // returns empty.
  EXPECT_TRUE(published.answer(fromHex(kChallengeV1Extended), &status).empty());
  EXPECT_EQ(1, status);
  EXPECT_EQ(2824, scope.lastNumber());
}

TEST(NTLMAuthenticateMessage, PublishedNTLMv2Computations) {
  zutest::ErrorListScope scope;
  Credential user(u"User");
  Credential password(u"Password");
  NTLMAuthenticateMessage message;
  ASSERT_EQ(0, message.initialize(&user.clear, &password.clear, u"Domain", -3, u"COMPUTER", -3, 0));
  unsigned char ntHash[16];
  unsigned char responseKey[16];
  ASSERT_EQ(0, message.NTOWFv1(ntHash));
  // The NTLMv2 response key is derived from the NT hash, so NTOWFv1 must run first.
  ASSERT_EQ(0, message.NTOWFv2(ntHash, responseKey));
  EXPECT_EQ("0c868a403bfd7a93a3001ef22ef02e3f", toHex(responseKey, 16));
  const Bytes targetInfo = fromHex(kTargetInfo);
  NTLMByteArrayOutputStream temp;
  // Builds the blob from time 0, the client challenge and the 36 bytes of target information.
  ASSERT_EQ(0, message.getTemp(0, kClientChallenge.data(), targetInfo.data(), 36, temp));
  // 8 bytes of header, 8 of timestamp, 8 of client challenge and 4 zeros, then the target
  // information and 4 more zeros.
  EXPECT_EQ(
      "0101000000000000"
      "0000000000000000"
      "aaaaaaaaaaaaaaaa"
      "00000000" +
          kTargetInfo + "00000000",
      toHex(temp.bytes(), temp.size()));
}

// The published NTLMv2 exchange: every field of the AUTHENTICATE message
// as published. The payload keeps this library's order (responses first),
// so the fields are compared through their offsets.
TEST(ZuNTLMDomain, PublishedNTLMv2AuthenticateMessage) {
  zutest::ErrorListScope scope;
  PublishedDomain published;
  ASSERT_EQ(0, published.result);
  EXPECT_FALSE(published.domain.getAuthenticateMessage().usesNTLMv1()) << "NTLMv2 is the default";
  const Bytes message = published.answer(fromHex(kChallengeV2));
  ASSERT_FALSE(message.empty());
  const Bytes expected = fromHex(kAuthenticateV2);
  // Both messages must have the same total size even though the payload order differs.
  ASSERT_EQ(232u, expected.size());
  ASSERT_EQ(expected.size(), message.size());
  EXPECT_EQ(toHex(Bytes(expected.begin(), expected.begin() + 12)),
            toHex(Bytes(message.begin(), message.begin() + 12)));
  const char* names[] = {"LM response", "NT response", "domain", "user name", "workstation", "session key"};
  // The six payload fields follow the 12-byte header, each 8 bytes long, in the order the names
  // list.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(toHex(field(expected, 12 + 8 * i)), toHex(field(message, 12 + 8 * i))) << names[i];
  }
  // The first 16 bytes of the NT response are the published proof.
  EXPECT_EQ("68cd0ab851e51c96aabc927bebef6a1c", toHex(field(message, 20)).substr(0, 32));
  EXPECT_EQ(toHex(Bytes(expected.begin() + 60, expected.begin() + 72)),
            toHex(Bytes(message.begin() + 60, message.begin() + 72)))
      << "flags and version";
  // 12 bytes of header, 6 fields of 8, 4 bytes of flags and 8 of version end at 72, where the LM
  // response starts.
  EXPECT_EQ(72u, int32At(message, 16)) << "the payload starts with the LM response";
  EXPECT_EQ(0u, scope.list().getCount());
}

// A refused challenge leaves nothing behind: the next step starts over from
// its own input and gives the published answer.
TEST(ZuNTLMDomain, AFailedStepLeavesTheNextToStartOver) {
  PublishedDomain published;
  ASSERT_EQ(0, published.result);
  const Bytes good = fromHex(kChallengeV2);
  Bytes anonymous = good;
  setInt32(anonymous, 20, 0xE28A8233 | ZU_NTLM_NEGOTIATE_ANONYMOUS);
  // Six bytes short, so the target information is cut.
  const Bytes cut(good.begin(), good.end() - 6);
  const Bytes* refused[] = {&anonymous, &cut};
  // Both failures go through the same domain object that later answers the good challenge.
  for (const Bytes* bad : refused) {
    zutest::ErrorListScope scope;
    int status = 0;
    EXPECT_TRUE(published.answer(*bad, &status).empty());
    EXPECT_EQ(1, status);
    EXPECT_NE(0, scope.lastNumber());
  }
  zutest::ErrorListScope scope;
  // If a failed step left state behind, this NT response would differ from the published one.
  const Bytes message = published.answer(good);
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(toHex(field(fromHex(kAuthenticateV2), 20)), toHex(field(message, 20)));
  EXPECT_EQ(0u, scope.list().getCount());
}

// NTLMv1 only when asked for, and then not for long passwords or when
// NTLMv2 is forced; either way the answer is well formed.
TEST(ZuNTLMDomain, NTLMv1OnlyWhenAllowed) {
  struct Case {
    int allow;
    int force;
    const char16_t* password;
    bool v1;
  };
  // With NTLMv1 allowed, a 15-character password forces NTLMv2, while a 14-character password
  // keeps NTLMv1; force overrides allow.
  const Case cases[] = {
      {0, 0, u"Password", false},        {1, 0, u"Password", true},       {1, 1, u"Password", false},
      {1, 0, u"fifteen-chars!!", false}, {1, 0, u"fourteen-chars", true},
  };
  Bytes challenge = fromHex(kChallengeV2);
  for (const Case& c : cases) {
    zutest::ErrorListScope scope;
    PublishedDomain published(c.force, c.password);
    ASSERT_EQ(0, published.result);
    // usesNTLMv1 is decided when allowNTLMv1 is called, before any challenge arrives.
    published.domain.allowNTLMv1(c.allow);
    EXPECT_EQ(c.v1, published.domain.getAuthenticateMessage().usesNTLMv1());
    const Bytes message = published.answer(challenge);
    ASSERT_FALSE(message.empty());
    // An NTLMv1 NT response is 24 bytes. An NTLMv2 response is 16 of proof, 28 of blob header, 36
    // of target information and 4 of trailer, 84 in all.
    EXPECT_EQ(c.v1 ? 24u : 16u + 28u + 36u + 4u, field(message, 20).size());
    EXPECT_EQ(0u, scope.list().getCount());
  }
}

TEST(ZuNTLMDomain, RandomInputsDifferBetweenExchanges) {
  Credential user(u"User");
  Credential password(u"Password");
  const Bytes challenge = fromHex(kChallengeV2);
  std::vector<Bytes> answers;
  for (int i = 0; i < 2; ++i) {
    zutest::ErrorListScope scope;
    ZuNTLMDomain domain;
    // No fixed inputs are set, so the client challenge and session key are chosen at random for
    // each domain.
    ASSERT_EQ(0, domain.initialize(&user.clear, &password.clear, u"Domain", -3, u"COMPUTER", -3, 0));
    Bytes out(1024);
    uint32_t length = 0;
    ASSERT_EQ(0, domain.getSecurityToken(challenge.data(), static_cast<uint32_t>(challenge.size()),
                                         out.data(), 1024, &length, nullptr));
    out.resize(length);
    answers.push_back(out);
  }
  // The client challenge is read from the LM response field at 12, and the encrypted session key
  // from the field at 52.
  EXPECT_NE(toHex(field(answers[0], 12)), toHex(field(answers[1], 12))) << "client challenge";
  EXPECT_NE(toHex(field(answers[0], 52)), toHex(field(answers[1], 52))) << "session key";
}

// A buffer too small receives the start of the message and its length, and
// the step fails: a cut message must not be sent as if whole.
TEST(ZuNTLMDomain, OutputCutShortFails) {
  PublishedDomain published;
  ASSERT_EQ(0, published.result);
  Bytes whole(1024);
  uint32_t wholeLength = 0;
  const Bytes challenge = fromHex(kChallengeV2);
  struct Step {
    const char* name;
    const Bytes* input;
  };
  // The same domain makes the NEGOTIATE with no input and then the AUTHENTICATE from the
  // challenge.
  const Step steps[] = {{"NEGOTIATE", nullptr}, {"AUTHENTICATE", &challenge}};
  for (const Step& step : steps) {
    const unsigned char* in = step.input != nullptr ? step.input->data() : nullptr;
    const auto inLength = static_cast<uint32_t>(step.input != nullptr ? step.input->size() : 0);
    {
      // The scope closes after the full-size call, so the cut call's checks see only its own
      // errors.
      zutest::ErrorListScope scope;
      ASSERT_EQ(0, published.domain.getSecurityToken(in, inLength, whole.data(), 1024, &wholeLength, nullptr))
          << step.name;
    }
    zutest::ErrorListScope scope;
    // One byte short of the whole message, with a sentinel right after the space the call is
    // given.
    Bytes cut(wholeLength - 1, 0);
    cut.push_back(0x77);  // past the size given: must stay
    uint32_t length = 0;
    EXPECT_EQ(1,
              published.domain.getSecurityToken(in, inLength, cut.data(), wholeLength - 1, &length, nullptr))
        << step.name;
    EXPECT_EQ(2766, scope.lastNumber()) << step.name;
    // length reports the bytes written, one less than the whole message, while the call still
    // returns 1 with 2766.
    EXPECT_EQ(wholeLength - 1, length) << step.name;
    EXPECT_EQ(toHex(whole.data(), wholeLength - 1), toHex(cut.data(), wholeLength - 1)) << step.name;
    EXPECT_EQ(0x77, cut.back()) << step.name;
  }
}

TEST(ZuNTLMDomain, ServiceOperations) {
  zutest::ErrorListScope scope;
  PublishedDomain published;
  ZuSecurityServices& service = published.domain;
  EXPECT_EQ(0, service.setServicePrincipalName(u"MSSQLSvc/host"));
  EXPECT_EQ(0, service.setServicePrincipalName("MSSQLSvc/host"));
  EXPECT_EQ(0u, scope.list().getCount());
  unsigned char out[16];
  uint32_t length = 5;
  // NTLM has no final handshake: the call fails with 2738 and length is reset to 0.
  EXPECT_EQ(1, service.hiveFinalHandShake(out, 4, out, sizeof out, &length));
  EXPECT_EQ(2738, scope.lastNumber());
  EXPECT_EQ(0u, length);
}

TEST(ZuNTLMDomain, InitializeRefusesMissingCredentials) {
  Credential user(u"User");
  Credential password(u"Password");
  Credential empty(u"");
  struct Case {
    const ZuMemoryBuffer* user;
    const ZuMemoryBuffer* password;
    uint16_t error;
  };
  // An empty or missing user, and a user buffer passed as kept instead of clear, fail with 2833;
  // an empty or missing password fails with 2834.
  const Case cases[] = {
      {nullptr, &password.clear, 2833},    {&empty.clear, &password.clear, 2833},
      {&user.kept, &password.clear, 2833}, {&user.clear, nullptr, 2834},
      {&user.clear, &empty.clear, 2834},
  };
  for (const Case& c : cases) {
    zutest::ErrorListScope scope;
    ZuNTLMDomain domain;
    EXPECT_EQ(1, domain.initialize(c.user, c.password, u"Domain", -3, u"COMPUTER", -3, 0));
    EXPECT_EQ(c.error, scope.lastNumber());
    const Bytes challenge = fromHex(kChallengeV2);
    unsigned char out[512];
    uint32_t length = 0;
    // After a failed initialize, getSecurityToken also fails and writes no bytes.
    EXPECT_EQ(1, domain.getSecurityToken(challenge.data(), static_cast<uint32_t>(challenge.size()), out,
                                         sizeof out, &length, nullptr));
    EXPECT_EQ(0u, length);
  }
}

}  // namespace
