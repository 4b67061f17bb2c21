// Which library file a binding opens: the name derived from the module
// name, the directories tried after it, and the system's own libraries.
#ifndef ZU_SECURITY_LIBRARY_NAMES_H
#define ZU_SECURITY_LIBRARY_NAMES_H

#include <cstdint>

#include "zu/security/call_mapper.h"

// The system's OpenSSL 3 and GSSAPI libraries, tried last by their sonames.
inline constexpr const char* kSystemSslLibrary = "libssl.so.3";
inline constexpr const char* kSystemCryptoLibrary = "libcrypto.so.3";
inline constexpr const char* kDefaultGssLibrary = "libgssapi_krb5.so";
inline constexpr const char* kSystemGssLibrary = "libgssapi_krb5.so.2";

// "lib" + the first two characters of the module's base name + "ssl" + its
// last two (a final "r" or "R" not counted) + ".so", from module (a path
// without extension). directory (when given) receives the module's
// directory with its "/", or "". REQUIRES: name and directory hold 1,024
// bytes. 0/1 (1: a base name under three characters, or a module name that
// does not fit).
int zuDeriveLibraryName(const char* module, char* name, char* directory);

// Binds with one library name; 0/1.
using ZuBindByName = int (*)(UtlLibCallMapper& binding, const char* name);

// bind with name; when it fails, the errors it added are removed (those
// already on the list stay), since another name follows. 0/1.
int zuTryBinding(UtlLibCallMapper& binding, ZuBindByName bind, const char* name);

// The configured name alone when given (nonempty). Otherwise the derived
// name through the loader's own search; then the derived name in the
// module's directory, or else in the installation directory or its "lib"
// (each only when absolute: never the working directory); then
// systemName. The error of an attempt that another follows is cleared.
int zuBindWithFallback(UtlLibCallMapper& binding, ZuBindByName bind, const char* configured,
                       const char* systemName);

#endif
