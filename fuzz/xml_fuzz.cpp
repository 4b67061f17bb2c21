// XML documents are outside input: whatever the bytes, parsing ends, and a
// tree that comes back is consistent with the document: each element's
// offset is a "<" followed by its name, each attribute's offset its name,
// each text lies in the document, parent links hold and nesting stays
// within the limit. A failure leaves no tree.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "zu/conv/utf_conversions.h"
#include "zu/parse/xml.h"

namespace {

using zufuzz::check;

// The UTF-8 bytes at offset begin with the UTF-16 name.
bool startsWith(const uint8_t* input, size_t size, uint32_t offset, const char16_t* name, uint32_t length) {
  if (offset > size || name == nullptr || name[length] != 0) return false;
  std::vector<char> bytes(static_cast<size_t>(length) * 3 + 1);
  int32_t written = 0;
  if (vqUTF16ToUTF8(bytes.data(), static_cast<int32_t>(bytes.size()), name, static_cast<int32_t>(length), &written,
                    0) != 0)
    return false;
  return size - offset >= static_cast<size_t>(written) &&
         std::memcmp(input + offset, bytes.data(), static_cast<size_t>(written)) == 0;
}

void checkTree(const ZuXMLNode* root, const uint8_t* input, size_t size) {
  struct Item {
    const ZuXMLNode* node;
    uint32_t depth;
  };
  std::vector<Item> work = {{root, 1}};
  check(root->parent == nullptr);
  while (!work.empty()) {
    Item item = work.back();
    work.pop_back();
    const ZuXMLNode* node = item.node;
    check(item.depth <= ZuXML::MaxDepth);
    check(node->offset < size && input[node->offset] == '<');
    uint32_t nameAt = node->offset + 1;
    while (nameAt < size && (input[nameAt] == ' ' || input[nameAt] == '\t' || input[nameAt] == '\r' ||
                             input[nameAt] == '\n' || input[nameAt] == '\f' || input[nameAt] == '\v'))
      ++nameAt;
    if (node->prefix != nullptr)
      check(startsWith(input, size, nameAt, node->prefix, node->prefixLength));
    else
      check(startsWith(input, size, nameAt, node->localName, node->localNameLength));
    if (node->text != nullptr) {
      check(node->children.getCount() == 0);
      check(node->textOffset > node->offset && node->textOffset <= size);
      check(node->text[node->textLength] == 0);
    }
    uint32_t index = 0;
    for (ZuXMLAttribute* a = node->getFirstAttribute(&index); a != nullptr; a = node->getNextAttribute(&index)) {
      check(a->offset > node->offset);
      if (a->prefix != nullptr)
        check(startsWith(input, size, a->offset, a->prefix, a->prefixLength));
      else
        check(startsWith(input, size, a->offset, a->localName, a->localNameLength));
      check(a->value != nullptr && a->value[a->valueLength] == 0);
    }
    index = 0;
    for (ZuXMLNode* c = node->getFirstChildNode(&index); c != nullptr; c = node->getNextChildNode(&index)) {
      check(c->parent == node);
      check(c->offset > node->offset);
      work.push_back({c, item.depth + 1});
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 65536) return 0;
  ZuXML xml;
  int result = xml.parse(input, static_cast<uint32_t>(size));
  check(result == 0 || result == 1);
  if (result != 0) {
    check(xml.root == nullptr);
    return 0;
  }
  check(xml.root != nullptr);
  checkTree(xml.root, input, size);
  return 0;
}
