// The binding of the Kerberos 5 GSSAPI library: the ten calls of the
// generic security service interface the login exchanges use. Every call
// holds GSSLock, so no two run at once in the process.
#ifndef ZU_SECURITY_GSS_BINDING_H
#define ZU_SECURITY_GSS_BINDING_H

#include "zu/base/export.h"

#include <cstddef>
#include <cstdint>

#include "zu/security/call_mapper.h"

// The data types of the GSSAPI C binding; handles stay opaque.
struct gss_name_struct;
struct gss_cred_id_struct;
struct gss_ctx_id_struct;
using ZuGssName = gss_name_struct*;
using ZuGssCredential = gss_cred_id_struct*;
using ZuGssContext = gss_ctx_id_struct*;
struct ZuGssBuffer {
  size_t length;
  void* value;
};
struct ZuGssOid {
  uint32_t length;
  void* elements;
};
struct ZuGssOidSet {
  size_t count;
  ZuGssOid* elements;
};
struct ZuGssChannelBindings {
  uint32_t initiatorAddressType;
  ZuGssBuffer initiatorAddress;
  uint32_t acceptorAddressType;
  ZuGssBuffer acceptorAddress;
  ZuGssBuffer applicationData;
};

class ZU_EXPORT ZuGSSCallMapper : public UtlLibCallMapper {
 public:
  enum Slot : uint32_t {
    SLOT_GSS_IMPORT_NAME,
    SLOT_GSS_ACQUIRE_CRED,
    SLOT_GSS_INIT_SEC_CONTEXT,
    SLOT_GSS_DELETE_SEC_CONTEXT,
    SLOT_GSS_RELEASE_BUFFER,
    SLOT_GSS_RELEASE_CRED,
    SLOT_GSS_RELEASE_NAME,
    SLOT_GSS_WRAP,
    SLOT_GSS_UNWRAP,
    SLOT_GSS_WRAP_SIZE_LIMIT,
    SLOT_COUNT
  };

  // A null name means "libgssapi_krb5.so", and then the system's versioned
  // library when that name does not open. 0/1.
  int initialize(const char* libraryName);

  // Each returns the major status (0: complete).
  uint32_t gss_import_name(uint32_t* minor, const ZuGssBuffer* name, const ZuGssOid* type,
                           ZuGssName* out) const;
  uint32_t gss_acquire_cred(uint32_t* minor, ZuGssName name, uint32_t timeRequested,
                            const ZuGssOidSet* mechanisms, int usage, ZuGssCredential* out,
                            ZuGssOidSet** actualMechanisms, uint32_t* timeGranted) const;
  uint32_t gss_init_sec_context(uint32_t* minor, ZuGssCredential credential, ZuGssContext* context,
                                ZuGssName target, const ZuGssOid* mechanism, uint32_t flags,
                                uint32_t timeRequested, const ZuGssChannelBindings* bindings,
                                const ZuGssBuffer* inputToken, ZuGssOid** actualMechanism,
                                ZuGssBuffer* outputToken, uint32_t* flagsGranted,
                                uint32_t* timeGranted) const;
  uint32_t gss_delete_sec_context(uint32_t* minor, ZuGssContext* context, ZuGssBuffer* outputToken) const;
  uint32_t gss_release_buffer(uint32_t* minor, ZuGssBuffer* buffer) const;
  uint32_t gss_release_cred(uint32_t* minor, ZuGssCredential* credential) const;
  uint32_t gss_release_name(uint32_t* minor, ZuGssName* name) const;
  uint32_t gss_wrap(uint32_t* minor, ZuGssContext context, int confidential, uint32_t qop,
                    const ZuGssBuffer* input, int* confidentialDone, ZuGssBuffer* output) const;
  uint32_t gss_unwrap(uint32_t* minor, ZuGssContext context, const ZuGssBuffer* input, ZuGssBuffer* output,
                      int* confidentialDone, uint32_t* qop) const;
  uint32_t gss_wrap_size_limit(uint32_t* minor, ZuGssContext context, int confidential, uint32_t qop,
                               uint32_t outputSize, uint32_t* maxInputSize) const;
};

#endif
