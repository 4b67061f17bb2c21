// Where a cache's sections start, found by name without reading the text,
// and per section, from its first lookup on, where its entries are. Built
// with the contents and dropped with them, under the cache's lock. It reads
// the text byte by byte, as the lookups do in every locale whose multibyte
// characters hold no ASCII byte; in other locales they scan the text.
#ifndef ZU_CONFIG_INI_INDEX_H
#define ZU_CONFIG_INI_INDEX_H

#include <cstddef>
#include <cstdint>

#include "config/ini_support.h"

// Names in file order, found by a hash of their bytes with ASCII letters
// folded: two ASCII names are equal in every locale exactly when those
// agree. A name with a byte above 0x7F may equal names of other bytes in
// some locale, so such names sit on one list that every search walks, and
// a search for one compares with every name. One thread at a time.
class ZuIniNameTable final {
 public:
  ZuIniNameTable() = default;
  ~ZuIniNameTable();
  ZuIniNameTable(const ZuIniNameTable&) = delete;
  ZuIniNameTable& operator=(const ZuIniNameTable&) = delete;

  // Room for count names; false when memory is short.
  bool reserve(uint32_t count);
  // REQUIRES: fewer names added than reserved.
  void add(const char* name, size_t length);
  // Chains the names by hash, each chain in file order; after the last add.
  void link();
  // The first name, in file order, that may equal name and for which
  // equal(number) holds; -1 when none does.
  template <class Equal>
  int32_t find(const char* name, size_t length, Equal equal) const;

 private:
  struct Slot {
    uint32_t hash;
    uint32_t length;
    int32_t next;  // the next name of its chain, or -1
    bool high;     // holds a byte above 0x7F
  };
  static uint32_t hashOf(const char* name, size_t length, bool* high);

  Slot* slots_ = nullptr;
  uint32_t count_ = 0;
  uint32_t room_ = 0;
  int32_t* heads_ = nullptr;
  uint32_t mask_ = 0;
  int32_t firstHigh_ = -1;
};

template <class Equal>
int32_t ZuIniNameTable::find(const char* name, size_t length, Equal equal) const {
  bool high = false;
  uint32_t hash = hashOf(name, length, &high);
  if (high) {
    for (uint32_t i = 0; i < count_; ++i) {
      if (slots_[i].length == length && equal(static_cast<int32_t>(i))) return static_cast<int32_t>(i);
    }
    return -1;
  }
  int32_t best = -1;
  for (int32_t i = heads_[hash & mask_]; i >= 0; i = slots_[i].next) {
    if (slots_[i].hash == hash && slots_[i].length == length && equal(i)) {
      best = i;
      break;
    }
  }
  // Equal texts have equal lengths in every locale.
  for (int32_t i = firstHigh_; i >= 0 && (best < 0 || i < best); i = slots_[i].next) {
    if (slots_[i].length == length && equal(i)) return i;
  }
  return best;
}

class ZuIniIndex final {
 public:
  // The index of text[0, length); null when memory is short.
  static ZuIniIndex* build(const char* text, uint32_t length);
  ~ZuIniIndex();
  ZuIniIndex(const ZuIniIndex&) = delete;
  ZuIniIndex& operator=(const ZuIniIndex&) = delete;

  // True when the calling thread's locale reads the text as the index does.
  static bool serves();
  // The first section named name[0, length) as zuIniPlainSection finds it;
  // its number in *section. 0 found, 1 none.
  int findSection(const char* name, size_t length, uint32_t* section, ZuIniHeaderAt* at) const;
  // The first entry key of a section as zuIniPlainEntry from its "[" finds
  // it; the section's entries are indexed on first need. 0 found, 1 none.
  int findEntry(uint32_t section, const char* key, unsigned int caseFlag, ZuIniEntryAt* found);

 private:
  struct Entries;
  struct Section {
    ZuIniHeaderAt at;
    Entries* entries;  // null until first needed
  };
  ZuIniIndex() = default;
  Entries* entriesOf(Section& section);

  const char* text_ = nullptr;
  const char* end_ = nullptr;
  Section* sections_ = nullptr;
  uint32_t count_ = 0;
  ZuIniNameTable names_;
};

#endif
