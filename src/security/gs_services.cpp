// Kerberos login tokens through GSSAPI: the context-establishment loop, the
// SASL security-layer step and the mapping of GSSAPI statuses to errors.
#include "zu/security/gs_services.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <cstring>

#include "security/byte_cursor.h"
#include "zu/bos/catalog.h"
#include "zu/core/error.h"

namespace {

// The Kerberos 5 principal name type, 1.2.840.113554.1.2.2.1.
unsigned char KERBEROS5_MECH_PRINCIPAL_NAME_BYTES[] = {0x2A, 0x86, 0x48, 0x86, 0xF7,
                                                       0x12, 0x01, 0x02, 0x02, 0x01};

// These follow the GSSAPI major status layout: the calling error in the top byte, the routine
// error in the next byte, and supplementary bits such as continue-needed at the bottom.
constexpr uint32_t kContinueNeeded = 0x00000001;
constexpr uint32_t kBadNameType = 0x00030000;
constexpr uint32_t kNoContext = 0x00080000;
constexpr uint32_t kCallingErrorMask = 0xFF000000;
constexpr uint32_t kRoutineErrorMask = 0x00FF0000;
// The Kerberos 5 error table; its texts are catalog entries 7601 to 7839.
constexpr uint32_t kKerberosErrorBase = 0x96C73A00;
constexpr uint32_t kKerberosErrorCount = 239;
// Catalog entry kKerberosTextBase + offset holds the text for code kKerberosErrorBase + offset.
constexpr int kKerberosTextBase = 7600;
// The flags an established context reports back, so their absence shows.
constexpr uint32_t kCheckedFlags = ZuGSServices::FLAG_MUTUAL | ZuGSServices::FLAG_REPLAY |
                                   ZuGSServices::FLAG_SEQUENCE | ZuGSServices::FLAG_CONFIDENTIALITY |
                                   ZuGSServices::FLAG_INTEGRITY;
// Security layers of the SASL mechanism, strongest last.
constexpr uint8_t kLayerNone = 1;
constexpr uint8_t kLayerIntegrity = 2;
constexpr uint8_t kLayerConfidentiality = 4;
// The layer message is a layer mask byte followed by three bytes that are echoed back or zeroed.
constexpr uint32_t kLayerMessageSize = 4;

void addConversionError(UErrorCode status) {
  addError(ZU_ERR_CONVERT_FAILED, u"Unable to open. Error: %d1").setSqlState(u"HY000", ZU_STATE_ID_HY000)
      << static_cast<int32_t>(status);
}

// Locale bytes to new UTF-16 from malloc through ICU's default converter;
// null after adding the reason.
char16_t* unitsFromLocaleBytes(const char* bytes) {
  UErrorCode status = U_ZERO_ERROR;
  // A null name opens ICU's default converter.
  UConverter* converter = ucnv_open(nullptr, &status);
  if (U_FAILURE(status)) {
    addConversionError(status);
    return nullptr;
  }
  // -1 means the bytes end at a zero. This call only measures, and ICU then reports
  // U_BUFFER_OVERFLOW_ERROR, which is why that status counts as success here.
  int32_t needed = ucnv_toUChars(converter, nullptr, 0, bytes, -1, &status);
  char16_t* units = nullptr;
  if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
    status = U_ZERO_ERROR;
    // The +1 leaves room for the terminator, which ICU writes when there is space for it.
    units = static_cast<char16_t*>(malloc((static_cast<size_t>(needed) + 1) * sizeof(char16_t)));
    if (units == nullptr) {
      ucnv_close(converter);
      ZuErrorKeeper::addMemoryError();
      return nullptr;
    }
    ucnv_toUChars(converter, units, needed + 1, bytes, -1, &status);
  }
  ucnv_close(converter);
  // Also catches a failed measuring call, in which case units is still null and free does nothing.
  if (U_FAILURE(status)) {
    free(units);
    addConversionError(status);
    return nullptr;
  }
  return units;
}

