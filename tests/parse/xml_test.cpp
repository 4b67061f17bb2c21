/*
 * Checks that ZuXML turns UTF-8 bytes into a tree of ZuXMLNode elements with local names,
 * prefixes, attributes, UTF-16 text and byte offsets into the input, and that malformed input
 * fails with one error and a null root. PlaceholderScope installs a PlaceholderList with
 * ZuErrorKeeper so each new error's text shows its offset and excerpt parameters. flatten walks
 * the child cursor recursively and checks every parent link on the way.
 */
#include "zu/parse/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu/conv/code_pages.h"
#include "zu/core/error.h"
#include "zu/core/error_numbers.h"
#include "support/test_support.h"

namespace {

// Gives every new error the text "[%d1][%s1][%s2]" so that the offset and the
// excerpt show in the error text.
class PlaceholderList : public ZuErrorList {
 public:
  // Keeps ZuErrorList's construction but overrides allocError so every new error shares one
  // template.
  PlaceholderList() : ZuErrorList(nullptr, 1) {}
  // The catalog text is ignored; %d1 receives the offset and %s2 the excerpt, while %s1 stays
  // literal unless the error fills it, as the encoding error does.
  ZuError* allocError(uint16_t number, const char16_t*, ErrorType type, uint16_t stateId, int32_t native) override {
    return new ZuError(number, u"[%d1][%s1][%s2]", type, stateId, native);
  }
};

class PlaceholderScope {
 public:
  // Installs the list for the scope's life; the destructor takes it back from ZuErrorKeeper and
  // deletes it, and copying is barred so it is deleted once.
  PlaceholderScope() : list_(new PlaceholderList) { ZuErrorKeeper::setErrorList(list_); }
  ~PlaceholderScope() { delete ZuErrorKeeper::giveUpErrorList(); }
  PlaceholderScope(const PlaceholderScope&) = delete;
  PlaceholderScope& operator=(const PlaceholderScope&) = delete;
  ZuErrorList& list() { return *list_; }
  uint16_t lastNumber() const { return ZuErrorKeeper::getLastErrorNumber(); }
  std::u16string text() const {
    ZuError* last = ZuErrorKeeper::getLastError();
    // Gives an empty string when no error was recorded.
    return last != nullptr ? std::u16string(last->getErrorTextW()) : u"";
  }

