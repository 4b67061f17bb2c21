// Path building and name parsing over arbitrary directory, name and
// extension texts (the input split at NULs), in bytes and in UTF-16: the
// results must stay inside their fixed areas and end in a NUL.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zu/bos/bos.h"
#include "fuzz_support.h"

namespace {

std::vector<std::string> parts(const uint8_t* input, size_t size) {
  std::vector<std::string> out(3);
  size_t part = 0;
  for (size_t i = 0; i < size; ++i) {
    if (input[i] == 0) {
      if (++part == out.size()) break;
      continue;
    }
    out[part] += static_cast<char>(input[i]);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > 4096) return 0;
  std::vector<std::string> p = parts(input, size);

  char result[1024 + 1];
  result[1024] = 'x';  // a sentinel past the 1,024-byte area
  bospath(result, p[0].c_str(), p[1].c_str(), p[2].c_str());
  zufuzz::check(result[1024] == 'x' && std::memchr(result, 0, 1024) != nullptr);

  char path[1024] = {};
  std::strncpy(path, p[0].c_str(), sizeof path - 1);
  char name[129 + 1];
  char ext[4 + 1];
  name[129] = 'x';
  ext[4] = 'x';
  bosParseName(path, name, ext, 0);
  zufuzz::check(name[129] == 'x' && ext[4] == 'x');

  std::u16string wide[3];
  for (int i = 0; i < 3; ++i) wide[i].assign(p[i].begin(), p[i].end());
  char16_t wideResult[1024 + 1];
  wideResult[1024] = u'x';
  bospath(wideResult, wide[0].c_str(), wide[1].c_str(), wide[2].c_str());
  zufuzz::check(wideResult[1024] == u'x');

  char16_t widePath[1024] = {};
  for (size_t i = 0; i < wide[0].size() && i < 1023; ++i) widePath[i] = wide[0][i];
  char16_t wideName[129 + 1];
  char16_t wideExt[4 + 1];
  wideName[129] = u'x';
  wideExt[4] = u'x';
  bosParseName(widePath, wideName, wideExt, 0);
  zufuzz::check(wideName[129] == u'x' && wideExt[4] == u'x');
  return 0;
}