// UTF-16 to new bytes from malloc, in the locale's character set (locale
// set) or UTF-8; *length receives the bytes before the terminator. Null
// after adding the reason.
char* bytesFromUnits(const char16_t* units, bool localeSet, size_t* length) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = nullptr;
  if (localeSet) {
    converter = ucnv_open(nullptr, &status);
    if (U_FAILURE(status)) {
      addConversionError(status);
      return nullptr;
    }
  }
  // One lambda serves both targets so the measure-then-convert steps are shared. Both branches
  // return the length needed.
  auto convert = [&](char* out, int32_t size) {
    if (localeSet) return ucnv_fromUChars(converter, out, size, units, -1, &status);
    int32_t produced = 0;
    u_strToUTF8(out, size, &produced, units, -1, &status);
    return produced;
  };
  int32_t needed = convert(nullptr, 0);
  char* bytes = nullptr;
  if (status == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(status)) {
    status = U_ZERO_ERROR;
    bytes = static_cast<char*>(malloc(static_cast<size_t>(needed) + 1));
    if (bytes == nullptr) {
      if (converter != nullptr) ucnv_close(converter);
      ZuErrorKeeper::addMemoryError();
      return nullptr;
    }
    convert(bytes, needed + 1);
  }
  if (converter != nullptr) ucnv_close(converter);
  if (U_FAILURE(status)) {
    free(bytes);
    addConversionError(status);
    return nullptr;
  }
  *length = static_cast<size_t>(needed);
  return bytes;
}

uint16_t routineError(uint32_t routine) {
  // Indexed by the routine error number minus one, so the order must follow the GSSAPI routine
  // error codes starting at 1.
  static const uint16_t numbers[] = {
      ZU_ERR_GSS_BAD_MECH,
      ZU_ERR_GSS_BAD_NAME,
      ZU_ERR_GSS_BAD_NAMETYPE,
      ZU_ERR_GSS_BAD_BINDINGS,
      ZU_ERR_GSS_BAD_STATUS,
      ZU_ERR_GSS_BAD_MIC,
      ZU_ERR_GSS_NO_CRED,
      ZU_ERR_GSS_NO_CONTEXT,
      ZU_ERR_GSS_DEFECTIVE_TOKEN,
      ZU_ERR_GSS_DEFECTIVE_CREDENTIAL,
      ZU_ERR_GSS_CREDENTIALS_EXPIRED,
      ZU_ERR_GSS_CONTEXT_EXPIRED,
      ZU_ERR_GSS_FAILURE,
      ZU_ERR_GSS_BAD_QOP,
      ZU_ERR_GSS_UNAUTHORIZED,
      ZU_ERR_GSS_UNAVAILABLE,
      ZU_ERR_GSS_DUPLICATE_ELEMENT,
      ZU_ERR_GSS_NAME_NOT_MN,
  };
  // Returns 0 for any number outside 1 to 18, which makes mapGSSReturn report the raw routine
  // value instead.
  return routine >= 1 && routine <= sizeof numbers / sizeof numbers[0] ? numbers[routine - 1] : 0;
}

// The minor status: the Kerberos table's text from the catalog when it has
// one, else the number. Always 1.
int reportMinor(uint32_t minor) {
  // A zero minor status adds no error but still returns failure.
  if (minor == 0) return 1;
  // Unsigned wraparound pushes codes below the base far out of range, so one comparison checks
  // both ends.
  uint32_t offset = minor - kKerberosErrorBase;
  if (offset >= 1 && offset <= kKerberosErrorCount) {
    char16_t text[1024];
    LoadStringW(ZU_LIBRARY_CATALOG, kKerberosTextBase + static_cast<int>(offset), text, 1024);
    // An empty text, or one that starts with a digit, falls back to reporting the number.
    if (text[0] != 0 && !(text[0] >= u'0' && text[0] <= u'9')) {
      addError(ZU_ERR_GSS_MINOR_TEXT) << text;
      return 1;
    }
  }
  addError(ZU_ERR_GSS_MINOR_STATUS) << minor;
  return 1;
}

}  // namespace

// ---- creation ----

ZuSecurityServices* ZuSecurityServices::createSecurityService(const char* libraryName,
                                                              ZuSecurityServicesType type) {
  // A null name still creates a service, just without a library name.
  if (libraryName == nullptr) return createSecurityService(static_cast<const char16_t*>(nullptr), type);
  char16_t* units = unitsFromLocaleBytes(libraryName);
  if (units == nullptr) return nullptr;
  ZuSecurityServices* service = createSecurityService(units, type);
  free(units);
  return service;
}

