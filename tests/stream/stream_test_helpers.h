// Byte patterns and read-back loops shared by the source and sink tests.
#ifndef ZU_TESTS_STREAM_STREAM_TEST_HELPERS_H
#define ZU_TESTS_STREAM_STREAM_TEST_HELPERS_H

#include <string>
#include <vector>

#include "zu/stream/data_source.h"

namespace zutest {

// Bytes that differ from their neighbours and repeat only every 251, so a
// block copied to the wrong place shows.
inline std::string pattern(size_t length, unsigned seed = 0) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + seed) % 251);
  return bytes;
}

struct Stretch {
  uint32_t length;
  int more;
};

// Drains the pointer form; stops at the end marker or after a failure.
inline std::string drainPointers(ZuDataSource* source, std::vector<Stretch>* stretches,
                                 int* failed = nullptr) {
  std::string all;
  for (int guard = 0; guard < 10000; ++guard) {
    const void* data = nullptr;
    uint32_t length = 0;
    int more = 0;
    int result = source->getData(&data, &length, &more);
    if (failed != nullptr) *failed = result;
    if (result != 0 || data == nullptr) break;
    stretches->push_back({length, more});
    all.append(static_cast<const char*>(data), length);
  }
  return all;
}

// Drains the copy form in pieces of capacity bytes.
inline std::string drainCopies(ZuDataSource* source, uint32_t capacity, std::vector<Stretch>* pieces,
                               int* failed = nullptr) {
  std::string all;
  std::vector<char> buffer(capacity + 1);
  for (int guard = 0; guard < 10000; ++guard) {
    uint32_t got = 0;
    int more = 0;
    int result = source->getData(buffer.data(), capacity, &got, &more);
    if (failed != nullptr) *failed = result;
    if (result != 0) break;
    if (pieces != nullptr) pieces->push_back({got, more});
    all.append(buffer.data(), got);
    if (more == 0) break;
  }
  return all;
}

}  // namespace zutest

#endif
