// The Kerberos service without a KDC: the mapping of GSSAPI statuses, and
// the token loop and the security layer over a stand-in GSSAPI library that
// answers as each case asks.
#include "zu/security/gs_services.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "zu/core/error.h"

namespace {

// Path of the GSSAPI fixture library. The FakeGss cases load it through createSecurityService, and
// TearDown reopens it to read the counters it exports.
const std::string kFakeGss = std::string(ZU_FIXTURE_DIR) + "/libfakegss.so";
// Kerberos minor statuses are this base plus an offset. In the table, offsets 6 and 7 get catalog
// text, while offsets 0, 30 and 240 are reported in decimal; for example, base + 30 prints as
// 2529638942.
constexpr uint32_t kKerberosBase = 0x96C73A00;

// Turns UTF-16 error text into ASCII so find() can match it. Each code unit at or above 0x80
// becomes '?', and a null pointer gives an empty string.
std::string narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
  return out;
}

// Gathers the error number of every node in list order. Cases therefore compare the whole
// sequence, such as {2755, 2763}, and not just the last error.
std::vector<uint16_t> numbers(ZuErrorList& list) {
  std::vector<uint16_t> out;
  for (uint32_t i = 0; i < list.getCount(); ++i) out.push_back(list.getNodeAtPos(i)->getErrorNumber());
  return out;
}

// Gives "" when the list is empty. A case expecting "" still passes, because find of an empty
// string always succeeds.
std::string lastText(ZuErrorList& list) {
  return list.getCount() != 0 ? narrow(list.getLastError()->getErrorTextW()) : "";
}

// Sets the install directory one level above the test binaries, then loads the library's message
// catalog. Returns 1 if the directory cannot be set, otherwise the loader's result, which the
// child requires to be 0.
int openCatalog() {
  if (bosSetInstallDir(ZU_TEST_BINARY_DIR "/..") != 0) return 1;
  return bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr);
}

