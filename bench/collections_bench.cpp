// Collections and strings beside the standard library on a fixed key set:
// the hashed dictionary against std::unordered_map (insert, find hit, find
// miss, case-insensitive keys), string appends against std::string, and
// template filling against snprintf.
#include <benchmark/benchmark.h>

#include <locale.h>

#include <cctype>
#include <strings.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_ratio.h"
#include "zu/core/dictionary.h"
#include "zu/core/param_string.h"
#include "zu/core/sub_string.h"
#include "zu/core/zu_string.h"

namespace {

// Two key sets of each size. "varied": names of 3 to 16 letters, digits and
// underscores from a fixed seed, as attribute and column names are.
// "shared_prefix": every name starts "Attribute", so the dictionary's hash
// (the first five bytes) gives all of them one start slot: the worst case.
enum KeyKind { VARIED, SHARED_PREFIX };

// Each set holds the names, their upper-case forms and names never present, each also as a
// ZuSubString view; the sets are built once and read by every case that uses them.
struct KeySet {
  std::vector<std::string> names, upper, absent;
  std::vector<ZuSubString*> views, upperViews, absentViews;
  KeySet(KeyKind kind, int count) {
    uint32_t seed = 12345;
    // Each call advances a 32-bit linear congruential seed and returns bits 8 to 23 of the new
    // value, so the same names come out on every run.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    auto randomName = [&] {
      // The first character comes from the first 52 entries (letters only); then 2 to 15 more come
      // from all 63, giving lengths of 3 to 16.
      std::string name(1, alphabet[next() % 52]);
      for (uint32_t n = 2 + next() % 14; n != 0; --n) name += alphabet[next() % 63];
      return name;
    };
    while (static_cast<int>(names.size()) < count) {
      // 7919 shares no factor with 100000, so the first 100000 indices give distinct numbers:
      // index 1 gives "Attribute7919", index 13 gives 102947 % 100000, i.e. "Attribute2947".
      std::string name = kind == VARIED ? randomName() : "Attribute" + std::to_string(names.size() * 7919 % 100000);
      bool seen = false;
      // Duplicates are dropped without regard to case, because the case-insensitive cases look
      // names up by their upper-case forms and two names that differ only in case would land on
      // one key.
      for (const std::string& n : names) seen = seen || strcasecmp(n.c_str(), name.c_str()) == 0;
      if (!seen) names.push_back(name);
    }
    for (int i = 0; i < count; ++i) {
      // '~' is outside the alphabet and "Missing" never starts "Attribute", so no absent name can
      // equal a stored one.
      absent.push_back(kind == VARIED ? "~" + names[i] : "Missing" + std::to_string(i));
      std::string u = names[i];
      for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      upper.push_back(u);
    }
    // The views are made only after every vector is full: a push_back that reallocates can move
    // the strings and leave earlier c_str() pointers dangling.
    for (int i = 0; i < count; ++i) {
      views.push_back(new ZuSubString(names[i].c_str()));
      upperViews.push_back(new ZuSubString(upper[i].c_str()));
      absentViews.push_back(new ZuSubString(absent[i].c_str()));
    }
  }
};

// All four sets are built on the first call and live for the whole program, so the pointers handed
// to the registered cases stay valid; any count other than 40 gets a 1000-name set.
const KeySet& keys(KeyKind kind, int count) {
  static const KeySet varied40(VARIED, 40), varied1000(VARIED, 1000);
  static const KeySet shared40(SHARED_PREFIX, 40), shared1000(SHARED_PREFIX, 1000);
  if (kind == VARIED) return count == 40 ? varied40 : varied1000;
  return count == 40 ? shared40 : shared1000;
}

// The peer's case-insensitive hash folds each byte to upper case before mixing it in, so "ab" and
// "AB" both hash to 65 * 31 + 66 = 2081.
struct CiHash {
  size_t operator()(const std::string& s) const {
    size_t h = 0;
    for (char c : s) h = h * 31 + static_cast<size_t>(std::toupper(static_cast<unsigned char>(c)));
    return h;
  }
};
struct CiEqual {
  bool operator()(const std::string& a, const std::string& b) const {
    // Strings of different lengths cannot be equal under ASCII case folding, so the byte loop is
    // skipped for them.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
  }
};

void fill(ZuDictionary& dict, const KeySet& set, bool ci) {
  dict.setCaseInsensitive(ci);
  dict.initialize(16);
  // Each view is stored as both key and value.
  for (ZuSubString* v : set.views) dict.addAssoc(v, v);
}

void insert_zu(benchmark::State& state, const KeySet* keySet) {
  const KeySet& set = *keySet;
  // A fresh dictionary is built and destroyed on every iteration, so the time covers a whole build
  // from empty.
  for (auto _ : state) {
    ZuDictionary dict;
    fill(dict, set, false);
    benchmark::DoNotOptimize(dict.getCount());
  }
}
// The peer stores the address of each name as its value, mirroring the dictionary's pointer
// values.
void insert_peer(benchmark::State& state, const KeySet* keySet) {
  const KeySet& set = *keySet;
  for (auto _ : state) {
    std::unordered_map<std::string, const void*> map;
    for (const std::string& n : set.names) map[n] = &n;
    benchmark::DoNotOptimize(map.size());
  }
}

