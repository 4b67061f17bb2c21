// A source that hands a value out in chosen pieces at odd addresses, a sink
// that lends spaces of chosen sizes (or takes writeData), and ICU's own
// one-call conversions as the reference for the stream converters.
#ifndef ZU_TESTS_STREAM_CONVERTER_TEST_HELPERS_H
#define ZU_TESTS_STREAM_CONVERTER_TEST_HELPERS_H

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "conv/conv_internal.h"
#include "conv/conv_test_support.h"
#include "zu/conv/code_pages.h"
#include "zu/stream/data_sink.h"
#include "zu/stream/data_source.h"

namespace zutest {

using SizeOf = std::function<uint32_t(size_t index)>;

// Each piece is copied to an odd address of its own, so a reader that
// assumes alignment or reads past a piece is caught (by the sanitizers, or
// by the wrong bytes that follow it).
class PieceSource : public ZuDataSource {
 public:
  PieceSource(std::string bytes, SizeOf pieceSize) : bytes_(std::move(bytes)), size_(std::move(pieceSize)) {}

  void freeMemory() override {}
  int init() override { return reset(); }
  int reset() override {
    position_ = 0;
    count_ = 0;
    return 0;
  }
  int getData(const void** data, uint32_t* length, int* more) override {
    if (position_ >= bytes_.size()) {
      *data = nullptr;
      *length = 0;
      *more = 0;
      return 0;
    }
    size_t n = std::min<size_t>(std::max<uint32_t>(size_(count_++), 1), bytes_.size() - position_);
    piece_.assign(n + 2, '\x5A');
    memcpy(piece_.data() + 1, bytes_.data() + position_, n);
    position_ += n;
    *data = piece_.data() + 1;
    *length = static_cast<uint32_t>(n);
    *more = position_ < bytes_.size() ? 1 : 0;
    return 0;
  }
  int getData(void* buffer, uint32_t capacity, uint32_t* got, int* more) override {
    size_t n = std::min<size_t>(capacity, bytes_.size() - position_);
    memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    *got = static_cast<uint32_t>(n);
    *more = position_ < bytes_.size() ? 1 : 0;
    return 0;
  }

 private:
  std::string bytes_;
  SizeOf size_;
  size_t position_ = 0;
  size_t count_ = 0;
  std::vector<char> piece_;
};

// Lends spaces of the sizes asked for, always offering more, and keeps
// what was written; or, when lend is false, takes writeData.
class SpaceSink : public ZuDataSink {
 public:
  SpaceSink(bool lend, SizeOf spaceSize) : ZuDataSink(lend ? 1 : 0, 0), size_(std::move(spaceSize)) {}

  void freeMemory() override {}
  int init() override { return reset(); }
  int reset() override {
    bytes.clear();
    mores.clear();
    return 0;
  }
  int writeData(const void* data, uint32_t length, int more) override {
    bytes.append(static_cast<const char*>(data), length);
    mores.push_back(more);
    return 0;
  }
  int getData(void** space, uint32_t* room, int* more) override {
    uint32_t size = size_(spaces_++);
    space_.assign(size + 1, '\x77');  // a guard byte after the room
    *space = space_.data();
    *room = size;
    *more = 1;
    return 0;
  }
  int dataWritten(uint32_t length, int more) override {
    overran = overran || length > space_.size() - 1 || space_.back() != '\x77';
    bytes.append(space_.data(), length);
    mores.push_back(more);
    return 0;
  }

  std::string bytes;
  std::vector<int> mores;  // one per hand-over
  bool overran = false;

 private:
  SizeOf size_;
  size_t spaces_ = 0;
  std::vector<char> space_;
};

// The name of the converter zu opens for the set (the table's, or the one
// ICU resolves when this ICU lacks it).
inline const char* icuName(int32_t set) {
  static std::map<int32_t, std::string> names;
  auto found = names.find(set);
  if (found != names.end()) return found->second.c_str();
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = zuOpenConverterForSet(set, &status);
  std::string name = converter != nullptr ? ucnv_getName(converter, &status) : "";
  if (converter != nullptr) ucnv_close(converter);
  return names.emplace(set, name).first->second.c_str();
}

// The text in a set, and ICU's one-call conversion between two sets.
inline std::string encodeIn(int32_t set, const std::u16string& text) {
  return convtest::encode(icuName(set), text);
}
inline std::string icuConvert(int32_t to, int32_t from, const std::string& bytes) {
  return convtest::convertBytes(icuName(to), icuName(from), bytes);
}

// Where characters of the text end once it is in the set: each code point
// converted on its own (the sets checked have no shift states).
inline std::vector<size_t> characterEnds(int32_t set, const std::u16string& text) {
  std::vector<size_t> ends{0};
  size_t total = 0;
  for (size_t i = 0; i < text.size();) {
    size_t units = (i + 1 < text.size() && (text[i] & 0xFC00) == 0xD800) ? 2 : 1;
    total += encodeIn(set, text.substr(i, units)).size();
    ends.push_back(total);
    i += units;
  }
  return ends;
}

}  // namespace zutest

#endif
