// The GSSAPI symbol list and its serialised wrappers.
#include "zu/security/gss_binding.h"

#include "security/library_names.h"
#include "zu/core/error.h"
#include "zu/mds/critical_section.h"

namespace {

using G = ZuGSSCallMapper;
// Each entry pairs an exported GSSAPI symbol name with the slot index that the wrappers below pass
// to fn, so a new wrapper needs both a new slot and a matching entry here.
const ZuSymbolEntry gssFunctionEntries[] = {
    {"gss_import_name", G::SLOT_GSS_IMPORT_NAME},
    {"gss_acquire_cred", G::SLOT_GSS_ACQUIRE_CRED},
    {"gss_init_sec_context", G::SLOT_GSS_INIT_SEC_CONTEXT},
    {"gss_delete_sec_context", G::SLOT_GSS_DELETE_SEC_CONTEXT},
    {"gss_release_buffer", G::SLOT_GSS_RELEASE_BUFFER},
    {"gss_release_cred", G::SLOT_GSS_RELEASE_CRED},
    {"gss_release_name", G::SLOT_GSS_RELEASE_NAME},
    {"gss_wrap", G::SLOT_GSS_WRAP},
    {"gss_unwrap", G::SLOT_GSS_UNWRAP},
    {"gss_wrap_size_limit", G::SLOT_GSS_WRAP_SIZE_LIMIT},
};
// Stops the build if the table and SLOT_COUNT disagree, for example when a slot is added to the
// mapper without a symbol name to bind it.
static_assert(sizeof gssFunctionEntries / sizeof gssFunctionEntries[0] == G::SLOT_COUNT);
// The list handed to bindList takes its length from SLOT_COUNT, which the assertion above ties to
// the table's real size.
const ZuSymbolList gssFunctions = {gssFunctionEntries, G::SLOT_COUNT};

}  // namespace

// With an explicit name only that library is tried and its result returned; otherwise the default
// library is tried first and the system library second.
int ZuGSSCallMapper::initialize(const char* libraryName) {
  if (libraryName != nullptr) return bindList(libraryName, &gssFunctions);
  // The development name is often absent where only the runtime library is
  // installed.
  auto bindGss = [](UtlLibCallMapper& binding, const char* name) {
    return static_cast<ZuGSSCallMapper&>(binding).bindList(name, &gssFunctions);
  };
  // A zero result ends the search here; any other result falls through to the system library.
  if (zuTryBinding(*this, bindGss, kDefaultGssLibrary) == 0) return 0;
  // The caller sees only this second attempt's result, not why the default library failed.
  return bindList(kSystemGssLibrary, &gssFunctions);
}

uint32_t ZuGSSCallMapper::gss_import_name(uint32_t* minor, const ZuGssBuffer* name, const ZuGssOid* type,
                                          ZuGssName* out) const {
  // Every wrapper holds GSSLock for the whole library call, so calls from different threads run
  // one at a time; the hold ends when the wrapper returns.
  ZuCriticalSectionHold hold(GSSLock);
  // The function-pointer type given to fn must match the library's real signature argument for
  // argument, since nothing here checks it against the bound symbol.
  return fn<uint32_t (*)(uint32_t*, const ZuGssBuffer*, const ZuGssOid*, ZuGssName*)>(SLOT_GSS_IMPORT_NAME)(
      minor, name, type, out);
}

uint32_t ZuGSSCallMapper::gss_acquire_cred(uint32_t* minor, ZuGssName name, uint32_t timeRequested,
                                           const ZuGssOidSet* mechanisms, int usage, ZuGssCredential* out,
                                           ZuGssOidSet** actualMechanisms, uint32_t* timeGranted) const {
  // The library fills out, actualMechanisms and timeGranted while the lock is still held.
  ZuCriticalSectionHold hold(GSSLock);
  return fn<uint32_t (*)(uint32_t*, ZuGssName, uint32_t, const ZuGssOidSet*, int, ZuGssCredential*,
                         ZuGssOidSet**, uint32_t*)>(SLOT_GSS_ACQUIRE_CRED)(
      minor, name, timeRequested, mechanisms, usage, out, actualMechanisms, timeGranted);
}