 private:
  PlaceholderList* list_;
};

// Converts char by char through the iterator constructor; the tests pass only ASCII here.
std::u16string widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Its length is the base of the expected offsets below.
const std::string Decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string narrow(const char16_t* text, uint32_t length) {
  std::string out;
  for (uint32_t i = 0; i < length; ++i) out += static_cast<char>(text[i]);
  return out;
}

std::string name(const ZuXMLNode* node) { return narrow(node->localName, node->localNameLength); }
std::string text(const ZuXMLNode* node) {
  return node->text == nullptr ? std::string("<null>") : narrow(node->text, node->textLength);
}

int parse(ZuXML& xml, const std::string& document) {
  return xml.parse(reinterpret_cast<const unsigned char*>(document.data()), static_cast<uint32_t>(document.size()));
}

// Advances the shared index cursor at times; returns nullptr when the node has no child at that
// position.
ZuXMLNode* child(const ZuXMLNode* node, uint32_t at) {
  uint32_t index = 0;
  ZuXMLNode* c = node->getFirstChildNode(&index);
  for (uint32_t i = 0; i < at && c != nullptr; ++i) c = node->getNextChildNode(&index);
  return c;
}

// Element names and texts in document order, as "name=text" lines.
void flatten(const ZuXMLNode* node, int depth, std::string* out) {
  // One space per depth level; "=text" is added only when text is non-null, so an element holding
  // children prints as its bare name.
  out->append(static_cast<size_t>(depth), ' ');
  *out += name(node);
  if (node->text != nullptr) *out += "=" + text(node);
  *out += "\n";
  uint32_t index = 0;
  for (ZuXMLNode* c = node->getFirstChildNode(&index); c != nullptr; c = node->getNextChildNode(&index)) {
    EXPECT_EQ(node, c->parent);
    flatten(c, depth + 1, out);
  }
}

// The cases show that surrounding double quotes are stripped only when both ends have one and the
// text is longer than one quote; blank text between children, comments and a byte order mark are
// skipped; an end tag matches by local name; and input ending before its end tags still completes.
// No error is recorded for any case.
TEST(Xml, AcceptedDocumentsGiveTheirTrees) {
  struct Case {
    const char* label;
    std::string document;
    const char* tree;
  };
  const std::vector<Case> cases = {
      {"text element", Decl + "<a>hello</a>", "a=hello\n"},
      {"children", Decl + "<a><b>1</b><c>2</c></a>", "a\n b=1\n c=2\n"},
      {"blank between", Decl + "<a>\n  <b>1</b>\n  <c>two words</c>\n</a>\n", "a\n b=1\n c=two words\n"},
      {"quoted text loses its quotes", Decl + "<v>\"x\"</v>", "v=x\n"},
      {"lone quote is the text", Decl + "<v>\"</v>", "v=\"\n"},
      {"quote only at one end stays", Decl + "<v>\"x</v>", "v=\"x\n"},
      {"quotes inside text are plain", Decl + "<v>a \"b' c</v>", "v=a \"b' c\n"},
      {"text starting with =", Decl + "<v>=5</v>", "v==5\n"},
      {"comment between children", Decl + "<a><b>1</b><!-- \"a\" 'q --><c>2</c></a>", "a\n b=1\n c=2\n"},
      {"comment before root", Decl + "<!-- first -->\n<a>x</a>", "a=x\n"},
      {"comment before end tag", Decl + "<a><b>1</b><!-- end --></a>", "a\n b=1\n"},
      {"byte order mark", "\xEF\xBB\xBF" + Decl + "<a>x</a>", "a=x\n"},
      {"no declaration", "<a><b>1</b></a>", "a\n b=1\n"},
      {"declaration in lower case", "<?xml version=\"1.0\" encoding=\"utf-8\"?><a>x</a>", "a=x\n"},
      {"empty element", Decl + "<a></a>", "a\n"},
      {"end of text completes", Decl + "<a><b>1</b>", "a\n b=1\n"},
      {"prefixed end tag", Decl + "<p:a><p:b>1</p:b></p:a>", "a\n b=1\n"},
      {"end tag by local name", Decl + "<p:a>x</a>", "a=x\n"},
      {"nested three", Decl + "<a><b><c>deep</c></b></a>", "a\n b\n  c=deep\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    zutest::ErrorListScope errors;
    ZuXML xml;
    ASSERT_EQ(0, parse(xml, c.document));
    ASSERT_NE(nullptr, xml.root);
    EXPECT_EQ(nullptr, xml.root->parent);
    std::string tree;
    flatten(xml.root, 0, &tree);
    EXPECT_EQ(c.tree, tree);
    EXPECT_EQ(0u, errors.list().getErrorCount());
  }
}

// Every case records exactly one ZU_ERR_VP_SYNTAX_IN with state HY000. For "<a><b/></a>" the
// offset is d + 5, the "/" after "<a><b", and the excerpt runs from there for at most 16
// characters, as "<b>0123456789abc" shows; it is empty at the end of input.
TEST(Xml, MalformedDocumentsFailWithTheirOffset) {
  struct Case {
    const char* label;
    std::string document;
    uint32_t offset;  // where the error points
    const char* excerpt;
  };
  const uint32_t d = static_cast<uint32_t>(Decl.size());
  const std::vector<Case> cases = {
      {"empty-element tag", Decl + "<a><b/></a>", d + 5, "/></a>"},
      {"mismatched end tag", Decl + "<a>x</b>", d + 6, "b>"},
      {"end tag of another prefix", Decl + "<p:a>x</q:a>", d + 8, "q:a>"},
      {"prefixed end tag of an unprefixed element", Decl + "<a>x</q:a>", d + 6, "q:a>"},
      {"end tag of another local name", Decl + "<p:a>x</p:b>", d + 10, "b>"},
      {"single-quoted attribute", Decl + "<a k='v'>x</a>", d + 5, "'v'>x</a>"},
      {"attribute without value", Decl + "<a k>x</a>", d + 4, ">x</a>"},
      {"unterminated attribute", Decl + "<a k=\"v>x</a>", d + 5, "\"v>x</a>"},
      {"child after text", Decl + "<a>x<b>1</b></a>", d + 4, "<b>1</b></a>"},
      {"text before root", Decl + "hello", d, "hello"},
      {"unterminated comment", Decl + "<!-- x", d, "<!-- x"},
      {"not a tag", "hello", 0, "hello"},
      {"empty document", "", 0, ""},
      {"declaration never ends", "<?xml version=\"1.0\"", 19, ""},
      {"start tag never ends", Decl + "<a k=\"1\"", d + 8, ""},
      {"name missing", Decl + "<>x</>", d + 1, ">x</>"},
      {"excerpt of sixteen characters", Decl + "<a>x<b>0123456789abcdefghij</b></a>", d + 4, "<b>0123456789abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PlaceholderScope errors;
    ZuXML xml;
    EXPECT_EQ(1, parse(xml, c.document));
    EXPECT_EQ(nullptr, xml.root);
    ASSERT_EQ(1u, errors.list().getErrorCount());
    ZuError* error = errors.list().getNodeAtPos(0);
    EXPECT_EQ(ZU_ERR_VP_SYNTAX_IN, error->getErrorNumber());
    char16_t state[6];
    error->getEffectiveState(state);
    EXPECT_EQ(std::u16string(u"HY000"), std::u16string(state));
    // The syntax error fills only %d1 and %s2, so %s1 stays literal.
    EXPECT_EQ(widen("[" + std::to_string(c.offset) + "][%s1][" + c.excerpt + "]"), errors.text());
  }
}

// Offsets are byte positions in doc: the element's at "<", the attribute's at its prefix, and
// textOffset past the stripped opening quote. Attribute values are NUL-terminated after
// valueLength, and an unprefixed name has a null prefix.
TEST(Xml, PrefixesAttributesAndOffsets) {
  PlaceholderScope errors;
  ZuXML xml;
  const std::string doc = Decl + "<a:item b:key=\"v\" plain=\"w x\">\n  <val>\"x\"</val>\n</a:item>";
  int result = parse(xml, doc);
  std::u16string message = errors.text();
  ASSERT_EQ(0, result) << std::string(message.begin(), message.end());
  ZuXMLNode* root = xml.root;
  EXPECT_EQ("a", narrow(root->prefix, root->prefixLength));
  EXPECT_EQ("item", name(root));
  EXPECT_EQ(doc.find("<a:item"), root->offset);
  uint32_t index = 0;
  ZuXMLAttribute* a = root->getFirstAttribute(&index);
  ASSERT_NE(nullptr, a);
  EXPECT_EQ("b", narrow(a->prefix, a->prefixLength));
  EXPECT_EQ("key", narrow(a->localName, a->localNameLength));
  EXPECT_EQ("v", narrow(a->value, a->valueLength));
  EXPECT_EQ(doc.find("b:key"), a->offset);
  a = root->getNextAttribute(&index);
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(nullptr, a->prefix);
  EXPECT_EQ("plain", narrow(a->localName, a->localNameLength));
  EXPECT_EQ("w x", narrow(a->value, a->valueLength));
  EXPECT_EQ(0u, a->value[a->valueLength]);
  EXPECT_EQ(nullptr, root->getNextAttribute(&index));
  ZuXMLNode* val = child(root, 0);
  ASSERT_NE(nullptr, val);
  EXPECT_EQ(nullptr, val->prefix);
  EXPECT_EQ("x", text(val));
  EXPECT_EQ(doc.find("x\"</val>"), val->textOffset);
  EXPECT_EQ(doc.find("<val>"), val->offset);
  EXPECT_EQ(nullptr, child(root, 1));
}

// The three bytes of the byte order mark are counted, so "<a>" sits at 3 and its text at 6.
TEST(Xml, OffsetsCountTheByteOrderMark) {
  zutest::ErrorListScope errors;
  ZuXML xml;
  const std::string doc = "\xEF\xBB\xBF<a>x</a>";
  ASSERT_EQ(0, parse(xml, doc));
  EXPECT_EQ(3u, xml.root->offset);
  EXPECT_EQ(6u, xml.root->textOffset);
}

// Multi-byte UTF-8 in text and attribute values comes out as UTF-16, and lengths count UTF-16
// units.
TEST(Xml, NamesAndTextsAreUtf16) {
  zutest::ErrorListScope errors;
  ZuXML xml;
  ASSERT_EQ(0, parse(xml, Decl + "<a k=\"\xC3\xA9\">\xE2\x82\xAC\xF0\x9F\x98\x80</a>"));
  EXPECT_EQ(std::u16string(u"\u20AC\U0001F600"), std::u16string(xml.root->text, xml.root->textLength));
  uint32_t index = 0;
  ZuXMLAttribute* a = xml.root->getFirstAttribute(&index);
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(std::u16string(u"\u00E9"), std::u16string(a->value, a->valueLength));
}

// The offset Decl.size() + 3 points at the bad byte right after "<a>".
TEST(Xml, BadUtf8IsMalformed) {
  PlaceholderScope errors;
  ZuXML xml;
  EXPECT_EQ(1, parse(xml, Decl + "<a>\xC3(</a>"));
  EXPECT_EQ(nullptr, xml.root);
  EXPECT_EQ(ZU_ERR_VP_SYNTAX_IN, errors.lastNumber());
  EXPECT_EQ(0u, errors.text().find(widen("[" + std::to_string(Decl.size() + 3) + "]")));
}

// A declared encoding other than UTF-8, in either case, fails with ZU_ERR_XML_ENCODING, and the
// declared name fills %s1.
TEST(Xml, OtherEncodingsAreRefused) {
  PlaceholderScope errors;
  ZuXML xml;
  EXPECT_EQ(1, parse(xml, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>x</a>"));
  EXPECT_EQ(nullptr, xml.root);
  ASSERT_EQ(1u, errors.list().getErrorCount());
  ZuError* error = errors.list().getNodeAtPos(0);
  EXPECT_EQ(ZU_ERR_XML_ENCODING, error->getErrorNumber());
  EXPECT_EQ(u"[%d1][ISO-8859-1][%s2]", errors.text());
  char16_t state[6];
  error->getEffectiveState(state);
  EXPECT_EQ(std::u16string(u"HY000"), std::u16string(state));
}

// depth "<e>" wrappers around one leaf, so the tree has depth + 1 levels.
std::string nested(uint32_t depth) {
  std::string doc = Decl;
  for (uint32_t i = 0; i < depth; ++i) doc += "<e>";
  doc += "<leaf>x</leaf>";
  for (uint32_t i = 0; i < depth; ++i) doc += "</e>";
  return doc;
}

// MaxDepth - 1 wrappers give exactly MaxDepth levels, which parse; one more wrapper, or 100000,
// fails with the syntax error and a null root.
TEST(Xml, NestingIsLimited) {
  {
    zutest::ErrorListScope errors;
    ZuXML xml;
    ASSERT_EQ(0, parse(xml, nested(ZuXML::MaxDepth - 1)));
    const ZuXMLNode* node = xml.root;
    uint32_t levels = 1;
    while (child(node, 0) != nullptr) {
      node = child(node, 0);
      ++levels;
    }
    EXPECT_EQ(ZuXML::MaxDepth, levels);
    EXPECT_EQ("x", text(node));
  }
  {
    zutest::ErrorListScope errors;
    ZuXML xml;
    EXPECT_EQ(1, parse(xml, nested(ZuXML::MaxDepth)));
    EXPECT_EQ(nullptr, xml.root);
    EXPECT_EQ(ZU_ERR_VP_SYNTAX_IN, errors.lastNumber());
  }
  {
    zutest::ErrorListScope errors;
    ZuXML xml;
    EXPECT_EQ(1, parse(xml, nested(100000)));
    EXPECT_EQ(ZU_ERR_VP_SYNTAX_IN, errors.lastNumber());
  }
}

// Each level adds the next chain node and a leaf sibling, so two million nodes hang from root; the
// children lists own them and deleting root frees all.
TEST(Xml, DeepTreesBuiltByHandAreDestroyed) {
  // Far deeper than any stack would allow a recursive destructor.
  auto* root = new ZuXMLNode;
  ZuXMLNode* node = root;
  for (int i = 0; i < 1000000; ++i) {
    auto* c = new ZuXMLNode;
    c->parent = node;
    ASSERT_EQ(0, node->children.add(c));
    ASSERT_EQ(0, node->children.add(new ZuXMLNode));
    node = c;
  }
  delete root;
}

// A second successful parse replaces the tree; a failed one, here the refused empty-element tag,
// leaves the root null rather than the earlier tree.
TEST(Xml, ParsingAgainReplacesTheTree) {
  zutest::ErrorListScope errors;
  ZuXML xml;
  ASSERT_EQ(0, parse(xml, "<a>1</a>"));
  ASSERT_EQ(0, parse(xml, "<b>2</b>"));
  EXPECT_EQ("b", name(xml.root));
  EXPECT_EQ(1, parse(xml, "<c/>"));
  EXPECT_EQ(nullptr, xml.root);
}

// The wide-path init reads the file through the byte order mark and quote stripping as parse does;
// the byte-path form also takes a code-page argument. A missing file records ZU_ERR_FILE_NOT_FOUND
// and leaves the root null.
TEST(Xml, InitReadsFiles) {
  zutest::ScratchDir dir;
  std::string path = dir.write("doc.xml", "\xEF\xBB\xBF" + Decl + "<cfg><item k=\"v\">\"x\"</item></cfg>");
  std::u16string wide(path.begin(), path.end());
  {
    zutest::ErrorListScope errors;
    ZuXML xml;
    ASSERT_EQ(0, xml.init(wide.c_str()));
    EXPECT_EQ("cfg", name(xml.root));
    EXPECT_EQ("x", text(child(xml.root, 0)));
  }
  {
    zutest::ErrorListScope errors;
    ZuXML xml;
    ASSERT_EQ(0, xml.init(path.c_str(), ZU_CS_ISO_8859_1));
    EXPECT_EQ("item", name(child(xml.root, 0)));
  }
  {
    zutest::ErrorListScope errors;
    ZuXML xml;
    std::u16string missing = wide + u".none";
    EXPECT_EQ(1, xml.init(missing.c_str()));
    EXPECT_EQ(nullptr, xml.root);
    EXPECT_EQ(ZU_ERR_FILE_NOT_FOUND, errors.lastNumber());
  }
}

}  // namespace
