#include "zu/core/token_scanner.h"

#include <cstdlib>
#include <cstring>

#include "zu/core/char_stepping.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/mds/ram.h"

namespace {

bool isDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

bool isOneOf(unsigned char byte, const char* set) { return byte != 0 && strchr(set, byte) != nullptr; }

// The token being stored: into the caller's buffer, or into a heap block
// once it outgrows the buffer under ZU_TOKEN_HEAP_OVERFLOW.
class TokenSink {
 public:
  TokenSink(unsigned char* token, uint32_t size, uint32_t flags) : token_(token), out_(token), size_(size), flags_(flags) {}
  ~TokenSink() { ramFreeC(heap_); }
  TokenSink(const TokenSink&) = delete;
  TokenSink& operator=(const TokenSink&) = delete;

  // Stores the n bytes of the character at p (rest: the text from p on).
  // False after recording an error: the scan must stop.
  bool put(const unsigned char* p, uint32_t n) {
    if (dropping_) return true;
    if (heap_ == nullptr && length_ + n + 1 > size_ && !overflow(p)) return false;
    if (dropping_) return true;
    memcpy(out_ + length_, p, n);
    length_ += n;
    return true;
  }

  uint32_t length() const { return length_; }
  unsigned char last() const { return length_ == 0 ? 0 : out_[length_ - 1]; }

  // Records error 2703 with the token so far.
  void unterminated() {
    out_[length_] = 0;
    addError(ZU_ERR_TOKEN_UNTERMINATED) << reinterpret_cast<const char*>(out_);
  }

  // Terminates and folds the token and hands it to the caller's buffer.
  void finish(bool upperCase) {
    out_[length_] = 0;
    if (upperCase) strUpper(out_, length_);
    if ((flags_ & ZU_TOKEN_HEAP_OVERFLOW) == 0 || size_ < kHeapRecord) return;
    if (heap_ == nullptr) {
      // A one-byte token must not be taken for a moved one.
      unsigned char* none = nullptr;
      if (length_ <= 1) memcpy(token_ + 2, &none, sizeof none);
      return;
    }
    token_[0] = heap_[0];
    token_[1] = 0;
    memcpy(token_ + 2, &heap_, sizeof heap_);
    heap_ = nullptr;  // the caller's now
  }

 private:
  // Room for the first byte, a NUL and the block's address.
  static constexpr uint32_t kHeapRecord = 2 + sizeof(unsigned char*);

  bool overflow(const unsigned char* rest) {
    if (flags_ & ZU_TOKEN_HEAP_OVERFLOW) {
      if (size_ >= kHeapRecord) {
        // The token cannot outgrow what is stored plus the text left.
        size_t block = strlen(reinterpret_cast<const char*>(rest)) + size_ + 1;
        heap_ = static_cast<unsigned char*>(ramAllocC(block));
        if (heap_ == nullptr) return false;
        memcpy(heap_, out_, length_);
        out_ = heap_;
        return true;
      }
    } else if (flags_ & ZU_TOKEN_DROP_OVERFLOW) {
      dropping_ = true;
      return true;
    }
    out_[length_] = 0;  // the NUL always fits: size is at least 1
    addError(ZU_ERR_TOKEN_TOO_LONG) << reinterpret_cast<const char*>(out_);
    return false;
  }

  unsigned char* token_;
  unsigned char* out_;
  unsigned char* heap_ = nullptr;
  uint32_t size_;
  uint32_t flags_;
  uint32_t length_ = 0;
  bool dropping_ = false;
};

bool specialNames(ZuTokenMode mode) { return mode == ZU_TOKEN_SPECIAL_NAMES || mode == ZU_TOKEN_SPECIAL_NAMES_ALIAS; }

// One scan: the text position and how characters are sized.
class Scanner {
 public:
  Scanner(const unsigned char* text, zuCPType cp, ZuTokenMode mode, TokenSink& sink)
      : p_(text), cp_(cp), mode_(mode), sink_(sink) {}

