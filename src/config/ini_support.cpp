// Trace masking and the error-list mark of the INI cache.
#include "config/ini_support.h"

#include <cctype>
#include <cstring>

#include "zu/core/error.h"

namespace {

// Upper-cases only the text, so word must be given in upper case; "db_pwd" matches "PWD" at offset
// 3.
bool containsNoCase(const char* text, size_t length, const char* word) {
  size_t wordLength = std::strlen(word);
  if (length < wordLength) return false;
  for (size_t at = 0; at + wordLength <= length; ++at) {
    size_t i = 0;
    while (i < wordLength &&
           std::toupper(static_cast<unsigned char>(text[at + i])) ==
               static_cast<unsigned char>(word[i])) {
      ++i;
    }
    if (i == wordLength) return true;
  }
  return false;
}

}  // namespace

bool zuIniIsSecretKey(const char* key) {
  if (key == nullptr) return false;
  // A null key is never secret; otherwise the key is measured up to its NUL.
  return zuIniIsSecretKey(key, std::strlen(key));
}

bool zuIniIsSecretKey(const char* key, size_t length) {
  // Matches anywhere in the key, so "pwdHash" and "UserPassword2" are both secret.
  return containsNoCase(key, length, "PWD") || containsNoCase(key, length, "PASSWORD");
}

const char* zuIniShown(const char* key, const char* text) {
  return zuIniIsSecretKey(key) ? "****" : text;
}

// The snapshot is taken here; with no list, addedSince stays false and clearAdded does nothing.
ZuErrorMark::ZuErrorMark()
    : list_(ZuErrorKeeper::getErrorList()),
      last_(list_ != nullptr ? list_->getLastError() : nullptr),
      count_(list_ != nullptr ? list_->getCount() : 0) {}

bool ZuErrorMark::addedSince() const {
  if (list_ == nullptr) return false;
  // A mark at count 3 with 4 now is true.
  uint32_t count = list_->getCount();
  // Same count with a different last error: ours replaced one that went.
  return count > count_ || (count == count_ && list_->getLastError() != last_);
}

void ZuErrorMark::clearAdded() const {
  // Removes one error, the last, even when several arrived since the mark.
  if (addedSince()) list_->clearLastError();
}
