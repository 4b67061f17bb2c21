// The index of a cache's sections and entries: built once per load, so a
// lookup compares only the names that may match and walks no other text.
#include "config/ini_index.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/text_units.h"
#include "zu/config/ini_cache.h"

// ---- names ----

ZuIniNameTable::~ZuIniNameTable() {
  std::free(slots_);
  std::free(heads_);
}

// FNV-1a over each byte with ASCII letters upper-cased, so "Key" and "KEY" hash alike. OR-ing
// every byte tells whether any byte has its top bit set.
uint32_t ZuIniNameTable::hashOf(const char* name, size_t length, bool* high) {
  uint32_t hash = 2166136261u;
  unsigned char any = 0;
  for (size_t i = 0; i < length; ++i) {
    auto byte = static_cast<unsigned char>(name[i]);
    any |= byte;
    hash = (hash ^ zutext::asciiUpper(byte)) * 16777619u;
  }
  *high = any >= 0x80;
  return hash;
}

// Buckets are the smallest power of two not below twice count, at least 8 and at most 2^30. For
// example, count 10 goes 8 → 16 → 32, so mask_ is 31. Slots get at least one element so malloc
// never sees zero. On failure, whichever block was allocated is still freed by the destructor.
bool ZuIniNameTable::reserve(uint32_t count) {
  uint32_t buckets = 8;
  while (buckets < count * 2 && buckets < (1u << 30)) buckets <<= 1;
  slots_ = static_cast<Slot*>(std::malloc(sizeof(Slot) * (count > 0 ? count : 1)));
  heads_ = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * buckets));
  if (slots_ == nullptr || heads_ == nullptr) return false;
  room_ = count;
  mask_ = buckets - 1;
  return true;
}

// There is no bounds check here: the caller keeps the number of adds within the reserved count.
void ZuIniNameTable::add(const char* name, size_t length) {
  Slot& slot = slots_[count_++];
  slot.hash = hashOf(name, length, &slot.high);
  slot.length = static_cast<uint32_t>(length);
  slot.next = -1;
}

void ZuIniNameTable::link() {
  for (uint32_t b = 0; b <= mask_; ++b) heads_[b] = -1;
  firstHigh_ = -1;
  // Back to front, so each chain runs in file order.
  for (uint32_t n = count_; n-- > 0;) {
    // High names go on the single firstHigh_ list whatever their hash, because find walks that
    // list for every search.
    int32_t* head = slots_[n].high ? &firstHigh_ : &heads_[slots_[n].hash & mask_];
    slots_[n].next = *head;
    *head = static_cast<int32_t>(n);
  }
}

// ---- sections and entries ----

struct ZuIniIndex::Entries {
  // Per section: each entry's position, its key length and a name table over the keys, all in the
  // same order.
  ZuIniEntryAt* at = nullptr;
  uint32_t* keyLengths = nullptr;
  uint32_t count = 0;
  ZuIniNameTable keys;

  Entries() = default;
  ~Entries() {
    std::free(at);
    std::free(keyLengths);
  }
  Entries(const Entries&) = delete;
  Entries& operator=(const Entries&) = delete;
};

namespace {

// Collects a section's entries: counts them first (at null), then fills.
struct EntryFill {
  ZuIniEntryAt* at;
  uint32_t* keyLengths;
  uint32_t count;
};

// Counting pass when at is null; otherwise stores each entry at the running count. It counts every
// entry in either pass and returns false for each one.
bool fillEntry(void* context, const ZuIniEntryAt& at, size_t keyLength) {
  auto* fill = static_cast<EntryFill*>(context);
  if (fill->at != nullptr) {
    fill->at[fill->count] = at;
    fill->keyLengths[fill->count] = static_cast<uint32_t>(keyLength);
  }
  ++fill->count;
  return false;
}

}  // namespace

