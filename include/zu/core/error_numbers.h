// Library error numbers, each defined here once. Each doubles as the message
// catalog id of its text; the comment says where it is raised (parameters
// in brackets).
#ifndef ZU_CORE_ERROR_NUMBERS_H
#define ZU_CORE_ERROR_NUMBERS_H

#include <cstdint>

enum ZuErrorNumber : uint16_t {
  ZU_ERR_TLS_SYSTEM = 5,              // TLS pipe read/write: OpenSSL met a system error (system error)
  ZU_ERR_DELETE_FAILED = 1502,        // bosFileDelete: removing a name failed (name)
  ZU_ERR_SYSTEM_NO_MEMORY = 1503,     // bosMapError for ENOMEM; region locks without memory
  ZU_ERR_CHDIR_FAILED = 1504,         // bosstcwd: changing directory failed (directory)
  ZU_ERR_NO_SPACE = 1506,             // bosMapError for ENOSPC; bosFileWrite wrote nothing (name)
  ZU_ERR_BAD_DESCRIPTOR = 1507,       // bosMapError for EBADF
  ZU_ERR_ACCESS_DENIED = 1508,        // bosMapError for EACCES (name)
  ZU_ERR_FILE_NOT_FOUND = 1509,       // bosMapError for ENOENT (name)
  ZU_ERR_TRY_AGAIN = 1512,            // bosMapError for EAGAIN; region locks held elsewhere
  ZU_ERR_NO_LOCKS = 1514,             // bosMapError for ENOLCK
  ZU_ERR_NOT_PERMITTED = 1519,        // bosMapError for EPERM (name)
  ZU_ERR_FILE_EXISTS = 1520,          // bosMapError for EEXIST (name)
  ZU_ERR_DEADLOCK = 1521,             // bosMapError for EDEADLK (name)
  ZU_ERR_LOCK_HELD = 1522,            // by hosts only (file locked); INI rewrite retries unlocked
  ZU_ERR_LOAD_LIBRARY = 1523,         // bosLoadLibrary: the loader refused (path, message)
  ZU_ERR_NAME_TOO_LONG = 1524,        // bosParseName: file name over 128 (name)
  ZU_ERR_TOKEN_TOO_LONG = 2700,       // buttoken: token does not fit its buffer (token so far)
  ZU_ERR_NUMBER_OVERFLOW = 2701,      // convert: number too large for the target (text)
  ZU_ERR_NUMBER_INVALID = 2702,       // convert: text is not a number (text)
  ZU_ERR_TOKEN_UNTERMINATED = 2703,   // buttoken: quote or {escape} not closed (token so far)
  ZU_ERR_INVALID_HEX = 2708,          // dehexify: a character that is not a hex digit
  ZU_ERR_SORT_STACK = 2709,          // ZuSort quickSort: more than 200 pending ranges
  ZU_ERR_SORT_TOO_MANY_KEYS = 2710,  // ZuSort addKey: a 65th key
  ZU_ERR_SORT_LAYOUT = 2711,         // ZuSort: record length 0, or a key past the record (length)
  ZU_ERR_SORT_TOO_MANY_RUNS = 2712,  // ZuSort spill: the merge header would not fit in memory (runs)
  ZU_ERR_SORT_MERGE_READING = 2713,  // ZuSort nextSlot/addRecord: records after reading a merge began
  ZU_ERR_SORT_CALLER_ARRAY = 2714,   // ZuSort nextSlot/addRecord: records after setBuf
  ZU_ERR_SORT_LENGTH_IN_USE = 2715,  // ZuSort setRecordLength: records are already held (length, records)
  ZU_ERR_FIXED_BUFFER = 2716,         // ZuString/ZuStringW resize: the buffer is the caller's
  ZU_ERR_INI_NOT_OPEN = 2717,         // ZuIni: used without an open profile
  ZU_ERR_LIBRARY_NOT_OPENED = 2733,   // CallMapper::initialize: the loader refused (library)
  ZU_ERR_ENTRY_POINT_MISSING = 2734,  // CallMapper binding: entry absent (entry point, library)
  ZU_WARN_CONVERT_TRUNCATED = 2735,   // checkVQreturn/checkICUreturn: output cut (01004)
  ZU_WARN_CONVERT_SUBSTITUTED = 2736, // checkVQreturn/checkICUreturn: substituted (01000)
  ZU_ERR_CONVERT_FAILED = 2737,       // check*return: other failures (HY000); strings: bad UTF
  ZU_ERR_CONVERT_BAD_TABLE = 2738,    // checkVQreturn/checkICUreturn: invalid table (HY000)
  ZU_ERR_CONVERT_NO_DATA = 2739,      // opening a converter: no data (HY000; set or name appended)
  ZU_ERR_MEMBUF_MISUSE = 2809,        // ZuMemoryBuffer set/init: wrong mode or a source without data (HY000; case)
  ZU_ERR_THREAD_CREATE = 2810,        // UtlThreadCreateFail (2811 or 2812 text)
  ZU_MSG_THREAD_LIMIT = 2811,         // catalog text for 2810: the thread limit was reached
  ZU_MSG_THREAD_SYSTEM_CODE = 2812,   // catalog template for 2810: other system code (%d1)
  ZU_ERR_NET_SYSTEM = 7500,           // TCP/IP pipe: a socket call failed; closePipe: close failed (system error)
  ZU_ERR_NET_TIMEOUT = 7501,          // addNetLibError for the timeout status
  ZU_ERR_NET_LOST = 7503,             // TCP/IP pipe: connection lost, closed by the peer or never opened
  ZU_ERR_NET_LIBRARY = 7504,          // addNetLibError for the network-library status
  ZU_ERR_NET_CONNECT_FAILED = 7505,   // openPipe: no address of the host accepted (the block's error text)
  ZU_ERR_NET_NO_ADDRESS = 7508,       // openPipe: no host, or no usable port
  ZU_ERR_NET_CONNECT_TIMEOUT = 7513,  // openPipe: the connect ran out of time (HYT00)
  ZU_ERR_TLS_VERIFY_OTHER = 7528,     // verify callback, openSSL: a verification error without its own text (code)
  ZU_ERR_TLS_HANDSHAKE_TIMEOUT = 7529, // openSSL: a read of the handshake waited longer than the handshake wait
  ZU_ERR_TLS_LIBRARY = 7530,          // initSSL: OpenSSL could not be bound
  ZU_ERR_TLS_PROTOCOL = 7531,         // initSSL: protocol selector refused, or no context
  ZU_ERR_TLS_TRUST_STORE = 7532,      // openSSL: verification asked without a trust store, or it is unusable (28000)
  ZU_ERR_TLS_IO = 7533,               // TLS pipe read/write: OpenSSL failed (08S01)
  ZU_ERR_TLS_VERIFY_ISSUER_UNKNOWN = 7534, // verify callback, openSSL: verification error 2
  ZU_ERR_TLS_VERIFY_CRL_MISSING = 7535, // verify callback, openSSL: verification error 3
  ZU_ERR_TLS_VERIFY_SIGNATURE_UNREADABLE = 7536, // verify callback, openSSL: verification error 4
  ZU_ERR_TLS_VERIFY_CRL_SIGNATURE_UNREADABLE = 7537, // verify callback, openSSL: verification error 5
  ZU_ERR_TLS_VERIFY_ISSUER_KEY_UNREADABLE = 7538, // verify callback, openSSL: verification error 6
  ZU_ERR_TLS_VERIFY_SIGNATURE_FAILURE = 7539, // verify callback, openSSL: verification error 7
  ZU_ERR_TLS_VERIFY_CRL_SIGNATURE_FAILURE = 7540, // verify callback, openSSL: verification error 8
  ZU_ERR_TLS_VERIFY_NOT_YET_VALID = 7541, // verify callback, openSSL: verification error 9
  ZU_ERR_TLS_VERIFY_EXPIRED = 7542, // verify callback, openSSL: verification error 10
  ZU_ERR_TLS_VERIFY_CRL_NOT_YET_VALID = 7543, // verify callback, openSSL: verification error 11
  ZU_ERR_TLS_VERIFY_CRL_EXPIRED = 7544, // verify callback, openSSL: verification error 12
  ZU_ERR_TLS_VERIFY_BAD_NOT_BEFORE = 7545, // verify callback, openSSL: verification error 13
  ZU_ERR_TLS_VERIFY_BAD_NOT_AFTER = 7546, // verify callback, openSSL: verification error 14
  ZU_ERR_TLS_VERIFY_CRL_BAD_LAST_UPDATE = 7547, // verify callback, openSSL: verification error 15
  ZU_ERR_TLS_VERIFY_CRL_BAD_NEXT_UPDATE = 7548, // verify callback, openSSL: verification error 16
  ZU_ERR_TLS_VERIFY_OUT_OF_MEMORY = 7549, // verify callback, openSSL: verification error 17
  ZU_ERR_TLS_VERIFY_SELF_SIGNED = 7550, // verify callback, openSSL: verification error 18
  ZU_ERR_TLS_VERIFY_SELF_SIGNED_IN_CHAIN = 7551, // verify callback, openSSL: verification error 19
  ZU_ERR_TLS_VERIFY_ISSUER_NOT_TRUSTED = 7552, // verify callback, openSSL: verification error 20
  ZU_ERR_TLS_VERIFY_LEAF_UNVERIFIABLE = 7553, // verify callback, openSSL: verification error 21
  ZU_ERR_TLS_VERIFY_CHAIN_TOO_LONG = 7554, // verify callback, openSSL: verification error 22
  ZU_ERR_TLS_VERIFY_REVOKED = 7555, // verify callback, openSSL: verification error 23
  ZU_ERR_TLS_VERIFY_INVALID_CA = 7556, // verify callback, openSSL: verification error 24
  ZU_ERR_TLS_VERIFY_PATH_LENGTH = 7557, // verify callback, openSSL: verification error 25
  ZU_ERR_TLS_VERIFY_INVALID_PURPOSE = 7558, // verify callback, openSSL: verification error 26
  ZU_ERR_TLS_VERIFY_UNTRUSTED = 7559, // verify callback, openSSL: verification error 27
  ZU_ERR_TLS_VERIFY_REJECTED = 7560, // verify callback, openSSL: verification error 28
  ZU_ERR_TLS_VERIFY_SUBJECT_ISSUER_MISMATCH = 7561, // verify callback, openSSL: verification error 29
  ZU_ERR_TLS_VERIFY_KEY_ID_MISMATCH = 7562, // verify callback, openSSL: verification error 30
  ZU_ERR_TLS_VERIFY_ISSUER_SERIAL_MISMATCH = 7563, // verify callback, openSSL: verification error 31
  ZU_ERR_TLS_VERIFY_NO_CERT_SIGN_USAGE = 7564, // verify callback, openSSL: verification error 32
  ZU_ERR_TLS_VERIFY_APPLICATION = 7565, // openSSL: verification error 50, the name check failed
  ZU_ERR_TLS_KEY_STORE = 7566,        // openSSL: the key store's certificate or key cannot be used (28000)
  ZU_ERR_TLS_HOST_NAME = 7568,        // openSSL: the server's certificate does not carry the expected name (28000)
  ZU_ERR_TLS_CIPHER_LIST = 7569,      // initSSL: OpenSSL refused the cipher list (list)
  ZU_ERR_TLS_HANDSHAKE = 7570,        // openSSL: the handshake failed (OpenSSL's texts)
  ZU_ERR_NO_SEED_FILE = 7571,         // ZuCryptoCallMapper::initEx: RANDFILE names no existing file
  ZU_ERR_SCRAMBLE_UNRESTORABLE = 7580, // encrypt type 2: a unit would become a line end or NUL (offset, unit)
  ZU_ERR_CIPHER_UNAVAILABLE = 7581,   // AES/triple-DES initialize: OpenSSL cannot fetch the cipher (cipher, code)
  ZU_ERR_CIPHER_FAILED = 7582,        // AES/triple-DES blocks: an EVP call failed, output zeroed (cipher, call, code)
  ZU_ERR_CIPHER_NOT_READY = 7583,     // OpenSSL ciphers used without a bound initialize, output zeroed (cipher)
  ZU_ERR_TMP_CACHE_TOO_SMALL = 2870,  // ZuTmpFile first use: cache under one 4,096-byte set (size)
  ZU_ERR_TMP_ADDRESS_RANGE = 2871,    // ZuTmpFile transfers: bytes past the 32-bit address space (offset, count)
  ZU_ERR_TMP_FILE_REPLACED = 2872,    // ZuTmpFile reopening: the path names another file than the one made (path)
  ZU_ERR_TMP_SPACE_TOO_LARGE = 2873,  // getContiguousSpace: more than a page, or no space left (count)
  ZU_ERR_TMP_READ_FAILED = 2874,      // ZuTmpFile: reading a page of the backing file failed (path, page)
  ZU_ERR_MEMFILE_NO_BLOCK_SIZE = 2875, // MemFile::append: the block size is 0
  ZU_ERR_SHARED_FILE_PAST_END = 2876, // ZuSharedFile::read: bytes past the last page, or past 4 GB (offset, count)
  ZU_ERR_MEMBUF_NO_CIPHER = 2877,     // ZuMemoryBuffer: no cipher installed to encipher the secret
  ZU_ERR_TLS_PRELOGIN_PACKET = 7880,  // ZuSSLSS handshake: a pre-login packet of a wrong type or length (type, length)
  ZU_ERR_BLOCK_SIZE_ZERO = 7640,      // multi-block and temporary-file sources and sinks: block size 0 (class)
  ZU_ERR_SPILL_FILE_REPLACED = 7641,  // spill file reopened or cut by name: a link, or not the file created (path)
  ZU_ERR_SPILL_FILE_SHORT = 7642,     // temporary-file source: the spill file holds fewer bytes than written (path, wanted, got)
  ZU_ERR_SINK_OVERRUN = 7643,         // ZuTmpFileSink::dataWritten: more bytes reported than lent (reported, room)
  ZU_ERR_READ_ONLY_KIN = 30040,       // by hosts only (kin of EROFS); INI code takes it as 30049
  ZU_ERR_SYSTEM = 30041,              // bosMapError, other errno; short bosFileWrite (number; text)
  ZU_ERR_RENAME_FAILED = 30042,       // bosrname: linking failed (old, new)
  ZU_ERR_TOO_MANY_FILES = 30045,      // bosMapError for EMFILE
  ZU_ERR_READ_ONLY_FS = 30049,        // bosMapError for EROFS (name)
  ZU_MSG_SYSTEM_ERROR_FORMAT = 30050, // catalog format of 30041's appended text: system text, name
  ZU_ERR_NO_STREAM = 30051,           // buffwrite: no stream was given
  ZU_ERR_NO_USER_NAME = 30052,        // bosGetHostUser: no user name
  ZU_ERR_OUT_OF_MEMORY = 30190,       // ramAddMemoryError: an allocation failed (MemoryError)
};

// Catalog ids of SQLSTATE texts: the error types of ZuError::setSqlState.
enum ZuStateId : uint16_t {
  ZU_STATE_ID_01000 = 2,   // general warning
  ZU_STATE_ID_01004 = 4,   // string data, right truncated
  ZU_STATE_ID_08001 = 21,  // client unable to establish connection
  ZU_STATE_ID_08S01 = 27,  // communication link failure
  ZU_STATE_ID_28000 = 46,  // invalid authorization specification
  ZU_STATE_ID_22018 = 41,  // invalid character value for cast
  ZU_STATE_ID_HY000 = 60,  // general error
  ZU_STATE_ID_HYT00 = 103, // timeout expired
};

#endif