uint32_t ZuGSSCallMapper::gss_init_sec_context(uint32_t* minor, ZuGssCredential credential,
                                               ZuGssContext* context, ZuGssName target,
                                               const ZuGssOid* mechanism, uint32_t flags,
                                               uint32_t timeRequested, const ZuGssChannelBindings* bindings,
                                               const ZuGssBuffer* inputToken, ZuGssOid** actualMechanism,
                                               ZuGssBuffer* outputToken, uint32_t* flagsGranted,
                                               uint32_t* timeGranted) const {
  // Multi-step context setup calls this repeatedly with each new input token; each call takes the
  // lock separately, so other calls may run between steps.
  ZuCriticalSectionHold hold(GSSLock);
  return fn<uint32_t (*)(uint32_t*, ZuGssCredential, ZuGssContext*, ZuGssName, const ZuGssOid*, uint32_t,
                         uint32_t, const ZuGssChannelBindings*, const ZuGssBuffer*, ZuGssOid**, ZuGssBuffer*,
                         uint32_t*, uint32_t*)>(SLOT_GSS_INIT_SEC_CONTEXT)(
      minor, credential, context, target, mechanism, flags, timeRequested, bindings, inputToken,
      actualMechanism, outputToken, flagsGranted, timeGranted);
}

uint32_t ZuGSSCallMapper::gss_delete_sec_context(uint32_t* minor, ZuGssContext* context,
                                                 ZuGssBuffer* outputToken) const {
  // The context pointer is passed through so the library can clear the caller's handle.
  ZuCriticalSectionHold hold(GSSLock);
  return fn<uint32_t (*)(uint32_t*, ZuGssContext*, ZuGssBuffer*)>(SLOT_GSS_DELETE_SEC_CONTEXT)(minor, context,
                                                                                               outputToken);
}

uint32_t ZuGSSCallMapper::gss_release_buffer(uint32_t* minor, ZuGssBuffer* buffer) const {
  ZuCriticalSectionHold hold(GSSLock);
  // Buffers that the library allocated are released through this wrapper, under the same lock as
  // every other call.
  return fn<uint32_t (*)(uint32_t*, ZuGssBuffer*)>(SLOT_GSS_RELEASE_BUFFER)(minor, buffer);
}

uint32_t ZuGSSCallMapper::gss_release_cred(uint32_t* minor, ZuGssCredential* credential) const {
  ZuCriticalSectionHold hold(GSSLock);
  return fn<uint32_t (*)(uint32_t*, ZuGssCredential*)>(SLOT_GSS_RELEASE_CRED)(minor, credential);
}

uint32_t ZuGSSCallMapper::gss_release_name(uint32_t* minor, ZuGssName* name) const {
  ZuCriticalSectionHold hold(GSSLock);
  return fn<uint32_t (*)(uint32_t*, ZuGssName*)>(SLOT_GSS_RELEASE_NAME)(minor, name);
}

uint32_t ZuGSSCallMapper::gss_wrap(uint32_t* minor, ZuGssContext context, int confidential, uint32_t qop,
                                   const ZuGssBuffer* input, int* confidentialDone,
                                   ZuGssBuffer* output) const {
  ZuCriticalSectionHold hold(GSSLock);
  // The confidentiality result comes back through confidentialDone, separate from the status
  // returned here.
  return fn<uint32_t (*)(uint32_t*, ZuGssContext, int, uint32_t, const ZuGssBuffer*, int*, ZuGssBuffer*)>(
      SLOT_GSS_WRAP)(minor, context, confidential, qop, input, confidentialDone, output);
}

uint32_t ZuGSSCallMapper::gss_unwrap(uint32_t* minor, ZuGssContext context, const ZuGssBuffer* input,
                                     ZuGssBuffer* output, int* confidentialDone, uint32_t* qop) const {
  ZuCriticalSectionHold hold(GSSLock);
  // On return qop and confidentialDone describe the protection the received message carried.
  return fn<uint32_t (*)(uint32_t*, ZuGssContext, const ZuGssBuffer*, ZuGssBuffer*, int*, uint32_t*)>(
      SLOT_GSS_UNWRAP)(minor, context, input, output, confidentialDone, qop);
}

uint32_t ZuGSSCallMapper::gss_wrap_size_limit(uint32_t* minor, ZuGssContext context, int confidential,
                                              uint32_t qop, uint32_t outputSize,
                                              uint32_t* maxInputSize) const {
  ZuCriticalSectionHold hold(GSSLock);
  // maxInputSize receives the largest input whose wrapped form fits in outputSize.
  return fn<uint32_t (*)(uint32_t*, ZuGssContext, int, uint32_t, uint32_t, uint32_t*)>(
      SLOT_GSS_WRAP_SIZE_LIMIT)(minor, context, confidential, qop, outputSize, maxInputSize);
}
