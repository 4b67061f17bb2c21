// ZuXML beside expat and libxml2, each building a tree of the same document
// held in memory: a configuration-style root with items that carry an
// attribute and a text, about 10 KB and 10 MB.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "zu/parse/xml.h"

namespace {

// Appends one comment and one item per index until the text reaches size, so the result is at
// least size bytes plus the closing tag; index 0 gives <item name="key0" kind="text">value number
// 0</item>.
std::string document(size_t size) {
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n";
  for (size_t i = 0; doc.size() < size; ++i) {
    doc += "  <!-- entry " + std::to_string(i) + " -->\n";
    doc += "  <item name=\"key" + std::to_string(i) + "\" kind=\"text\">value number " + std::to_string(i) +
           "</item>\n";
  }
  return doc + "</config>\n";
}

// Function-local statics build each document once, on first use, outside every timed loop.
const std::string& small() {
  static const std::string doc = document(10 * 1024);
  return doc;
}
const std::string& large() {
  static const std::string doc = document(10 * 1024 * 1024);
  return doc;
}

// The tree expat's callbacks build: the same parts ZuXML keeps.
struct Node {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  // onText fills this only while the element has no children, so text arriving after the first
  // child element is not kept.
  std::string text;
  std::vector<std::unique_ptr<Node>> children;
  // A raw back pointer; the parent owns this node through its children vector, so the parent
  // outlives it.
  Node* parent = nullptr;
};

struct ExpatTree {
  std::unique_ptr<Node> root;
  // The element whose end tag has not been seen yet; null before the root starts and again after
  // the root ends.
  Node* current = nullptr;
};

// Expat passes attributes as a null-terminated array of alternating names and values, hence the
// step of two. The first element becomes root and later ones are appended to current; the new node
// stays current until onEnd moves back to its parent.
void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* tree = static_cast<ExpatTree*>(data);
  auto node = std::make_unique<Node>();
  node->name = name;
  for (const XML_Char** a = attributes; *a != nullptr; a += 2) node->attributes.emplace_back(a[0], a[1]);
  node->parent = tree->current;
  Node* raw = node.get();
  if (tree->current == nullptr)
    tree->root = std::move(node);
  else
    tree->current->children.push_back(std::move(node));
  tree->current = raw;
}

void XMLCALL onEnd(void* data, const XML_Char*) {
  auto* tree = static_cast<ExpatTree*>(data);
  tree->current = tree->current->parent;
}

// Expat may deliver one run of text in several pieces, so each piece is appended rather than
// assigned.
void XMLCALL onText(void* data, const XML_Char* text, int length) {
  auto* tree = static_cast<ExpatTree*>(data);
  if (tree->current != nullptr && tree->current->children.empty()) tree->current->text.append(text, length);
}

template <const std::string& (*doc)()>
void read_zu(benchmark::State& state) {
  const std::string& text = doc();
  for (auto _ : state) {
    // A fresh ZuXML in each iteration, destroyed at the end of it, so building and freeing the
    // tree are both timed.
    ZuXML xml;
    if (xml.parse(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size())) != 0)
      std::abort();
    benchmark::DoNotOptimize(xml.root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

template <const std::string& (*doc)()>
void read_expat(benchmark::State& state) {
  const std::string& text = doc();
  for (auto _ : state) {
    ExpatTree tree;
    // Creating and freeing the parser sit inside the loop, matching ZuXML's construction and
    // libxml2's xmlFreeDoc, so each side pays its own setup and teardown.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &tree);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    // The final flag 1 hands over the whole document in a single call.
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) != XML_STATUS_OK) std::abort();
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(tree.root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

template <const std::string& (*doc)()>
void read_libxml2(benchmark::State& state) {
  const std::string& text = doc();
  for (auto _ : state) {
    xmlDocPtr tree = xmlReadMemory(text.data(), static_cast<int>(text.size()), "bench.xml", nullptr,
                                   XML_PARSE_NOBLANKS | XML_PARSE_HUGE);
    if (tree == nullptr) std::abort();
    benchmark::DoNotOptimize(tree);
    xmlFreeDoc(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

// read_zu is registered once beside each peer and each size, so every pair is timed under its own
// name.
BENCHMARK(read_zu<small>)->Name("xml_10k_vs_expat/zu");
BENCHMARK(read_expat<small>)->Name("xml_10k_vs_expat/peer");
BENCHMARK(read_zu<small>)->Name("xml_10k_vs_libxml2/zu");
BENCHMARK(read_libxml2<small>)->Name("xml_10k_vs_libxml2/peer");
BENCHMARK(read_zu<large>)->Name("xml_10m_vs_expat/zu")->Unit(benchmark::kMillisecond);
BENCHMARK(read_expat<large>)->Name("xml_10m_vs_expat/peer")->Unit(benchmark::kMillisecond);
BENCHMARK(read_zu<large>)->Name("xml_10m_vs_libxml2/zu")->Unit(benchmark::kMillisecond);
BENCHMARK(read_libxml2<large>)->Name("xml_10m_vs_libxml2/peer")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return runBenchmarksWithRatios(argc, argv); }
