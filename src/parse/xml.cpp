// The XML reader: tags are read with the byte scanner in UTF-8; text and
// comments are found by bytes, so quotes inside them are plain characters.
#include "zu/parse/xml.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "parse/parse_text.h"
#include "zu/bos/bos.h"
#include "zu/conv/character_converter.h"
#include "zu/conv/utf_conversions.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "zu/core/sub_string.h"
#include "zu/parse/scanner.h"

namespace {

constexpr int32_t TokLess = '<';
constexpr int32_t TokGreater = '>';
constexpr int32_t TokGreaterEqual = '>' * 256 + '=';  // ">" glued to text that starts with "="
constexpr int32_t TokQuestion = '?';
constexpr int32_t TokColon = ':';
constexpr int32_t TokEquals = '=';
constexpr uint32_t ExcerptChars = 16;
constexpr uint16_t XmlErrorType = 60;

bool isBlankByte(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

enum ConvertResult { Converted = 0, NoMemory = 1, BadText = 2 };

// *out: a heap UTF-16 copy of length UTF-8 bytes in a block of length + 1
// units, NUL-terminated. NoMemory has been recorded; BadText has not.
ConvertResult toUtf16(const unsigned char* bytes, uint32_t length, char16_t** result, uint32_t* units) {
  auto* out = static_cast<char16_t*>(std::malloc((static_cast<size_t>(length) + 1) * sizeof(char16_t)));
  if (out == nullptr) {
    ZuErrorKeeper::addMemoryError();
    return NoMemory;
  }
  int32_t written = 0;
  if (length == 0) {
    out[0] = 0;
  } else if (vqUTF8ToUTF16(out, static_cast<int32_t>(length) + 1, reinterpret_cast<const char*>(bytes),
                           static_cast<int32_t>(length), &written, 0) != 0) {
    std::free(out);
    return BadText;
  }
  out[written] = 0;
  *result = out;
  *units = static_cast<uint32_t>(written);
  return Converted;
}

// UTF-8 text up to count characters from start, cut to the text.
uint32_t excerptLength(const unsigned char* text, uint32_t length, uint32_t start, uint32_t count) {
  uint32_t end = start;
  uint32_t seen = 0;
  while (end < length) {
    if ((text[end] & 0xC0) != 0x80) {
      if (seen == count) break;
      ++seen;
    }
    ++end;
  }
  return end - start;
}

class XmlReader {
 public:
  XmlReader(const unsigned char* text, uint32_t length, uint32_t base)
      : text_(text), length_(length), base_(base), scanner_(text, length, ZU_CP_UTF8) {}

  // 0 with *root set, or 1 after recording why.
  int read(ZuXMLNode** root) {
    *root = nullptr;
    if (next() != TokLess) return fail(token_.offset);
    uint32_t start = token_.offset;
    if (next() == TokQuestion) {
      if (readDeclaration() != 0) return 1;
      pos_ = scanner_.getPosition();
    } else {
      // No declaration: this tag is the root's own start tag.
      pos_ = start;
    }
    return parseNode(nullptr, 1, root);
  }

 private:
  int32_t next() { return scanner_.getToken(token_); }

  // The offset in the file of an offset in the scanned text.
  uint32_t fileOffset(uint32_t offset) const { return offset + base_; }

  int fail(uint32_t offset) {
    if (offset > length_) offset = length_;
    ZuError& error = addError(ZU_ERR_VP_SYNTAX_IN);
    error.setSqlState(u"HY000", XmlErrorType);
    error << fileOffset(offset) << excerpt(offset);
    return 1;
  }

  ZuSubString excerpt(uint32_t offset) const {
    return ZuSubString(text_ + offset, excerptLength(text_, length_, offset, ExcerptChars), ZU_CP_UTF8);
  }

  // The tokens up to the declaration's ">"; only a double-quoted encoding
  // is looked at, and it must name UTF-8.
  int readDeclaration() {
    for (;;) {
      int32_t type = next();
      if (type == TokGreater || type == TokGreaterEqual) {
        if (type == TokGreaterEqual) scanner_.setPosition(token_.offset + 1);
        return 0;
      }
      if (type == ZU_TT_END) return fail(token_.offset);
      if (type != ZU_TT_WORD || !zuEqualsAsciiCi(token_.data, token_.length, "encoding")) continue;
      if (next() != TokEquals) {
        scanner_.unGetToken(token_);
        continue;
      }
      if (next() != ZU_TT_QUOTED || token_.data[0] != '"') {
        scanner_.unGetToken(token_);
        continue;
      }
      const unsigned char* name = token_.data + 1;
      uint32_t nameLength = token_.length - 2;
      if (!zuEqualsAsciiCi(name, nameLength, "utf-8")) {
        ZuError& error = addError(ZU_ERR_XML_ENCODING);
        error.setSqlState(u"HY000", XmlErrorType);
        error << ZuSubString(name, excerptLength(name, nameLength, 0, ExcerptChars), ZU_CP_UTF8);
        return 1;
      }
    }
  }

  void skipBlanks() {
    while (pos_ < length_ && isBlankByte(text_[pos_])) ++pos_;
  }

  bool atComment() const { return length_ - pos_ >= 4 && std::memcmp(text_ + pos_, "<!--", 4) == 0; }

  // pos_ at "<!--": moves behind its "-->". 0/1.
  int skipComment() {
    const unsigned char* from = text_ + pos_ + 4;
    size_t rest = length_ - pos_ - 4;
    const void* end = memmem(from, rest, "-->", 3);
    if (end == nullptr) return fail(pos_);
    pos_ = static_cast<uint32_t>(static_cast<const unsigned char*>(end) - text_) + 3;
    return 0;
  }

  // Skips blanks and comments; 0/1.
  int skipMisc() {
    for (;;) {
      skipBlanks();
      if (!atComment()) return 0;
      if (skipComment() != 0) return 1;
    }
  }

  // A name: a word, or prefix ":" word. The first word is in token_.
  int readName(ZuToken& prefix, ZuToken& local) {
    if (token_.type != ZU_TT_WORD) return fail(token_.offset);
    ZuToken first = token_;
    if (next() == TokColon) {
      if (next() != ZU_TT_WORD) return fail(token_.offset);
      prefix = first;
      local = token_;
    } else {
      scanner_.unGetToken(token_);
      prefix = ZuToken();
      local = first;
    }
    return 0;
  }

  // Stores a converted copy; 0, or 1 after recording why (bad UTF-8 is a
  // malformed document at offset).
  int convert(const unsigned char* bytes, uint32_t length, uint32_t offset, char16_t** out, uint32_t* units) {
    ConvertResult result = toUtf16(bytes, length, out, units);
    if (result == BadText) return fail(offset);
    return result == Converted ? 0 : 1;
  }

  int setName(const ZuToken& prefix, const ZuToken& local, char16_t** prefixOut, uint32_t* prefixLength,
              char16_t** localOut, uint32_t* localLength) {
    if (prefix.length != 0 && convert(prefix.data, prefix.length, prefix.offset, prefixOut, prefixLength) != 0)
      return 1;
    return convert(local.data, local.length, local.offset, localOut, localLength);
  }

  // The start tag's attributes and its ">"; the node is filled in. 0/1.
  int readAttributes(ZuXMLNode* node) {
    for (;;) {
      int32_t type = next();
      if (type == TokGreater || type == TokGreaterEqual) {
        pos_ = token_.offset + 1;
        return 0;
      }
      if (type != ZU_TT_WORD) return fail(token_.offset);  // "/>" lands here too
      uint32_t at = token_.offset;
      ZuToken prefix;
      ZuToken local;
      if (readName(prefix, local) != 0) return 1;
      if (next() != TokEquals) return fail(token_.offset);
      if (next() != ZU_TT_QUOTED || token_.data[0] != '"') return fail(token_.offset);
      auto* attribute = new (std::nothrow) ZuXMLAttribute;
      if (attribute == nullptr) {
        ZuErrorKeeper::addMemoryError();
        return 1;
      }
      if (node->attributes.add(attribute) != 0) {
        delete attribute;
        ZuErrorKeeper::addMemoryError();
        return 1;
      }
      attribute->offset = fileOffset(at);
      if (setName(prefix, local, &attribute->prefix, &attribute->prefixLength, &attribute->localName,
                  &attribute->localNameLength) != 0)
        return 1;
      if (convert(token_.data + 1, token_.length - 2, token_.offset, &attribute->value, &attribute->valueLength) != 0)
        return 1;
    }
  }

  // pos_ at "</": reads the end tag; 0 when it closes the element named
  // prefix:local, else 1. The local names must be equal; a prefix on the
  // end tag must be the element's, while an end tag without one closes the
  // element by its local name alone.
  int readEndTag(const ZuToken& prefix, const ZuToken& local) {
    scanner_.setPosition(pos_ + 1);
    next();  // the "/"
    next();
    ZuToken endPrefix;
    ZuToken endLocal;
    if (readName(endPrefix, endLocal) != 0) return 1;
    if (!sameBytes(endLocal, local)) return fail(endLocal.offset);
    if (endPrefix.length != 0 && !sameBytes(endPrefix, prefix)) return fail(endPrefix.offset);
    int32_t type = next();
    if (type != TokGreater && type != TokGreaterEqual) return fail(token_.offset);
    pos_ = token_.offset + 1;
    return 0;
  }

  static bool sameBytes(const ZuToken& a, const ZuToken& b) {
    return a.length == b.length && (a.length == 0 || std::memcmp(a.data, b.data, a.length) == 0);
  }

  bool atEndTag() const {
    if (pos_ >= length_ || text_[pos_] != '<') return false;
    uint32_t p = pos_ + 1;
    while (p < length_ && isBlankByte(text_[p])) ++p;
    return p < length_ && text_[p] == '/';
  }

  // One element from pos_, with its subtree; *out null on failure.
  int parseNode(ZuXMLNode* parent, uint32_t depth, ZuXMLNode** out) {
    *out = nullptr;
    if (skipMisc() != 0) return 1;
    if (pos_ >= length_ || text_[pos_] != '<') return fail(pos_);
    if (depth > ZuXML::MaxDepth) return fail(pos_);
    auto* node = new (std::nothrow) ZuXMLNode;
    if (node == nullptr) {
      ZuErrorKeeper::addMemoryError();
      return 1;
    }
    if (parseInto(node, depth) != 0) {
      delete node;
      return 1;
    }
    node->parent = parent;
    *out = node;
    return 0;
  }

  int parseInto(ZuXMLNode* node, uint32_t depth) {
    node->offset = fileOffset(pos_);
    scanner_.setPosition(pos_ + 1);
    next();
    ZuToken prefix;
    ZuToken local;
    if (readName(prefix, local) != 0) return 1;
    if (setName(prefix, local, &node->prefix, &node->prefixLength, &node->localName, &node->localNameLength) != 0)
      return 1;
    if (readAttributes(node) != 0) return 1;

    skipBlanks();
    if (pos_ >= length_) return 0;  // the end of the text completes the element
    bool hasChildren = text_[pos_] == '<';
    if (!hasChildren) {
      uint32_t start = pos_;
      const void* lt = std::memchr(text_ + start, '<', length_ - start);
      uint32_t end = lt == nullptr ? length_ : static_cast<uint32_t>(static_cast<const unsigned char*>(lt) - text_);
      uint32_t textStart = start;
      uint32_t textEnd = end;
      // Quotes around the whole text are not part of it; a lone quote is.
      if (textEnd - textStart >= 2 && text_[textStart] == '"' && text_[textEnd - 1] == '"') {
        ++textStart;
        --textEnd;
      }
      if (convert(text_ + textStart, textEnd - textStart, start, &node->text, &node->textLength) != 0) return 1;
      node->textOffset = fileOffset(textStart);
      pos_ = end;
    }
    for (;;) {
      if (skipMisc() != 0) return 1;
      if (pos_ >= length_) return 0;
      if (text_[pos_] != '<') return fail(pos_);
      if (atEndTag()) return readEndTag(prefix, local);
      if (!hasChildren) return fail(pos_);  // text content allows no children
      ZuXMLNode* child = nullptr;
      if (parseNode(node, depth + 1, &child) != 0) return 1;
      if (node->children.add(child) != 0) {
        delete child;
        ZuErrorKeeper::addMemoryError();
        return 1;
      }
    }
  }

  const unsigned char* text_;
  uint32_t length_;
  uint32_t base_;
  ZuScanner scanner_;
  ZuToken token_;
  uint32_t pos_ = 0;
};

}  // namespace

ZuXMLAttribute::~ZuXMLAttribute() {
  std::free(prefix);
  std::free(localName);
  std::free(value);
}

ZuXMLNode::~ZuXMLNode() {
  // Post-order walk over the subtree, last child first. Each child's parent
  // is pointed back here on the way down, so the walk needs no stack.
  ZuXMLNode* current = this;
  for (;;) {
    uint32_t count = current->children.getCount();
    if (count != 0) {
      auto* child = static_cast<ZuXMLNode*>(current->children.blockAt(count - 1));
      current->children.removeAtIndex(count - 1);
      if (child == nullptr) continue;
      child->parent = current;
      current = child;
      continue;
    }
    if (current == this) break;
    ZuXMLNode* up = current->parent;
    delete current;  // childless now: no recursion
    current = up;
  }
  for (uint32_t i = attributes.getCount(); i > 0; --i) delete static_cast<ZuXMLAttribute*>(attributes.blockAt(i - 1));
  attributes.count = 0;
  std::free(localName);
  std::free(prefix);
  std::free(text);
}

ZuXMLNode* ZuXMLNode::getFirstChildNode(uint32_t* index) const {
  *index = 0;
  return getNextChildNode(index);
}

ZuXMLNode* ZuXMLNode::getNextChildNode(uint32_t* index) const {
  if (*index >= children.getCount()) return nullptr;
  return static_cast<ZuXMLNode*>(children.blockAt((*index)++));
}

ZuXMLAttribute* ZuXMLNode::getFirstAttribute(uint32_t* index) const {
  *index = 0;
  return getNextAttribute(index);
}

ZuXMLAttribute* ZuXMLNode::getNextAttribute(uint32_t* index) const {
  if (*index >= attributes.getCount()) return nullptr;
  return static_cast<ZuXMLAttribute*>(attributes.blockAt((*index)++));
}

ZuXML::~ZuXML() { delete root; }

int ZuXML::parse(const unsigned char* document, uint32_t length) {
  delete root;
  root = nullptr;
  if (document == nullptr) length = 0;
  uint32_t base = 0;
  if (length >= 3 && document[0] == 0xEF && document[1] == 0xBB && document[2] == 0xBF) base = 3;
  XmlReader reader(document + base, length - base, base);
  return reader.read(&root);
}

int ZuXML::init(const char16_t* path) {
  uint32_t time = 0;
  uint32_t size = 0;
  int descriptor = 0;
  if (bosFileOpen(path, 0, &descriptor) != 0) return 1;
  int result = 1;
  unsigned char* block = nullptr;
  if (bosFileDateSize(path, &time, &size) == 0) {
    block = static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : size));
    if (block == nullptr) {
      ZuErrorKeeper::addMemoryError();
    } else {
      uint32_t got = 0;
      bosFileRead(descriptor, 0, block, size, &got);
      if (got == static_cast<uint32_t>(-1))
        bosMapError(errno != 0 ? errno : EIO, path);  // the read records nothing itself
      else
        result = parse(block, got);
    }
  }
  bosFileClose(descriptor);
  std::free(block);
  return result;
}

int ZuXML::init(const char* path, int32_t codePage) {
  if (path == nullptr) return init(static_cast<const char16_t*>(nullptr));
  size_t length = std::strlen(path);
  auto* wide = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
  if (wide == nullptr) {
    ZuErrorKeeper::addMemoryError();
    return 1;
  }
  CharacterConverter converter;
  int32_t written = 0;
  int32_t consumed = 0;
  int result = 1;
  if (converter.initialize(1) != 0) {
    ZuErrorKeeper::addMemoryError();
  } else if (converter.vqAnsiToUCS2(wide, static_cast<int32_t>(length) + 1, path, static_cast<int32_t>(length),
                                    &written, &consumed, codePage, 0) == 0) {
    wide[written] = 0;
    result = init(wide);
  }
  std::free(wide);
  return result;
}
