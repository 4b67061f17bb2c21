// A reader for small configuration-style XML documents in UTF-8: elements
// with attributes and either text or child elements, comments between
// elements, an optional declaration first. No entities, character
// references, CDATA, processing instructions or empty-element tags. Names
// and texts are held as heap UTF-16, NUL-terminated; offsets count bytes of
// the file. A document is built and read by one thread.
#ifndef ZU_PARSE_XML_H
#define ZU_PARSE_XML_H

#include "zu/base/export.h"

#include <cstdint>

#include "zu/core/typed_arrays.h"

class ZU_EXPORT ZuXMLAttribute {
 public:
  ZuXMLAttribute() = default;
  ~ZuXMLAttribute();
  ZuXMLAttribute(const ZuXMLAttribute&) = delete;
  ZuXMLAttribute& operator=(const ZuXMLAttribute&) = delete;

  char16_t* prefix = nullptr;  // null without a prefix
  uint32_t prefixLength = 0;
  char16_t* localName = nullptr;
  uint32_t localNameLength = 0;
  char16_t* value = nullptr;  // without its quotes
  uint32_t valueLength = 0;
  uint32_t offset = 0;  // of the attribute's name
};

class ZU_EXPORT ZuXMLNode {
 public:
  ZuXMLNode() = default;
  // Destroys the attributes and the whole subtree (last first) without
  // recursion, so any depth is safe.
  ~ZuXMLNode();
  ZuXMLNode(const ZuXMLNode&) = delete;
  ZuXMLNode& operator=(const ZuXMLNode&) = delete;

  // The child or attribute at *index (0 for the first), advancing *index;
  // null past the last.
  ZuXMLNode* getFirstChildNode(uint32_t* index) const;
  ZuXMLNode* getNextChildNode(uint32_t* index) const;
  ZuXMLAttribute* getFirstAttribute(uint32_t* index) const;
  ZuXMLAttribute* getNextAttribute(uint32_t* index) const;

  ZuXMLNode* parent = nullptr;  // null for the root
  char16_t* localName = nullptr;
  uint32_t localNameLength = 0;
  char16_t* prefix = nullptr;  // null without a prefix
  uint32_t prefixLength = 0;
  char16_t* text = nullptr;  // null for an element with children or none
  uint32_t textLength = 0;
  uint32_t textOffset = 0;
  ZuArrayPVoid attributes;  // ZuXMLAttribute*, in document order; owned
  ZuArrayPVoid children;    // ZuXMLNode*, in document order; owned
  uint32_t offset = 0;      // of the element's "<"
};

class ZU_EXPORT ZuXML {
 public:
  // Elements nest at most this deep (the root is level 1).
  static constexpr uint32_t MaxDepth = 256;

  ZuXML() = default;
  ~ZuXML();
  ZuXML(const ZuXML&) = delete;
  ZuXML& operator=(const ZuXML&) = delete;

  // Reads and parses the file; 0 with root set, 1 after recording why.
  int init(const char16_t* path);
  // The path in the given character set, converted to UTF-16 first.
  int init(const char* path, int32_t codePage);
  // Parses a document held in memory (the file's bytes); 0/1 as init.
  int parse(const unsigned char* document, uint32_t length);

  ZuXMLNode* root = nullptr;  // null before a successful init
};

#endif