// Collects every header position, doubling the array from 16 slots. Each section spans from its
// "[" to the first "[" after its "]", or to the end of the text. The name table over the header
// names is built afterwards.
ZuIniIndex* ZuIniIndex::build(const char* text, uint32_t length) {
  auto* index = new (std::nothrow) ZuIniIndex;
  if (index == nullptr) return nullptr;
  index->text_ = text;
  index->end_ = text + length;
  uint32_t room = 0;
  const char* from = text;
  const char* open = nullptr;
  const char* close = nullptr;
  // Every header a lookup could reach: the search resumes after each "[".
  while (zuIniNextHeaderBytes(text, from, index->end_, &open, &close) == 0) {
    if (index->count_ == room) {
      room = room == 0 ? 16 : room * 2;
      auto* grown = static_cast<Section*>(std::realloc(index->sections_, sizeof(Section) * room));
      if (grown == nullptr) {
        // The destructor frees the partial array; every stored section's entries pointer is still
        // null.
        delete index;
        return nullptr;
      }
      index->sections_ = grown;
    }
    const char* next = static_cast<const char*>(
        std::memchr(close + 1, '[', static_cast<size_t>(index->end_ - (close + 1))));
    index->sections_[index->count_++] = Section{{open, close, next != nullptr ? next : index->end_}, nullptr};
    from = open + 1;
  }
  if (!index->names_.reserve(index->count_)) {
    delete index;
    return nullptr;
  }
  for (uint32_t i = 0; i < index->count_; ++i) {
    const ZuIniHeaderAt& at = index->sections_[i].at;
    // The name excludes the brackets: for "[ODBC]", close - open - 1 gives 4.
    index->names_.add(at.open + 1, static_cast<size_t>(at.close - at.open - 1));
  }
  index->names_.link();
  return index;
}

ZuIniIndex::~ZuIniIndex() {
  for (uint32_t i = 0; i < count_; ++i) delete sections_[i].entries;
  std::free(sections_);
}

bool ZuIniIndex::serves() { return zutext::boundarySafe('[', ZU_CP_ANSI); }

int ZuIniIndex::findSection(const char* name, size_t length, uint32_t* section, ZuIniHeaderAt* at) const {
  // The table only narrows the candidates; the locale-aware comparison of zuIniNamesEqual decides
  // the match.
  int32_t found = names_.find(name, length, [&](int32_t i) {
    const ZuIniHeaderAt& header = sections_[i].at;
    return zuIniNamesEqual(header.open + 1, static_cast<size_t>(header.close - header.open - 1), name, length);
  });
  if (found < 0) return 1;
  *section = static_cast<uint32_t>(found);
  *at = sections_[found].at;
  return 0;
}

// Two passes over the section: one counts its entries, the other fills the sized arrays. The
// result is cached in the section. On memory failure nothing is cached, so a later lookup tries
// again.
ZuIniIndex::Entries* ZuIniIndex::entriesOf(Section& section) {
  if (section.entries != nullptr) return section.entries;
  // Entries are read from the line after the header.
  const char* from = zuIniLineEnd(section.at.open, end_);
  EntryFill fill{nullptr, nullptr, 0};
  zuIniEachEntry(from, end_, &fillEntry, &fill);
  auto* entries = new (std::nothrow) Entries;
  if (entries == nullptr) return nullptr;
  uint32_t count = fill.count;
  entries->at = static_cast<ZuIniEntryAt*>(std::malloc(sizeof(ZuIniEntryAt) * (count > 0 ? count : 1)));
  entries->keyLengths = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (count > 0 ? count : 1)));
  if (entries->at == nullptr || entries->keyLengths == nullptr || !entries->keys.reserve(count)) {
    delete entries;
    return nullptr;
  }
  fill = EntryFill{entries->at, entries->keyLengths, 0};
  zuIniEachEntry(from, end_, &fillEntry, &fill);
  // The count from the filling pass is kept, since that is how many slots were actually written.
  entries->count = fill.count;
  for (uint32_t i = 0; i < entries->count; ++i) entries->keys.add(entries->at[i].line, entries->keyLengths[i]);
  entries->keys.link();
  section.entries = entries;
  return entries;
}

int ZuIniIndex::findEntry(uint32_t section, const char* key, unsigned int caseFlag, ZuIniEntryAt* found) {
  if (section >= count_) return 1;
  size_t keyLength = std::strlen(key);
  // Keys this long are reported as not found, as the plain lookups would refuse them.
  if (keyLength >= ZU_INI_NAME_AREA) return 1;
  Entries* entries = entriesOf(sections_[section]);
  // Short of memory the section is scanned instead, as without an index.
  if (entries == nullptr) return zuIniPlainEntry(sections_[section].at.open, end_, key, caseFlag, found);
  int32_t i = entries->keys.find(key, keyLength, [&](int32_t n) {
    return zuIniKeysEqual(entries->at[n].line, entries->keyLengths[n], key, keyLength, caseFlag);
  });
  if (i < 0) return 1;
  *found = entries->at[i];
  return 0;
}