ZuSecurityServices* ZuSecurityServices::createSecurityService(const char16_t* libraryName,
                                                              ZuSecurityServicesType) {
  auto* service = new ZuGSServices();
  if (service == nullptr) return nullptr;
  // The type argument is not used. A name that fails to convert discards the new service.
  if (libraryName != nullptr && service->setGSSClient(libraryName) != 0) {
    delete service;
    return nullptr;
  }
  return service;
}

// ---- ZuGSServices ----

ZuGSServices::ZuGSServices()
    : nameType_{sizeof KERBEROS5_MECH_PRINCIPAL_NAME_BYTES, KERBEROS5_MECH_PRINCIPAL_NAME_BYTES} {}

ZuGSServices::~ZuGSServices() {
  uint32_t minor = 0;
  // Everything the library allocated is released through gss_ before the strings owned here are
  // freed.
  if (context_ != nullptr) gss_.gss_delete_sec_context(&minor, &context_, nullptr);
  if (credential_ != nullptr) gss_.gss_release_cred(&minor, &credential_);
  releaseOutputToken();
  if (targetName_ != nullptr) gss_.gss_release_name(&minor, &targetName_);
  free(libraryName_);
  free(principalName_.value);
}

int ZuGSServices::setGSSClient(const char16_t* libraryName) {
  char* bytes = nullptr;
  size_t length = 0;
  // A null name clears libraryName_. Otherwise the name is converted to the locale's character
  // set.
  if (libraryName != nullptr && (bytes = bytesFromUnits(libraryName, true, &length)) == nullptr) return 1;
  free(libraryName_);
  libraryName_ = bytes;
  return 0;
}

int ZuGSServices::bind() {
  // Binds only once, so changing libraryName_ afterwards does not change a library that is already
  // bound.
  if (gss_.isBound()) return 0;
  return gss_.initialize(libraryName_);
}

int ZuGSServices::setServicePrincipalName(const char* name) {
  if (name == nullptr) {
    addError(ZU_ERR_SECURITY_NO_PRINCIPAL);
    return 1;
  }
  char16_t* units = unitsFromLocaleBytes(name);
  if (units == nullptr) return 1;
  int result = setServicePrincipalName(units);
  free(units);
  return result;
}

int ZuGSServices::setServicePrincipalName(const char16_t* name) {
  if (name == nullptr) {
    addError(ZU_ERR_SECURITY_NO_PRINCIPAL);
    return 1;
  }
  size_t length = 0;
  // The principal goes to GSSAPI as UTF-8, not in the locale's character set.
  char* bytes = bytesFromUnits(name, false, &length);
  if (bytes == nullptr) return 1;
  // The old principal is freed only after the new one converts, so a failed conversion keeps the
  // old one.
  free(principalName_.value);
  principalName_ = {length, bytes};
  // Binding must come before the old target name can be released or the new one imported.
  if (bind() != 0) return 1;
  if (targetName_ != nullptr) {
    uint32_t minor = 0;
    uint32_t major = gss_.gss_release_name(&minor, &targetName_);
    if (mapGSSReturn(major, minor) != 0) return 1;
  }
  // Imports with the Kerberos principal name type. getSecurityToken may import again without it.
  return importName(1);
}

int ZuGSServices::importName(int withNameType) {
  uint32_t minor = 0;
  uint32_t major =
      gss_.gss_import_name(&minor, &principalName_, withNameType != 0 ? &nameType_ : nullptr, &targetName_);
  return mapGSSReturn(major, minor);
}

void ZuGSServices::releaseOutputToken() {
  if (outputToken_.value == nullptr) return;
  uint32_t minor = 0;
  gss_.gss_release_buffer(&minor, &outputToken_);
  // Reset so the destructor and later calls see no token left to release.
  outputToken_ = {0, nullptr};
}

