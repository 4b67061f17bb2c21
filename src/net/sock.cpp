// The pipe base: its construction and the network log.
#include "zu/net/sock.h"

#include <errno.h>
#include <fcntl.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "bos/file_internal.h"
#include "net/hooks.h"
#include "zu/base/types.h"
#include "zu/bos/bos.h"
#include "zu/net/tcpip.h"
#include "zu/trace/tracing.h"

namespace {

// The TLS pipe maker installed by zuSetTLSPipeMaker; it is atomic so createSocket on any thread
// reads either null or a whole pointer, and while it is null createSocket returns null for both
// TLS types.
std::atomic<ZuTLSPipeMaker> tlsPipeMaker{nullptr};

// Bytes of one dump line: 16 hex columns, 16 ASCII, 16 EBCDIC, two tabs and
// the line feed.
constexpr size_t kLineBytes = 16 * 3 + 1 + 16 * 2 + 1 + 16 * 2 + 1;
// Dump lines gather in one stack buffer of 64 lines that is written when full, so a long dump
// costs one write per 64 lines rather than one per line.
constexpr size_t kLinesPerWrite = 64;
constexpr char kDumpHeading[] = "HEX\t\t\t\t\t\t\tASCII\t\t\t\t\tEBCDIC\n";

// Built at compile time: every byte starts as '.', then the loops place the space, the punctuation
// runs, the lower- and upper-case letter runs and the digits at their positions, so only those
// bytes print as themselves.
struct EbcdicTable {
  char map[256];
  constexpr EbcdicTable() : map() {
    for (char& c : map) c = '.';
    map[0x40] = ' ';
    const char* punctuation = "<(+|&";
    for (int i = 0; i < 5; ++i) map[0x4C + i] = punctuation[i];
    const char* more = "!$*);";
    for (int i = 0; i < 5; ++i) map[0x5A + i] = more[i];
    map[0x60] = '-';
    map[0x61] = '/';
    const char* tail = ",%_>?";
    for (int i = 0; i < 5; ++i) map[0x6B + i] = tail[i];
    const char* marks = ":#@'=\"";
    for (int i = 0; i < 6; ++i) map[0x7A + i] = marks[i];
    for (int i = 0; i < 9; ++i) {
      map[0x81 + i] = static_cast<char>('a' + i);
      map[0x91 + i] = static_cast<char>('j' + i);
      map[0xC1 + i] = static_cast<char>('A' + i);
      map[0xD1 + i] = static_cast<char>('J' + i);
    }
    for (int i = 0; i < 8; ++i) {
      map[0xA2 + i] = static_cast<char>('s' + i);
      map[0xE2 + i] = static_cast<char>('S' + i);
    }
    map[0xB9] = '`';
    for (int i = 0; i < 10; ++i) map[0xF0 + i] = static_cast<char>('0' + i);
  }
};
// Shared by the dump's third column and by ZuEbcdicToAscii.
constexpr EbcdicTable kEbcdic;

// One dump line for the bytes at [from, from + 16) of data (length bytes).
char* dumpLine(char* out, const unsigned char* data, uint64_t length, uint64_t from) {
  static const char kHex[] = "0123456789ABCDEF";
  // Positions at or past length become two blanks, so the later columns stay aligned on a short
  // last line; each byte takes 3 characters, 48 for the column.
  for (uint64_t i = from; i < from + 16; ++i) {
    if (i < length) {
      *out++ = kHex[data[i] >> 4];
      *out++ = kHex[data[i] & 15];
    } else {
      *out++ = ' ';
      *out++ = ' ';
    }
    *out++ = ' ';
  }
  *out++ = '\t';
  // Bytes 0x20 through 0x7F print as themselves and every other byte as '.', each followed by a
  // space.
  for (uint64_t i = from; i < from + 16; ++i) {
    if (i < length) {
      *out++ = (data[i] >= 0x20 && data[i] <= 0x7F) ? static_cast<char>(data[i]) : '.';
    } else {
      *out++ = ' ';
    }
    *out++ = ' ';
  }
  *out++ = '\t';
  for (uint64_t i = from; i < from + 16; ++i) {
    *out++ = i < length ? kEbcdic.map[data[i]] : ' ';
    *out++ = ' ';
  }
  *out++ = '\n';
  // Returns the end of the line so the caller packs lines back to back; every line is exactly
  // kLineBytes (115) long, which the caller's buffer-full test relies on.
  return out;
}

}  // namespace

void zuSetTLSPipeMaker(ZuTLSPipeMaker maker) { tlsPipeMaker.store(maker); }

char ZuEbcdicToAscii(unsigned char byte) { return kEbcdic.map[byte]; }

// Copies every setting; with transfer the log file's ownership moves here and the source is left
// with no file and disconnected, so only one of the two ever closes the file.
ZuSock::ZuSock(ZuSock& source, int32_t transfer)
    : ZuObject(),
      logFile(source.logFile),
      loggingFlags(source.loggingFlags),
      tracer(source.tracer),
      dumpSuppression(source.dumpSuppression),
      timeout(source.timeout),
      reportErrors(source.reportErrors),
      connected(source.connected),
      protocolType(source.protocolType) {
  if (transfer != 0) {
    ownsLogFile = source.ownsLogFile;
    source.logFile = 0;
    // With its file set to 0, a later closeLogFile on the source closes nothing.
    source.ownsLogFile = 1;
    source.connected = 0;
  } else {
    // The source closes its own file; this copy only writes to it.
    ownsLogFile = 0;
  }
}

ZuSock::~ZuSock() { closeLogFile(); }