  const unsigned char* position() const { return p_; }
  uint32_t size() const { return static_cast<uint32_t>(zuCharNext(p_, cp_) - p_); }
  bool atEnd() const { return *p_ == 0; }
  unsigned char at(uint32_t k) const { return p_[k]; }
  bool single() const { return *p_ < 0x80 || size() == 1; }
  bool letter() const { return zuIsAlpha(p_, cp_) != 0; }

  // Stores the current character and steps over it.
  bool take() {
    uint32_t n = size();
    if (!sink_.put(p_, n)) return false;
    p_ += n;
    return true;
  }
  bool take(uint32_t characters) {
    for (uint32_t i = 0; i < characters; ++i) {
      if (!take()) return false;
    }
    return true;
  }
  void skip() { p_ += size(); }

  // Takes characters while more(*this) holds.
  template <class More>
  bool takeWhile(More more) {
    while (!atEnd() && more()) {
      if (!take()) return false;
    }
    return true;
  }

  bool nameChar() {
    if (!single()) return true;  // a lead byte
    unsigned char c = *p_;
    if (isDigit(c) || c == '_' || letter()) return true;
    if (specialNames(mode_)) return c == '#' || c == '$';
    return false;
  }

  // Classes of tokens; each takes the first character itself.
  bool name() {
    bool leadingDot = *p_ == '.';
    if (!take()) return false;
    if (mode_ == ZU_TOKEN_REST_IS_NAME) return takeWhile([] { return true; });
    while (!atEnd()) {
      if (mode_ == ZU_TOKEN_QUALIFIED_NAMES && *p_ == '.') {
        if (leadingDot && sink_.last() == '.') return true;
      } else if (specialNames(mode_) && *p_ == '\\' && isOneOf(p_[1], "-+*/")) {
        if (!take(2)) return false;
        continue;
      } else if (!nameChar()) {
        return true;
      }
      if (!take()) return false;
    }
    return true;
  }

  bool number() {
    bool fraction = *p_ == '.';
    if (!take()) return false;
    while (!atEnd()) {
      if (isDigit(*p_)) {
        if (!take()) return false;
        continue;
      }
      if (*p_ != '.' || fraction) return true;
      // In qualified names "1.name" is a number and a name.
      if (mode_ == ZU_TOKEN_QUALIFIED_NAMES && zuIsAlpha(p_ + 1, cp_)) return true;
      fraction = true;
      if (!take()) return false;
    }
    return true;
  }

  bool time() {
    return take() && takeWhile([this] {
      unsigned char c = *p_;
      return isDigit(c) || c == '_' || c == '.' || c == ':' || (single() && letter());
    });
  }

  // Returns false at once (error recorded) when unterminated.
  bool quoted() {
    unsigned char quote = *p_;
    if (!take()) return false;
    while (!atEnd()) {
      if (*p_ != quote) {
        if (!take()) return false;
        continue;
      }
      if (p_[1] != quote) return take();  // the closing quote
      if (!take()) return false;          // a doubled quote stands for one
      skip();
    }
    sink_.unterminated();
    return false;
  }

  bool escapeClause() {
    while (!atEnd()) {
      bool closing = *p_ == '}';
      if (!take()) return false;
      if (closing) return true;
    }
    sink_.unterminated();
    return false;
  }

  // The first character belongs to the item whatever it is, so a scan
  // always moves on.
  bool listItem() {
    bool quotedStretch = false;
    for (bool first = true; !atEnd(); first = false) {
      unsigned char c = *p_;
      if (c == '`') {
        quotedStretch = !quotedStretch;
      } else if (!first && !quotedStretch && (c < '!' || isOneOf(c, ",()|") || zuIsWhiteSpace(p_))) {
        return true;
      }
      if (!take()) return false;
    }
    return true;
  }

  bool parameter() {
    if (!take()) return false;
    if (atEnd() || !letter()) return true;
    return takeWhile([this] { return !single() || isDigit(*p_) || *p_ == '_' || letter(); });
  }