int ZuGSServices::deliverToken(const ZuGssBuffer& token, unsigned char* output, uint32_t outputSize,
                               uint32_t* outputLength) {
  // An empty token succeeds and leaves *outputLength as the caller set it.
  if (token.length == 0) return 0;
  // A null output only fails when there is a token to deliver.
  if (token.length > outputSize || output == nullptr) {
    addError(ZU_ERR_SECURITY_BUFFER_SMALL) << static_cast<uint64_t>(token.length) << outputSize;
    return 1;
  }
  memcpy(output, token.value, token.length);
  *outputLength = static_cast<uint32_t>(token.length);
  return 0;
}

int ZuGSServices::getSecurityToken(const unsigned char* input, uint32_t inputLength, unsigned char* output,
                                   uint32_t outputSize, uint32_t* outputLength, int32_t* continueNeeded) {
  // Null out-parameters are pointed at locals so the rest of the method can write them
  // unconditionally.
  uint32_t ignoredLength = 0;
  int32_t ignoredContinue = 0;
  if (outputLength == nullptr) outputLength = &ignoredLength;
  if (continueNeeded == nullptr) continueNeeded = &ignoredContinue;
  *outputLength = 0;
  *continueNeeded = 0;
  // setServicePrincipalName must have succeeded first.
  if (targetName_ == nullptr) {
    addError(ZU_ERR_SECURITY_NO_PRINCIPAL);
    return 1;
  }
  ZuGssBuffer inputToken = {0, nullptr};
  if (input != nullptr && inputLength != 0) inputToken = {inputLength, const_cast<unsigned char*>(input)};
  // The previous step's token is released before the library writes a new one into outputToken_.
  releaseOutputToken();

  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t granted = 0;
  for (int attempt = 0;; ++attempt) {
    major = gss_.gss_init_sec_context(&minor, credential_, &context_, targetName_, nullptr, requestedFlags_,
                                      0, nullptr, &inputToken, nullptr, &outputToken_, &granted, nullptr);
    // Some libraries refuse the Kerberos name type for a name they would
    // take in their default form: import it once more without a type.
    if (attempt != 0 || major != kBadNameType) break;
    releaseOutputToken();
    uint32_t releaseMinor = 0;
    uint32_t releaseMajor = gss_.gss_release_name(&releaseMinor, &targetName_);
    // If the release or the untyped import fails, the call ends. Because attempt is 1 on the
    // retry, the loop runs at most twice.
    if (mapGSSReturn(releaseMajor, releaseMinor) != 0 || importName(0) != 0) return 1;
  }
  // Continue-needed alone, with a zero minor status, maps to success.
  if (mapGSSReturn(major, minor) != 0) {
    releaseOutputToken();
    return 1;
  }
  grantedFlags_ = granted;
  int more = (major & kContinueNeeded) != 0;
  if (!more) {
    complete_ = 1;
    // A context without a service that was asked for (the server never
    // proved itself, or messages go unprotected) is not what the login
    // agreed to.
    uint32_t missing = requestedFlags_ & kCheckedFlags & ~granted;
    if (missing != 0) {
      addError(ZU_ERR_GSS_FLAGS_MISSING) << requestedFlags_ << granted;
      releaseOutputToken();
      return 1;
    }
  }
  // If the buffer is too small, the token stays in outputToken_ until the next call or
  // destruction.
  if (deliverToken(outputToken_, output, outputSize, outputLength) != 0) return 1;
  *continueNeeded = more ? 1 : 0;
  return 0;
}

