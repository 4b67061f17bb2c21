// ZuScanner beside a flex scanner on the same statement text: words,
// numbers, quoted literals, operators and punctuation, about 8 KB of it,
// counted token by token. flex compiles its rules into a table-driven
// automaton; ZuScanner classifies by code page and locale as it goes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_ratio.h"
#include "sql_tokens.h"
#include "zu/core/str_routines.h"
#include "zu/parse/scanner.h"

namespace {

const std::string& statementText() {
  static const std::string text = [] {
    std::string t;
    for (int i = 0; t.size() < 8192; ++i) {
      t += "SELECT c" + std::to_string(i) + ", name, 'it''s here' FROM orders_" + std::to_string(i % 7) +
           " WHERE qty >= " + std::to_string(i * 13) + " AND status <> \"closed\" OR (x||y) != 0;\n";
    }
    return t;
  }();
  return text;
}

int countZu(const std::string& text) {
  ZuScanner scanner(zuU(text.data()), static_cast<uint32_t>(text.size()), ZU_CP_ANSI);
  ZuToken token;
  int count = 0;
  while (scanner.getToken(token) != ZU_TT_END) ++count;
  return count;
}

void scan_zu(benchmark::State& state) {
  const std::string& text = statementText();
  for (auto _ : state) benchmark::DoNotOptimize(countZu(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void scan_peer(benchmark::State& state) {
  const std::string& text = statementText();
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  buffer.push_back('\0');
  for (auto _ : state) benchmark::DoNotOptimize(sqlBenchCount(buffer.data(), text.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

}  // namespace

BENCHMARK(scan_zu)->Name("scan_statements_8k/zu");
BENCHMARK(scan_peer)->Name("scan_statements_8k/peer");

int main(int argc, char** argv) {
  // Both must see the same tokens for the ratio to mean anything.
  std::string text = statementText();
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  buffer.push_back('\0');
  int zu = countZu(text);
  int peer = sqlBenchCount(buffer.data(), text.size());
  if (zu != peer) {
    fprintf(stderr, "token counts differ: zu %d, flex %d\n", zu, peer);
    return 1;
  }
  return runBenchmarksWithRatios(argc, argv);
}
