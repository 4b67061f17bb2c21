// Collections and strings beside the standard library on a fixed key set:
// the hashed dictionary against std::unordered_map (insert, find hit, find
// miss, case-insensitive keys), string appends against std::string, and
// template filling against snprintf.
#include <benchmark/benchmark.h>

#include <locale.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_ratio.h"
#include "core/dictionary.h"
#include "core/param_string.h"
#include "core/sub_string.h"
#include "core/zu_string.h"

namespace {

constexpr int kKeys = 1000;

struct KeySet {
  std::vector<std::string> names, upper, absent;
  std::vector<ZuSubString*> views, upperViews, absentViews;
  KeySet() {
    for (int i = 0; i < kKeys; ++i) {
      names.push_back("Attribute" + std::to_string(i * 7919 % 100000));
      absent.push_back("Missing" + std::to_string(i));
      std::string u = names.back();
      for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      upper.push_back(u);
    }
    for (int i = 0; i < kKeys; ++i) {
      views.push_back(new ZuSubString(names[i].c_str()));
      upperViews.push_back(new ZuSubString(upper[i].c_str()));
      absentViews.push_back(new ZuSubString(absent[i].c_str()));
    }
  }
};

const KeySet& keys() {
  static const KeySet set;
  return set;
}

struct CiHash {
  size_t operator()(const std::string& s) const {
    size_t h = 0;
    for (char c : s) h = h * 31 + static_cast<size_t>(std::toupper(static_cast<unsigned char>(c)));
    return h;
  }
};
struct CiEqual {
  bool operator()(const std::string& a, const std::string& b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
  }
};

void fill(ZuDictionary& dict, bool ci) {
  dict.setCaseInsensitive(ci);
  dict.initialize(16);
  for (ZuSubString* v : keys().views) dict.addAssoc(v, v);
}

void insert_zu(benchmark::State& state) {
  for (auto _ : state) {
    ZuDictionary dict;
    fill(dict, false);
    benchmark::DoNotOptimize(dict.getCount());
  }
}
void insert_peer(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<std::string, const void*> map;
    for (const std::string& n : keys().names) map[n] = &n;
    benchmark::DoNotOptimize(map.size());
  }
}

template <bool kHit>
void find_zu(benchmark::State& state) {
  ZuDictionary dict;
  fill(dict, false);
  const auto& probes = kHit ? keys().views : keys().absentViews;
  for (auto _ : state) {
    for (ZuSubString* v : probes) benchmark::DoNotOptimize(dict.getPtrForKey(*v));
  }
}
template <bool kHit>
void find_peer(benchmark::State& state) {
  std::unordered_map<std::string, const void*> map;
  for (const std::string& n : keys().names) map[n] = &n;
  const auto& probes = kHit ? keys().names : keys().absent;
  for (auto _ : state) {
    // The peer gets std::string keys ready made, as a caller of it would.
    for (const std::string& p : probes) benchmark::DoNotOptimize(map.find(p));
  }
}

void findCi_zu(benchmark::State& state) {
  ZuDictionary dict;
  fill(dict, true);
  for (auto _ : state) {
    for (ZuSubString* v : keys().upperViews) benchmark::DoNotOptimize(dict.getPtrForKey(*v));
  }
}
void findCi_peer(benchmark::State& state) {
  std::unordered_map<std::string, const void*, CiHash, CiEqual> map;
  for (const std::string& n : keys().names) map[n] = &n;
  for (auto _ : state) {
    for (const std::string& p : keys().upper) benchmark::DoNotOptimize(map.find(p));
  }
}

void concat_zu(benchmark::State& state) {
  for (auto _ : state) {
    ZuString s;
    s.initialize("");
    for (const std::string& n : keys().names) s.concat(reinterpret_cast<const unsigned char*>(n.data()), static_cast<uint32_t>(n.size()));
    benchmark::DoNotOptimize(s.length);
  }
}
void concat_peer(benchmark::State& state) {
  for (auto _ : state) {
    std::string s;
    for (const std::string& n : keys().names) s.append(n);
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
    int n = std::snprintf(out, sizeof out, "Column %s of table %s has %u rows", "name", "customers", 1234u);
    benchmark::DoNotOptimize(n);
  }
}

}  // namespace

BENCHMARK(insert_zu)->Name("dictionary_insert_1000/zu");
BENCHMARK(insert_peer)->Name("dictionary_insert_1000/peer");
BENCHMARK(find_zu<true>)->Name("dictionary_find_hit_1000/zu");
BENCHMARK(find_peer<true>)->Name("dictionary_find_hit_1000/peer");
BENCHMARK(find_zu<false>)->Name("dictionary_find_miss_1000/zu");
BENCHMARK(find_peer<false>)->Name("dictionary_find_miss_1000/peer");
BENCHMARK(findCi_zu)->Name("dictionary_find_case_insensitive_1000/zu");
BENCHMARK(findCi_peer)->Name("dictionary_find_case_insensitive_1000/peer");
BENCHMARK(concat_zu)->Name("string_concat_1000/zu");
BENCHMARK(concat_peer)->Name("string_concat_1000/peer");
BENCHMARK(template_zu)->Name("template_fill_3_values/zu");
BENCHMARK(template_peer)->Name("template_fill_3_values/peer");

int main(int argc, char** argv) {
  setlocale(LC_ALL, "C");
  return runBenchmarksWithRatios(argc, argv);
}