TEST(ZuGSServices, MapsStatusesToErrors) {
  struct Case {
    uint32_t major;
    uint32_t minor;
    int result;
    std::vector<uint16_t> errors;
    const char* text;  // in the last error
  };
  // Major 1 with minor 0 counts as success with no errors, but with minor 5 it fails and reports
  // the minor. 0x01090000 carries both a calling-error part and a routine part, so it yields two
  // errors: 2740 (as for 0x01000000) and 2751. Unknown parts are reported by decimal value, such
  // as 67108864 for 0x04000000.
  const std::vector<Case> cases = {
      {0, 0, 0, {}, ""},
      {1, 0, 0, {}, ""},  // continue needed
      {1, 5, 1, {2764}, "minor status 5."},
      {0x01000000, 0, 1, {2740}, "could not read"},
      {0x02000000, 0, 1, {2741}, "could not write"},
      {0x03000000, 0, 1, {2742}, "malformed"},
      {0x04000000, 0, 1, {2761}, "calling error 67108864."},
      {0x00010000, 0, 1, {2743}, "mechanism"},
      {0x00070000, 0, 1, {2749}, "no credentials"},
      {0x00120000, 0, 1, {2760}, "not a mechanism name"},
      {0x00130000, 7, 1, {2762}, "routine error 1245184 with the minor status 7."},
      {0x01090000, 0, 1, {2740, 2751}, "defective"},
      {0x000D0000, 0, 1, {2755}, "failed"},
      {0x000D0000, kKerberosBase + 6, 1, {2755, 2763}, "Kerberos: Client not found in Kerberos database"},
      {0x000D0000, kKerberosBase + 7, 1, {2755, 2763}, "Kerberos: Server not found in Kerberos database"},
      {0x000D0000, kKerberosBase + 30, 1, {2755, 2764}, "minor status 2529638942."},  // no text
      {0x000D0000, kKerberosBase, 1, {2755, 2764}, "minor status 2529638912."},
      {0x000D0000, kKerberosBase + 240, 1, {2755, 2764}, "minor status 2529639152."},
  };
  // The catalog is loaded in a child process, so it never reaches this process. The next test
  // relies on that to get the numeric form of the minor status.
  int status = zutest::inChild([&] {
    CHILD_CHECK(openCatalog() == 0);
    for (const Case& c : cases) {
      // A fresh scope for each case, so numbers() sees only the errors this case raised.
      zutest::ErrorListScope errors;
      int result = ZuGSServices::mapGSSReturn(c.major, c.minor);
      std::string text = lastText(errors.list());
      // Stops at the first mismatching case and prints its values to stderr. The child's return
      // value is the status that the parent checks.
      if (result != c.result || numbers(errors.list()) != c.errors ||
          text.find(c.text) == std::string::npos) {
        fprintf(stderr, "%08x/%u: result %d, %u errors, last %u: %s\n", c.major, c.minor, result,
                errors.list().getCount(), errors.lastNumber(), text.c_str());
        return 1;
      }
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// Without a catalog text the minor status is reported by number.
TEST(ZuGSServices, KerberosMinorStatusWithoutCatalogIsANumber) {
  zutest::ErrorListScope errors;
  // Same minor status as the "Client not found" case above. Without catalog text, the second error
  // is 2764 instead of 2763.
  EXPECT_EQ(ZuGSServices::mapGSSReturn(0x000D0000, kKerberosBase + 6), 1);
  EXPECT_EQ(numbers(errors.list()), (std::vector<uint16_t>{2755, 2764}));
}

TEST(ZuGSServices, NothingHappensWithoutAServicePrincipalOrAContext) {
  zutest::ErrorListScope errors;
  // A service with no library bound and no principal set.
  ZuGSServices service;
  unsigned char out[16];
  // Both out parameters start at 99, so the checks below prove that a failing call still resets
  // them to 0.
  uint32_t length = 99;
  int32_t more = 99;
  EXPECT_EQ(service.getSecurityToken(nullptr, 0, out, sizeof out, &length, &more), 1);
  EXPECT_EQ(errors.lastNumber(), 2767);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(more, 0);
  // A null principal is refused with the same error for both the narrow and the UTF-16 overloads.
  EXPECT_EQ(service.setServicePrincipalName(static_cast<const char*>(nullptr)), 1);
  EXPECT_EQ(errors.lastNumber(), 2767);
  EXPECT_EQ(service.setServicePrincipalName(static_cast<const char16_t*>(nullptr)), 1);
  EXPECT_EQ(errors.lastNumber(), 2767);
  // The final handshake needs an established context; without one it fails with 2750 instead of
  // 2767.
  EXPECT_EQ(
      service.hiveFinalHandShake(reinterpret_cast<const unsigned char*>("abcd"), 4, out, sizeof out, &length),
      1);
  EXPECT_EQ(errors.lastNumber(), 2750);
  // The default request is mutual plus integrity. This matches the flag cases below, where
  // DEFAULT_FLAGS succeeds only when the granted value includes both 2 and 32.
  EXPECT_EQ(service.getRequestedFlags(), ZuGSServices::FLAG_MUTUAL | ZuGSServices::FLAG_INTEGRITY);
}

// A library that cannot be bound fails the name, not the creation.
TEST(ZuGSServices, AnUnboundLibraryFailsTheServiceName) {
  zutest::ErrorListScope errors;
  // Creation succeeds even though the path does not exist. The failure to bind shows up later, as
  // error 2733 from setServicePrincipalName.
  ZuSecurityServices* service =
      ZuSecurityServices::createSecurityService("/nonexistent/libgss.so", ZU_SECURITY_KERBEROS);
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->setServicePrincipalName("svc/host@ZU.TEST"), 1);
  EXPECT_EQ(errors.lastNumber(), 2733);
  delete service;
}

// ---- over the stand-in library ----

class FakeGss : public testing::Test {
 protected:
  void SetUp() override {
    // The fixture library reads this variable. Clearing it gives each case the library's default
    // behaviour until the case sets it.
    unsetenv("ZU_FAKE_GSS");
    service_ = static_cast<ZuGSServices*>(
        ZuSecurityServices::createSecurityService(kFakeGss.c_str(), ZU_SECURITY_NTLM));
    ASSERT_NE(service_, nullptr);
    ASSERT_EQ(service_->setServicePrincipalName(u"zutest/localhost@ZU.TEST"), 0) << errors_.lastNumber();
    // RTLD_NOLOAD returns a handle only if the library is already loaded. This confirms the
    // service bound it, and gives access to its counters without loading a second copy.
    library_ = dlopen(kFakeGss.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library_, nullptr);
  }
  void TearDown() override {
    // The service is deleted before the counter is read, because its names, contexts and buffers
    // are released on destruction.
    delete service_;
    // Every name, context and buffer the service was given went back.
    EXPECT_EQ(counter("fake_gss_live_objects"), 0);
    unsetenv("ZU_FAKE_GSS");
    if (library_ != nullptr) dlclose(library_);
  }
  // Reads an int that the fixture library exports under the given name.
  int counter(const char* name) { return *static_cast<int*>(dlsym(library_, name)); }
  // Requests a first token with no input. more_ starts at -1, so a check can tell that the call
  // wrote it. size is the capacity passed to the call and must not exceed the 128 bytes of out_.
  int token(uint32_t size = 64) {
    length_ = 0;
    more_ = -1;
    return service_->getSecurityToken(nullptr, 0, out_, size, &length_, &more_);
  }
  std::string output() const { return std::string(reinterpret_cast<const char*>(out_), length_); }

  zutest::ErrorListScope errors_;
  ZuGSServices* service_ = nullptr;
  void* library_ = nullptr;
  unsigned char out_[128] = {};
  uint32_t length_ = 0;
  int32_t more_ = 0;
};

TEST_F(FakeGss, ARefusedNameTypeIsImportedOnceMoreWithoutIt) {
  // "nametype" makes the library refuse an import that carries a name type. The service then
  // imports the name again without the type, so only the without-type counter rises, by exactly
  // one.
  setenv("ZU_FAKE_GSS", "nametype", 1);
  int withType = counter("fake_gss_imports_with_type");
  int withoutType = counter("fake_gss_imports_without_type");
  ASSERT_EQ(token(), 0) << errors_.lastNumber();
  EXPECT_EQ(output(), "TOKEN");
  EXPECT_EQ(more_, 0);
  EXPECT_EQ(counter("fake_gss_imports_with_type"), withType);
  EXPECT_EQ(counter("fake_gss_imports_without_type"), withoutType + 1);
}

// A context is taken only with every service that was asked for.
TEST_F(FakeGss, ACompletedContextMustGrantWhatWasAskedFor) {
  struct Case {
    uint32_t requested;
    const char* granted;
    int result;
  };
  // Granted values are bit sums: 2 alone fails DEFAULT_FLAGS, 32 alone fails, and 34 (2 + 32)
  // passes. SECURITY_LAYER_FLAGS fails with 34 but passes with 58 (34 + 8 + 16). A request of 0
  // accepts a context with no flags.
  const Case cases[] = {
      {ZuGSServices::DEFAULT_FLAGS, "noflags", 1},
      {ZuGSServices::DEFAULT_FLAGS, "granted=2", 1},    // mutual, no integrity
      {ZuGSServices::DEFAULT_FLAGS, "granted=32", 1},   // integrity, the server unproven
      {ZuGSServices::FLAG_INTEGRITY, "granted=32", 0},  // mutual cleared by the owner
      {ZuGSServices::DEFAULT_FLAGS, "granted=34", 0},
      {ZuGSServices::SECURITY_LAYER_FLAGS, "granted=34", 1},
      {ZuGSServices::SECURITY_LAYER_FLAGS, "granted=58", 0},
      {0, "noflags", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.requested << " " << c.granted);
    setenv("ZU_FAKE_GSS", c.granted, 1);
    // Each case builds its own service, because the requested flags must be set before the
    // principal and the first token.
    ZuGSServices* service = static_cast<ZuGSServices*>(
        ZuSecurityServices::createSecurityService(kFakeGss.c_str(), ZU_SECURITY_KERBEROS));
    ASSERT_NE(service, nullptr);
    service->setRequestedFlags(c.requested);
    ASSERT_EQ(service->setServicePrincipalName("zutest/localhost@ZU.TEST"), 0);
    unsigned char out[16];
    uint32_t length = 0;
    int32_t more = -1;
    EXPECT_EQ(service->getSecurityToken(nullptr, 0, out, sizeof out, &length, &more), c.result);
    // A refused context gives error 7841 and no token bytes. An accepted one gives the library's
    // 5-byte token and a complete context.
    if (c.result == 1) {
      EXPECT_EQ(errors_.lastNumber(), 7841);
      EXPECT_EQ(length, 0u);
    } else {
      EXPECT_EQ(length, 5u);
      EXPECT_EQ(service->isContextComplete(), 1);
    }
    delete service;
  }
}

TEST_F(FakeGss, ATokenThatDoesNotFitIsRefused) {
  // "bigtoken" makes the library return a 100-byte token. A capacity of 99 is refused with 2766
  // and length 0; 100 fits exactly. The library still asks for another round, so more_ is 1 and
  // the context is incomplete.
  setenv("ZU_FAKE_GSS", "bigtoken", 1);
  EXPECT_EQ(token(99), 1);
  EXPECT_EQ(errors_.lastNumber(), 2766);
  EXPECT_EQ(length_, 0u);
  EXPECT_EQ(token(100), 0);
  EXPECT_EQ(length_, 100u);
  EXPECT_EQ(more_, 1);
  EXPECT_EQ(service_->isContextComplete(), 0);
}

// The answer names the strongest layer that the server offers and the
// context gives, with the server's size unless there is no layer; offers of
// another length than 4 bytes are refused.
TEST_F(FakeGss, TheSecurityLayerAnswer) {
  struct Case {
    const char* granted;
    std::string offer;
    int result;
    std::string answer;  // after the stand-in's wrap mark
  };
  using std::string;
  // Byte 0 of the offer is a bitmask of layers, and bytes 1 to 3 are the server's size. With
  // granted=58, offer 07 yields 04 and keeps size 001000. With granted=34, offer 06 yields 02.
  // With granted=2, the answer is 01 and the size is zeroed. Offers of 3, 5 or 0 bytes fail with
  // 7842.
  const Case cases[] = {
      {"granted=58", string("\x07\x00\x10\x00", 4), 0, string("\x04\x00\x10\x00", 4)},
      {"granted=58", string("\x02\x01\x02\x03", 4), 0, string("\x02\x01\x02\x03", 4)},
      {"granted=58", string("\x01\x01\x02\x03", 4), 0, string("\x01\x00\x00\x00", 4)},
      {"granted=34", string("\x06\x00\x10\x00", 4), 0, string("\x02\x00\x10\x00", 4)},  // no confidentiality
      {"granted=2", string("\x06\x00\x10\x00", 4), 0, string("\x01\x00\x00\x00", 4)},
      {"granted=58", string("\x07\x00\x10", 3), 1, ""},
      {"granted=58", string("\x07\x00\x10\x00\x00", 5), 1, ""},
      {"granted=58", string(), 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.granted << " offer of " << c.offer.size());
    setenv("ZU_FAKE_GSS", c.granted, 1);
    // A request of 0 lets every granted set produce a context, so the layer chosen depends only on
    // what was granted.
    service_->setRequestedFlags(0);
    // Each case starts a new token exchange on the same service, with the granted flags that case
    // set.
    ASSERT_EQ(token(), 0);
    uint32_t length = 0;
    int result =
        service_->hiveFinalHandShake(reinterpret_cast<const unsigned char*>(c.offer.data()),
                                     static_cast<uint32_t>(c.offer.size()), out_, sizeof out_, &length);
    EXPECT_EQ(result, c.result);
    if (result == 0) {
      // The answer comes back wrapped: the fixture library's 'W' mark followed by the 4 answer
      // bytes.
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out_), length), "W" + c.answer);
      EXPECT_EQ(counter("fake_gss_last_wrap_confidential"), 1);  // as the unwrap reported
    } else {
      EXPECT_EQ(errors_.lastNumber(), 7842);
      EXPECT_EQ(length, 0u);
    }
  }
  // A wrapped answer that does not fit.
  const std::string offer("\x07\x00\x10\x00", 4);
  // A capacity of 4 cannot hold the 'W' mark plus the 4 answer bytes. It fails with 2766, the same
  // error as an oversized token.
  uint32_t length = 0;
  EXPECT_EQ(
      service_->hiveFinalHandShake(reinterpret_cast<const unsigned char*>(offer.data()), 4, out_, 4, &length),
      1);
  EXPECT_EQ(errors_.lastNumber(), 2766);
}

}  // namespace