template <bool kHit>
void find_zu(benchmark::State& state, const KeySet* keySet) {
  const KeySet& set = *keySet;
  // The dictionary is filled before the timed loop, so only lookups are timed; one iteration
  // probes all 40 or 1000 keys.
  ZuDictionary dict;
  fill(dict, set, false);
  const auto& probes = kHit ? set.views : set.absentViews;
  for (auto _ : state) {
    for (ZuSubString* v : probes) benchmark::DoNotOptimize(dict.getPtrForKey(*v));
  }
}
template <bool kHit>
void find_peer(benchmark::State& state, const KeySet* keySet) {
  const KeySet& set = *keySet;
  std::unordered_map<std::string, const void*> map;
  for (const std::string& n : set.names) map[n] = &n;
  const auto& probes = kHit ? set.names : set.absent;
  for (auto _ : state) {
    // The peer gets std::string keys ready made, as a caller of it would.
    for (const std::string& p : probes) benchmark::DoNotOptimize(map.find(p));
  }
}

void findCi_zu(benchmark::State& state, const KeySet* keySet) {
  const KeySet& set = *keySet;
  ZuDictionary dict;
  fill(dict, set, true);
  for (auto _ : state) {
    // The probes are the upper-case forms of keys stored in their original case, so they hit only
    // through case-insensitive matching.
    for (ZuSubString* v : set.upperViews) benchmark::DoNotOptimize(dict.getPtrForKey(*v));
  }
}
void findCi_peer(benchmark::State& state, const KeySet* keySet) {
  const KeySet& set = *keySet;
  std::unordered_map<std::string, const void*, CiHash, CiEqual> map;
  for (const std::string& n : set.names) map[n] = &n;
  for (auto _ : state) {
    for (const std::string& p : set.upper) benchmark::DoNotOptimize(map.find(p));
  }
}

void concat_zu(benchmark::State& state) {
  const KeySet& set = keys(VARIED, 1000);
  for (auto _ : state) {
    ZuString s;
    s.initialize("");
    // 1000 names are appended to one string that starts empty, so the time includes however the
    // string grows.
    for (const std::string& n : set.names) s.concat(reinterpret_cast<const unsigned char*>(n.data()), static_cast<uint32_t>(n.size()));
    benchmark::DoNotOptimize(s.length);
  }
}
void concat_peer(benchmark::State& state) {
  const KeySet& set = keys(VARIED, 1000);
  for (auto _ : state) {
    std::string s;
    for (const std::string& n : set.names) s.append(n);
    benchmark::DoNotOptimize(s.size());
  }
}

void template_zu(benchmark::State& state) {
  for (auto _ : state) {
    ZuParamString p;
    p.initialize("Column %s1 of table %s2 has %d3 rows");
    p << "name" << "customers" << 1234u;
    benchmark::DoNotOptimize(p.length);
  }
}
void template_peer(benchmark::State& state) {
  char out[128];
  for (auto _ : state) {
    // The peer writes the same sentence into a stack buffer and hands its return value, the length
    // of the output, to DoNotOptimize.
    int n = std::snprintf(out, sizeof out, "Column %s of table %s has %u rows", "name", "customers", 1234u);
    benchmark::DoNotOptimize(n);
  }
}

}  // namespace

// Pairs over each key set: "<operation>_<keys>_<count>/zu" and "/peer".
void registerDictionaryPairs() {
  using Run = void (*)(benchmark::State&, const KeySet*);
  // Four operations, two key kinds and two sizes give 16 pairs, e.g.
  // "dictionary_find_hit_varied_40/zu" beside ".../peer", which the ratio reporter pairs by the
  // shared base name.
  struct Op { const char* name; Run zu; Run peer; } ops[] = {
      {"dictionary_insert", insert_zu, insert_peer},
      {"dictionary_find_hit", find_zu<true>, find_peer<true>},
      {"dictionary_find_miss", find_zu<false>, find_peer<false>},
      {"dictionary_find_case_insensitive", findCi_zu, findCi_peer}};
  struct Keys { const char* name; KeyKind kind; } sets[] = {{"varied", VARIED}, {"shared_prefix", SHARED_PREFIX}};
  for (const Op& op : ops) {
    for (const Keys& k : sets) {
      for (int count : {40, 1000}) {
        std::string base = std::string(op.name) + "_" + k.name + "_" + std::to_string(count);
        const KeySet* set = &keys(k.kind, count);
        benchmark::RegisterBenchmark((base + "/zu").c_str(), op.zu, set);
        benchmark::RegisterBenchmark((base + "/peer").c_str(), op.peer, set);
      }
    }
  }
}
// Evaluating the comma expression runs the registration during static initialisation, before main
// passes control to the benchmark library.
const bool registered = (registerDictionaryPairs(), true);

// Named /zu and /peer so the reporter prints the ratio for "string_concat_1000".
BENCHMARK(concat_zu)->Name("string_concat_1000/zu");
BENCHMARK(concat_peer)->Name("string_concat_1000/peer");
BENCHMARK(template_zu)->Name("template_fill_3_values/zu");
BENCHMARK(template_peer)->Name("template_fill_3_values/peer");

int main(int argc, char** argv) {
  // Fixes the C locale, so toupper and strcasecmp fold only ASCII letters while the cases run.
  setlocale(LC_ALL, "C");
  return runBenchmarksWithRatios(argc, argv);
}
