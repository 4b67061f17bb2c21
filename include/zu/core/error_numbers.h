// Library error numbers, each defined here once. Each doubles as the message
// catalog id of its text; the comment says where it is raised (parameters
// in brackets).
#ifndef ZU_CORE_ERROR_NUMBERS_H
#define ZU_CORE_ERROR_NUMBERS_H

#include <cstdint>

enum ZuErrorNumber : uint16_t {
  ZU_ERR_TRACE_MODE = 153,            // ZuTracingMgr::getTracing: "ODBCTraceMode" missing or not 0, 1 or 2
  ZU_ERR_VM_TOO_LARGE = 7970,         // bvmInit: more chunks asked for than descriptors can number (chunks, most)
  ZU_ERR_TRACE_FILE_REFUSED = 7930,   // ZuFileTracing: the trace file is a link, not a regular file, another user's or has other names (name)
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
  ZU_ERR_VP_SYNTAX = 2704,           // ZuValueParser/ZuValueParserW: unexpected token in a connection string (offset)
  ZU_ERR_VP_SYNTAX_IN = 2705,        // ZuValueParser/ZuValueParserW: the same, with a context text (offset, context);
                                     // shared by ZuXML: malformed or too deeply nested document (offset, excerpt)
  ZU_ERR_XML_ENCODING = 2806,        // ZuXML: the declaration names an encoding other than UTF-8 (encoding)
  ZU_ERR_VP_REPEATED = 2706,         // value parsers: text appended to 2704/2705 for a repeated keyword (keyword)
  ZU_ERR_VP_SYNONYMS = 2707,         // value parsers getAttributeValue: text appended for two synonyms both given (first, second)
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
  ZU_ERR_CONVERT_BAD_TABLE = 2738,    // checkVQreturn/checkICUreturn: invalid table (HY000); ZuSecurityServices base operations, with text 7840
  ZU_ERR_CONVERT_NO_DATA = 2739,      // opening a converter: no data (HY000; set or name appended)
  ZU_ERR_GSS_INACCESSIBLE_READ = 2740,   // mapGSSReturn: calling error 1, an input could not be read
  ZU_ERR_GSS_INACCESSIBLE_WRITE = 2741,  // mapGSSReturn: calling error 2, an output could not be written
  ZU_ERR_GSS_BAD_STRUCTURE = 2742,       // mapGSSReturn: calling error 3, a malformed parameter
  ZU_ERR_GSS_BAD_MECH = 2743,            // mapGSSReturn: routine error 1
  ZU_ERR_GSS_BAD_NAME = 2744,            // mapGSSReturn: routine error 2
  ZU_ERR_GSS_BAD_NAMETYPE = 2745,        // mapGSSReturn: routine error 3
  ZU_ERR_GSS_BAD_BINDINGS = 2746,        // mapGSSReturn: routine error 4
  ZU_ERR_GSS_BAD_STATUS = 2747,          // mapGSSReturn: routine error 5
  ZU_ERR_GSS_BAD_MIC = 2748,             // mapGSSReturn: routine error 6
  ZU_ERR_GSS_NO_CRED = 2749,             // mapGSSReturn: routine error 7
  ZU_ERR_GSS_NO_CONTEXT = 2750,          // mapGSSReturn: routine error 8
  ZU_ERR_GSS_DEFECTIVE_TOKEN = 2751,     // mapGSSReturn: routine error 9
  ZU_ERR_GSS_DEFECTIVE_CREDENTIAL = 2752, // mapGSSReturn: routine error 10
  ZU_ERR_GSS_CREDENTIALS_EXPIRED = 2753, // mapGSSReturn: routine error 11
  ZU_ERR_GSS_CONTEXT_EXPIRED = 2754,     // mapGSSReturn: routine error 12
  ZU_ERR_GSS_FAILURE = 2755,             // mapGSSReturn: routine error 13 (the minor status follows)
  ZU_ERR_GSS_BAD_QOP = 2756,             // mapGSSReturn: routine error 14
  ZU_ERR_GSS_UNAUTHORIZED = 2757,        // mapGSSReturn: routine error 15
  ZU_ERR_GSS_UNAVAILABLE = 2758,         // mapGSSReturn: routine error 16
  ZU_ERR_GSS_DUPLICATE_ELEMENT = 2759,   // mapGSSReturn: routine error 17
  ZU_ERR_GSS_NAME_NOT_MN = 2760,         // mapGSSReturn: routine error 18
  ZU_ERR_GSS_CALLING_ERROR = 2761,       // mapGSSReturn: other calling error (masked value)
  ZU_ERR_GSS_ROUTINE_ERROR = 2762,       // mapGSSReturn: other routine error (masked value, minor)
  ZU_ERR_GSS_MINOR_TEXT = 2763,          // mapGSSReturn: Kerberos minor status with a catalog text (text)
  ZU_ERR_GSS_MINOR_STATUS = 2764,        // mapGSSReturn: other minor status (number)
  ZU_ERR_SECURITY_BUFFER_SMALL = 2766,   // ZuGSServices: a token does not fit the output (needed, size)
  ZU_ERR_SECURITY_NO_PRINCIPAL = 2767,   // ZuGSServices: no service principal name set or given
  ZU_ERR_CCACHE_READ = 2794,             // ZuCredCache::refresh: status or contents unreadable (system error)
  ZU_ERR_CCACHE_NOT_FOUND = 2795,        // ZuCredCache::getSessionKey: principal not in the cache (name)
  ZU_ERR_CCACHE_TRUNCATED = 2796,        // ZuCredCache: a read past the end (offset needed, file size)
  ZU_ERR_CCACHE_KEY_LENGTH = 2797,       // ZuCredCache: key not 8 bytes (8, length)
  ZU_ERR_CCACHE_BUFFER_SMALL = 2798,     // ZuCredCache: realm, user or ticket does not fit (length, size)
  ZU_ERR_CCACHE_NOT_CCACHE = 2799,       // ZuCredCache: the file is not a credential cache
  ZU_ERR_CCACHE_COMPONENTS = 2800,       // ZuCredCache: default principal not of one component (count)
  ZU_ERR_CCACHE_CRED_COMPONENTS = 2801,  // ZuCredCache: ticket principal with other components (count, expected)
  ZU_ERR_CCACHE_PRINCIPAL = 2802,        // ZuCredCache: ticket principal not the expected one (expected, found)
  ZU_ERR_CCACHE_ENCTYPE = 2803,          // ZuCredCache::getSessionKey: no ticket of the wanted type (wanted, found)
  ZU_ERR_CCACHE_TGT_KEY_TYPE = 2804,     // ZuCredCache: ticket-granting key not DES (des-cbc-crc, des-cbc-md5, found)
  ZU_ERR_CCACHE_TGT_FLAGS = 2805,        // ZuCredCache: ticket-granting ticket with flag 0x00800000
  ZU_ERR_VP_CREDENTIAL_UNWRITABLE = 2807, // ZuValueParserW::buildString: a credential without its key, or not deciphered (HY000)
  ZU_ERR_VP_NOT_CREDENTIAL = 2808,   // ZuValueParserW::getAttributeValue: a buffer asked for a plain value (HY000; keyword)
  ZU_ERR_MEMBUF_MISUSE = 2809,        // ZuMemoryBuffer set/init: wrong mode or a source without data (HY000; case)
  ZU_ERR_THREAD_CREATE = 2810,        // UtlThreadCreateFail (2811 or 2812 text)
  ZU_MSG_THREAD_LIMIT = 2811,         // catalog text for 2810: the thread limit was reached
  ZU_MSG_THREAD_SYSTEM_CODE = 2812,   // catalog template for 2810: other system code (%d1)
  ZU_ERR_NTLM_READ_PAST_END = 2813,   // NTLM challenge cursor: a read or move past the message (offset, count, size)
  ZU_ERR_NTLM_NO_WORKSTATION = 2815,  // NTLM NEGOTIATE/AUTHENTICATE initialize: no workstation
  ZU_ERR_NTLM_NOT_CHALLENGE = 2820,   // NTLMChallengeMessage::parseBytes: signature, type or revision wrong
  ZU_ERR_NTLM_UNKNOWN_PAIR = 2821,    // NTLM target information: unrecognised identifier (identifier)
  ZU_ERR_NTLM_NO_KEY_EXCH = 2824,     // NTLM getFlags: the challenge lacks key exchange
  ZU_ERR_NTLM_NO_128 = 2825,          // NTLM getFlags: key exchange without 128-bit strength
  ZU_ERR_NTLM_LM_KEY = 2826,          // NTLM getFlags: non-NT session key or LM key asked for; NTLMv1 without NTLM
  ZU_ERR_NTLM_IDENTIFY = 2827,        // NTLM getFlags: identify level asked for
  ZU_ERR_NTLM_NO_EXTENDED = 2828,     // NTLM getFlags: no extended session security
  ZU_ERR_NTLM_ANONYMOUS = 2829,       // NTLM getFlags: anonymous challenge
  ZU_ERR_NTLM_NO_DOMAIN = 2832,       // NTLM NEGOTIATE/AUTHENTICATE initialize: no domain
  ZU_ERR_NTLM_NO_USER = 2833,         // NTLMAuthenticateMessage::initialize: no or empty user name
  ZU_ERR_NTLM_NO_PASSWORD = 2834,     // NTLMAuthenticateMessage::initialize: no or empty password
  ZU_ERR_NTLM_PAIR_REFUSED = 2835,    // NTLM target information: a pair with identifier 8
  ZU_ERR_NET_SYSTEM = 7500,           // TCP/IP pipe: a socket call failed; closePipe: close failed (system error)
  ZU_ERR_NET_TIMEOUT = 7501,          // addNetLibError for the timeout status
  ZU_ERR_NET_LOST = 7503,             // TCP/IP pipe: connection lost, closed by the peer or never opened
  ZU_ERR_NET_LIBRARY = 7504,          // addNetLibError for the network-library status
  ZU_ERR_NET_CONNECT_FAILED = 7505,   // openPipe: no address of the host accepted (the block's error text)
  ZU_ERR_NET_NO_ADDRESS = 7508,       // openPipe: no host, or no usable port
  ZU_ERR_NET_CONNECT_TIMEOUT = 7513,  // openPipe: the connect ran out of time (HYT00)
  ZU_ERR_NO_SEED_FILE = 7571,         // ZuCryptoCallMapper::initEx: RANDFILE names no existing file
  ZU_ERR_SCRAMBLE_UNRESTORABLE = 7580, // encrypt type 2: a unit would become a line end or NUL (offset, unit)
  ZU_ERR_CIPHER_UNAVAILABLE = 7581,   // AES/triple-DES initialize: OpenSSL cannot fetch the cipher (cipher, code)
  ZU_ERR_CIPHER_FAILED = 7582,        // AES/triple-DES blocks: an EVP call failed, output zeroed (cipher, call, code)
  ZU_ERR_CIPHER_NOT_READY = 7583,     // OpenSSL ciphers used without a bound initialize, output zeroed (cipher)
  ZU_ERR_NTLM_PAIR_LENGTH = 7860,     // NTLM target information: a fixed-size value of another length (identifier, length, size)
  ZU_ERR_NTLM_BAD_LENGTH = 7861,      // NTLM messages: a name or response negative or over a 16-bit field (what, length)
  ZU_ERR_NTLM_CRYPTO_FAILED = 7862,   // NTLM: a random source or digest call failed (call)
  ZU_ERR_NTLM_OUT_OF_ORDER = 7863,    // NTLM: a step called before the one it needs (step needed)
  ZU_ERR_TMP_CACHE_TOO_SMALL = 2870,  // ZuTmpFile first use: cache under one 4,096-byte set (size)
  ZU_ERR_TMP_ADDRESS_RANGE = 2871,    // ZuTmpFile transfers: bytes past the 32-bit address space (offset, count)
  ZU_ERR_TMP_FILE_REPLACED = 2872,    // ZuTmpFile reopening: the path names another file than the one made (path)
  ZU_ERR_TMP_SPACE_TOO_LARGE = 2873,  // getContiguousSpace: more than a page, or no space left (count)
  ZU_ERR_TMP_READ_FAILED = 2874,      // ZuTmpFile: reading a page of the backing file failed (path, page)
  ZU_ERR_MEMFILE_NO_BLOCK_SIZE = 2875, // MemFile::append: the block size is 0
  ZU_ERR_SHARED_FILE_PAST_END = 2876, // ZuSharedFile::read: bytes past the last page, or past 4 GB (offset, count)
  ZU_ERR_MEMBUF_NO_CIPHER = 2877,     // ZuMemoryBuffer: no cipher installed to encipher the secret
  ZU_ERR_BLOCK_SIZE_ZERO = 7856,      // multi-block and temporary-file sources and sinks: block size 0 (class)
  ZU_ERR_SPILL_FILE_REPLACED = 7857,  // spill file reopened or cut by name: a link, or not the file created (path)
  ZU_ERR_SPILL_FILE_SHORT = 7858,     // temporary-file source: the spill file holds fewer bytes than written (path, wanted, got)
  ZU_ERR_SINK_OVERRUN = 7859,         // ZuTmpFileSink::dataWritten: more bytes reported than lent (reported, room)
  ZU_MSG_SECURITY_NOT_SUPPORTED = 7840, // catalog text for 2738 from ZuSecurityServices: operation not offered
  ZU_ERR_GSS_FLAGS_MISSING = 7841,      // ZuGSServices: context complete without a requested service (requested, granted)
  ZU_ERR_GSS_LAYER_MESSAGE = 7842,      // hiveFinalHandShake: the server's layer offer is not 4 bytes (length)
  ZU_ERR_SCAN_NO_SOURCE = 7900,      // ZuScanner/ZuScannerW changeToken, insertToken: no string object scanned
  ZU_ERR_SCAN_TOKEN_OUTSIDE = 7901,  // ZuScanner/ZuScannerW changeToken, insertToken: token past the text (offset, length)
  ZU_ERR_PARSE_LIMIT = 7902,          // ZuParser::parse: the step or open-choice budget ran out (steps, choices)
  ZU_ERR_QUERY_FILE_HEADER = 2720,   // ZuQueryFile::openFile: the header line is not a query file header (path)
  ZU_ERR_LINE_NO_SCRAMBLER = 7980,   // ZuFileByLine, ZuQueryFile: enciphered lines but the scrambler is not installed
  ZU_ERR_LINE_BUFFER_SMALL = 7981,   // ZuFileByLine::openFile: the line buffer is too small (size, minimum)
  ZU_ERR_DIALOG_TEXT_TOO_LONG = 7982, // makeDialogText: the text with its marker does not fit the buffer (size)
  ZU_MSG_MENU_ACCELERATOR = 21800,   // catalog text: the accelerator marker characters of dialog and menu texts
  ZU_ERR_VP_NO_KEY = 7910,           // ZuValueParserW::initialize: a credential but no key to encipher it (HY000)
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
  ZU_STATE_ID_22018 = 41,  // invalid character value for cast
  ZU_STATE_ID_HY000 = 60,  // general error
  ZU_STATE_ID_HYT00 = 103, // timeout expired
};

#endif