 private:
  const unsigned char* p_;
  zuCPType cp_;
  ZuTokenMode mode_;
  TokenSink& sink_;
};

bool isOperator(unsigned char a, unsigned char b) {
  static const char* const kOperators[] = {"||", "<=", "<>", ">=", "!<", "!=", "!>", "**", "*=", "=*"};
  for (const char* op : kOperators) {
    if (a == static_cast<unsigned char>(op[0]) && b == static_cast<unsigned char>(op[1])) return true;
  }
  return false;
}

// Scans the token at the scanner's position; sets *upperCase when its class
// is folded. False after an error.
bool scanToken(Scanner& scan, ZuTokenMode mode, bool* upperCase) {
  unsigned char c = scan.at(0);
  bool single = scan.single();
  *upperCase = true;
  if (mode == ZU_TOKEN_LIST_ITEMS && !(single && isOneOf(c, ",()|"))) return scan.listItem();
  if (single && (c == '`' || c == '\'' || c == '"')) {
    *upperCase = false;
    return scan.quoted();
  }
  if (isDigit(c) || (mode == ZU_TOKEN_TIMES && c == ':')) {
    if (mode == ZU_TOKEN_TIMES) return scan.time();
    *upperCase = false;
    return scan.number();
  }
  if (c == '.' && isDigit(scan.at(1))) {
    *upperCase = false;
    return scan.number();
  }
  if (!single || c == '_' || scan.letter() || (c == '#' && specialNames(mode)) ||
      (c == '.' && mode == ZU_TOKEN_QUALIFIED_NAMES)) {
    return scan.name();
  }
  *upperCase = false;
  if (c == '{') return scan.escapeClause();
  if (isOperator(c, scan.at(1))) return scan.take(2);
  if (c == '(' && scan.at(1) == '+' && scan.at(2) == ')') return scan.take(3);
  if (c == '?') return scan.parameter();
  *upperCase = true;
  return scan.take();
}

}  // namespace

int buttoken(unsigned char* token, const unsigned char** cursor, uint32_t flags, uint32_t size, zuCPType cp) {
  if (size == 0) {
    // Not even the NUL fits.
    addError(ZU_ERR_TOKEN_TOO_LONG) << "";
    return 1;
  }
  if (cursor == nullptr || *cursor == nullptr) {
    token[0] = 0;  // no text: an empty token, as at the end of one
    return 0;
  }
  auto mode = static_cast<ZuTokenMode>(flags & ZU_TOKEN_MODE_MASK);
  TokenSink sink(token, size, flags);
  Scanner scan(zuSkipBlanks(*cursor, cp), cp, mode, sink);
  bool upperCase = false;
  if (!scan.atEnd() && !scanToken(scan, mode, &upperCase)) return 1;
  sink.finish(upperCase && (flags & ZU_TOKEN_KEEP_CASE) == 0);
  *cursor = scan.position();
  return 0;
}

int butxpand(unsigned char** buffer, unsigned char** cursor, uint16_t* size, uint32_t needed) {
  // Computed in 32 bits: a size that wrapped at 65,536 would give a block
  // smaller than the bytes already written through the cursor.
  uint32_t step = needed / 512 * 512 + 512;
  if (*buffer == nullptr) {
    if (step > 0xFFFF) {
      ramAddMemoryError();
      return 1;
    }
    auto* block = static_cast<unsigned char*>(ramAllocC(step));
    if (block == nullptr) return 1;
    *buffer = block;
    *cursor = block;
    *size = static_cast<uint16_t>(step);
    return 0;
  }
  auto used = static_cast<uint32_t>(*cursor - *buffer);
  if (*size >= used && *size - used >= needed) return 0;
  uint32_t grown = uint32_t{*size} + step;
  if (grown > 0xFFFF) {
    ramAddMemoryError();
    return 1;
  }
  void* block = realloc(*buffer, grown);
  if (block == nullptr) {
    ramAddMemoryError();
    return 1;
  }
  *buffer = static_cast<unsigned char*>(block);
  *cursor = *buffer + used;
  *size = static_cast<uint16_t>(grown);
  return 0;
}