int ZuGSServices::hiveFinalHandShake(const unsigned char* input, uint32_t inputLength, unsigned char* output,
                                     uint32_t outputSize, uint32_t* outputLength) {
  uint32_t ignoredLength = 0;
  if (outputLength == nullptr) outputLength = &ignoredLength;
  *outputLength = 0;
  // Goes through the same mapping as library errors: routine 8 adds the no-context error, and the
  // zero minor makes the result 1.
  if (context_ == nullptr) return mapGSSReturn(kNoContext, 0);

  // A null input is unwrapped as an empty buffer.
  ZuGssBuffer offer = {input != nullptr ? inputLength : 0u, const_cast<unsigned char*>(input)};
  ZuGssBuffer unwrapped = {0, nullptr};
  int confidential = 0;
  uint32_t qop = 0;
  uint32_t minor = 0;
  uint32_t major = gss_.gss_unwrap(&minor, context_, &offer, &unwrapped, &confidential, &qop);
  if (mapGSSReturn(major, minor) != 0) {
    if (unwrapped.value != nullptr) gss_.gss_release_buffer(&minor, &unwrapped);
    return 1;
  }
  unsigned char offered[kLayerMessageSize] = {};
  ZuByteCursor cursor(static_cast<const unsigned char*>(unwrapped.value), unwrapped.length);
  size_t offeredLength = unwrapped.length;
  // Anything other than exactly four unwrapped bytes is rejected.
  int wellFormed = offeredLength == kLayerMessageSize && cursor.readBytes(offered, kLayerMessageSize) == 0;
  gss_.gss_release_buffer(&minor, &unwrapped);
  if (!wellFormed) {
    addError(ZU_ERR_GSS_LAYER_MESSAGE) << static_cast<uint64_t>(offeredLength);
    return 1;
  }

  // The strongest layer offered that this context can actually give.
  uint8_t mask = offered[0];
  // Bytes 1 to 3 of the offer are echoed back when a layer is chosen.
  unsigned char answer[kLayerMessageSize] = {kLayerNone, offered[1], offered[2], offered[3]};
  // For example, an offer mask of 7 with only integrity granted answers 2, and a mask of 1 answers
  // 1 with zeroed size bytes.
  if ((mask & kLayerConfidentiality) != 0 && (grantedFlags_ & FLAG_CONFIDENTIALITY) != 0) {
    answer[0] = kLayerConfidentiality;
  } else if ((mask & kLayerIntegrity) != 0 && (grantedFlags_ & FLAG_INTEGRITY) != 0) {
    answer[0] = kLayerIntegrity;
  } else {
    // Without a layer there are no protected messages to size.
    answer[1] = answer[2] = answer[3] = 0;
  }
  ZuGssBuffer plain = {kLayerMessageSize, answer};
  ZuGssBuffer wrapped = {0, nullptr};
  int confidentialDone = 0;
  // The answer is wrapped with the same confidentiality request and protection as the message that
  // was unwrapped.
  major = gss_.gss_wrap(&minor, context_, confidential, qop, &plain, &confidentialDone, &wrapped);
  int result = mapGSSReturn(major, minor);
  if (result == 0) result = deliverToken(wrapped, output, outputSize, outputLength);
  // Released whether or not delivery worked, because deliverToken copies the bytes out.
  if (wrapped.value != nullptr) gss_.gss_release_buffer(&minor, &wrapped);
  return result;
}

int ZuGSServices::mapGSSReturn(uint32_t major, uint32_t minor) {
  if (major == 0) return 0;
  uint32_t calling = major & kCallingErrorMask;
  uint32_t routine = major & kRoutineErrorMask;
  // Only supplementary bits are set, so this is success unless the minor status carries an error.
  if (calling == 0 && routine == 0) return minor == 0 ? 0 : reportMinor(minor);
  // The calling error is the top byte: 1, 2 and 3 have their own errors, and any other value is
  // reported as a number.
  switch (calling >> 24) {
    case 0:
      break;
    case 1:
      addError(ZU_ERR_GSS_INACCESSIBLE_READ);
      break;
    case 2:
      addError(ZU_ERR_GSS_INACCESSIBLE_WRITE);
      break;
    case 3:
      addError(ZU_ERR_GSS_BAD_STRUCTURE);
      break;
    default:
      addError(ZU_ERR_GSS_CALLING_ERROR) << calling;
      break;
  }
  if (routine != 0) {
    // The routine error is the next byte down. For example, kBadNameType, 0x00030000, gives 3, the
    // bad-name-type error.
    uint16_t number = routineError(routine >> 16);
    if (number == 0) {
      // An unknown routine error stops here with both raw values and without the minor text.
      addError(ZU_ERR_GSS_ROUTINE_ERROR) << routine << minor;
      return 1;
    }
    addError(number);
  }
  // Known errors end with the minor status, so the result is always 1 on this path.
  return reportMinor(minor);
}