// TCP/IP pipes are built directly, TLS pipes only through the installed maker, and any other type
// gives null; the type is stamped on whatever was made.
ZuSock* ZuSock::createSocket(ZuProtocolType type) {
  ZuSock* made = nullptr;
  if (type == ZU_PROTOCOL_TCPIP) {
    made = new ZuTCPIP();  // null after recording out-of-memory
  } else if (type == ZU_PROTOCOL_SSL || type == ZU_PROTOCOL_SSLSS) {
    ZuTLSPipeMaker maker = tlsPipeMaker.load();
    if (maker != nullptr) made = maker(type);
  }
  if (made != nullptr) made->protocolType = type;
  return made;
}

void ZuSock::closeLogFile() {
  // Only an owned file is closed; one borrowed through a non-transferring copy is just forgotten.
  // Ownership goes back to 1 so the next opened file counts as this pipe's.
  if (logFile != 0 && ownsLogFile != 0) bosFileClose(logFile);
  logFile = 0;
  ownsLogFile = 1;
}

int ZuSock::setLogging(uint16_t flags) {
  loggingFlags = flags;
  // The flags are stored first either way; logging off, or a tracer present (write sends
  // everything to it), leaves no file open.
  if (flags == 0 || tracer != nullptr) {
    closeLogFile();
    return 0;
  }
  // An open file is kept, so calling again with other nonzero flags only changes the flags.
  if (logFile != 0) return 0;
  char path[ZU_PATH_AREA];
  bosgtcwd(path, 1);
  size_t directory = strlen(path);
  // The first free number; a name that exists in any form (a link
  // included) is passed over, never opened, and the file is the owner's
  // alone.
  for (int32_t number = 0; number >= 0; ++number) {
    // The name is appended after the directory, e.g. "3.out" when 0.out to 2.out exist; a name too
    // long for the area fails with ENAMETOOLONG instead of being cut.
    int written = snprintf(path + directory, sizeof path - directory, "%d.out", number);
    if (written < 0 || static_cast<size_t>(written) >= sizeof path - directory) {
      if (reportErrors != 0) bosMapError(ENAMETOOLONG, path);
      return 1;
    }
    int made = bosOpenDescriptor(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (made >= 0) {
      logFile = made;
      ownsLogFile = 1;
      return 0;
    }
    // Only EEXIST moves on to the next number; any other open failure ends the search with 1.
    if (errno != EEXIST) {
      if (reportErrors != 0) bosMapError(errno, path);
      return 1;
    }
  }
  return 1;
}

int ZuSock::write(const void* data, uint32_t length) {
  // A tracer takes the output ahead of any file; with neither, nothing is written and 1 comes
  // back.
  if (tracer != nullptr) return tracer->write(static_cast<const char*>(data), length);
  if (logFile == 0) return 1;
  return bosFileWrite(logFile, -1, data, length);
}

void ZuSock::logDataStream(const void* data, uint32_t length, int32_t kind, int32_t extra) {
  // The heading of each kind, by its number: the length fills the first
  // number, extra the second where there is one.
  static const char* const kHeadings[] = {
      "Sending %d bytes\n",
      "Reading %d bytes (requested %d)\n",
      "Changed SO_RCVBUF from %d to %d\n",
      "Failed to change SO_RCVBUF from %d to %d\n",
      "SO_RCVBUF is %d\n",
      "Changed SO_SNDBUF from %d to %d\n",
      "Failed to change SO_SNDBUF from %d to %d\n",
      "SO_SNDBUF is %d\n",
      "%d desired, SO_RCVBUF is %d, \n",
      "%d desired. SO_SNDBUF is %d\n",
  };
  static_assert(sizeof kHeadings / sizeof kHeadings[0] == ZU_NETLOG_SNDBUF_DESIRED + 1);
  // Kinds outside the table get neither a heading nor a dump.
  if (kind < 0 || kind > ZU_NETLOG_SNDBUF_DESIRED) return;
  char heading[96];
  int size = snprintf(heading, sizeof heading, kHeadings[kind], static_cast<int32_t>(length), extra);
  write(heading, static_cast<uint32_t>(size));

  // Only send and receive records are dumped, each unless its own suppression bit is set, and none
  // when the logging flags ask for no dumps.
  bool dump = (loggingFlags & ZU_NETLOG_NO_DUMPS) == 0 &&
              ((kind == ZU_NETLOG_SEND && (dumpSuppression & ZU_NETLOG_NO_SEND_DUMP) == 0) ||
               (kind == ZU_NETLOG_RECEIVE && (dumpSuppression & ZU_NETLOG_NO_RECEIVE_DUMP) == 0));
  if (!dump || (data == nullptr && length != 0)) return;
  write(kDumpHeading, sizeof kDumpHeading - 1);
  const auto* bytes = static_cast<const unsigned char*>(data);
  // A length that is a multiple of 16 (0 included) ends with a blank line.
  char lines[kLineBytes * kLinesPerWrite];
  char* at = lines;
  // The <= bound adds one line: 20 bytes give lines at 0 and 16, the second partly blank; 32 bytes
  // give three, the last all blank.
  for (uint64_t from = 0; from <= length; from += 16) {
    at = dumpLine(at, bytes, length, from);
    if (at == lines + sizeof lines) {
      write(lines, sizeof lines);
      at = lines;
    }
  }
  *at++ = '\n';
  write(lines, static_cast<uint32_t>(at - lines));
  // The tracer is flushed once per record, after the closing blank line.
  if (tracer != nullptr) tracer->flush();
}
