// Checks shared by the grammar and parser fuzz targets.
#ifndef ZU_FUZZ_PARSE_FUZZ_SUPPORT_H
#define ZU_FUZZ_PARSE_FUZZ_SUPPORT_H

#include "fuzz_support.h"
#include "zu/parse/parser.h"

namespace zufuzz {

// Every node's children point back at it and at their neighbours; walked
// without recursion, as trees may be deep.
inline void checkTreeLinks(ZuReduction* root) {
  ZuReduction* parent = nullptr;
  root->getParent(&parent);
  check(parent == nullptr);
  ZuReduction* node = root;
  while (node != nullptr) {
    ZuReduction* child = nullptr;
    node->getChild(&child);
    ZuReduction* previous = nullptr;
    for (ZuReduction* c = child; c != nullptr; c->getNextSibling(&c)) {
      ZuReduction* up = nullptr;
      ZuReduction* back = nullptr;
      c->getParent(&up);
      c->getPrevSibling(&back);
      check(up == node && back == previous);
      check(c->terminal() == (c->reductNumber() != 0 && c->reductNumber() < 1000));
      previous = c;
    }
    // Depth first: down, else along, else up until a next sibling.
    if (child != nullptr) {
      node = child;
      continue;
    }
    while (node != nullptr && node != root) {
      ZuReduction* next = nullptr;
      node->getNextSibling(&next);
      if (next != nullptr) {
        node = next;
        break;
      }
      node->getParent(&node);
    }
    if (node == root) break;
  }
}

}  // namespace zufuzz

#endif
