// Trace masking and the error-list mark of the INI cache.
#include "config/ini_support.h"

#include <cctype>
#include <cstring>

#include "core/error.h"

namespace {

bool containsNoCase(const char* text, const char* word) {
  size_t wordLength = std::strlen(word);
  for (const char* p = text; *p != '\0'; ++p) {
    size_t i = 0;
    while (i < wordLength && p[i] != '\0' &&
           std::toupper(static_cast<unsigned char>(p[i])) == static_cast<unsigned char>(word[i])) {
      ++i;
    }
    if (i == wordLength) return true;
  }
  return false;
}

}  // namespace

bool zuIniIsSecretKey(const char* key) {
  if (key == nullptr) return false;
  return containsNoCase(key, "PWD") || containsNoCase(key, "PASSWORD");
}

const char* zuIniShown(const char* key, const char* text) {
  return zuIniIsSecretKey(key) ? "****" : text;
}

ZuErrorMark::ZuErrorMark()
    : list_(ZuErrorKeeper::getErrorList()),
      last_(list_ != nullptr ? list_->getLastError() : nullptr),
      count_(list_ != nullptr ? list_->getCount() : 0) {}

bool ZuErrorMark::addedSince() const {
  if (list_ == nullptr) return false;
  uint32_t count = list_->getCount();
  // Same count with a different last error: ours replaced one that went.
  return count > count_ || (count == count_ && list_->getLastError() != last_);
}

void ZuErrorMark::clearAdded() const {
  if (addedSince()) list_->clearLastError();
}
