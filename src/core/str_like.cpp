// LIKE matching, written once over the unit type.
#include "zu/core/str_like.h"

#include "zu/core/str_trim.h"
#include "core/text_units.h"

namespace {

// Holds the pattern's wildcard units and the case rule that is handed to Steps::equal.
template <class Unit>
struct LikeSyntax {
  Unit multi;
  Unit single;
  Unit escape;  // 0: none
  bool exact;
};

// One text and one pattern cursor; a single resume point remembers where
// the last run of multi-character wildcards was tried, so a mismatch
// retries it one text character further on.
template <class Steps>
int likeMatch(const typename Steps::Unit* text, uint32_t length, const typename Steps::Unit* pattern,
              uint32_t patternLength, const LikeSyntax<typename Steps::Unit>& syntax, Steps steps) {
  uint32_t t = 0;
  uint32_t p = 0;
  bool resumable = false;
  uint32_t resumeText = 0;
  uint32_t resumePattern = 0;
  // Steps give the unit count of the character at a position, given how many units remain, so a
  // multi-unit character is taken or skipped whole.
  auto textStep = [&](uint32_t at) { return steps.size(text + at, length - at); };
  auto patternStep = [&](uint32_t at) { return steps.size(pattern + at, patternLength - at); };

  while (t < length) {
    bool matched = false;
    if (p < patternLength) {
      auto c = pattern[p];
      if (c == syntax.multi) {
        // A run of wildcards, with each single wildcard in it taking one
        // text character while any is left.
        while (p < patternLength && (pattern[p] == syntax.multi || (pattern[p] == syntax.single && t < length))) {
          if (pattern[p] == syntax.single) t += textStep(t);
          ++p;
        }
        // A pattern that ends in this run matches whatever text is left.
        if (p == patternLength) return 1;
        // Tracing abc against %c: the run sets resumeText 0, a and b each mismatch and move it on
        // by one, and at 2 c matches; the text ends with the pattern used up, giving 1.
        resumable = true;
        resumePattern = p;
        resumeText = t;
        continue;
      }
      if (c == syntax.single) {
        t += textStep(t);
        p += patternStep(p);
        continue;
      }
      // The escape unit is skipped so the unit after it is compared literally, even a wildcard; an
      // escape as the pattern's last unit leaves nothing to compare and counts as a mismatch.
      if (c == syntax.escape && syntax.escape != 0) ++p;
      if (p < patternLength) {
        uint32_t textSize = textStep(t);
        uint32_t patternSize = patternStep(p);
        matched = steps.equal(text + t, textSize, pattern + p, patternSize, syntax.exact);
        if (matched) {
          t += textSize;
          p += patternSize;
          continue;
        }
      }
    }
    // Mismatch (or the pattern ran out before the text).
    if (!resumable) return 0;
    resumeText += textStep(resumeText);
    t = resumeText;
    p = resumePattern;
  }
  while (p < patternLength && pattern[p] == syntax.multi) ++p;
  return p == patternLength ? 1 : 0;
}

}  // namespace

int strLike(const unsigned char* text, uint32_t length, const unsigned char* pattern, uint32_t patternLength,
            unsigned char multi, unsigned char single, unsigned char escape, int exact, int padded, zuCPType cp) {
  if (text == nullptr || pattern == nullptr) return 0;
  // Unless padded, both sides are cut to the length strRightTrim leaves for the code page, so
  // whatever it trims at the right end takes no part in the match.
  if (!padded) {
    length = strRightTrim(text, length, cp);
    patternLength = strRightTrim(pattern, patternLength, cp);
  }
  LikeSyntax<unsigned char> syntax{multi, single, escape, exact != 0};
  return likeMatch(text, length, pattern, patternLength, syntax, zutext::ByteSteps{cp});
}

int strLike(const unsigned char* text, const unsigned char* pattern, unsigned char multi, unsigned char single,
            unsigned char escape, int exact, int padded, zuCPType cp) {
  if (text == nullptr || pattern == nullptr) return 0;
  // Nulls are checked before unitLength reads them; the measured call then gets the same trimming
  // and matching.
  return strLike(text, zutext::unitLength(text), pattern, zutext::unitLength(pattern), multi, single, escape,
                 exact, padded, cp);
}

int strLike(const char16_t* text, uint32_t count, const char16_t* pattern, uint32_t patternCount, char16_t multi,
            char16_t single, char16_t escape, int exact, int padded) {
  if (text == nullptr || pattern == nullptr) return 0;
  if (!padded) {
    count = strRightTrim(text, count);
    patternCount = strRightTrim(pattern, patternCount);
  }
  LikeSyntax<char16_t> syntax{multi, single, escape, exact != 0};
  // WideSteps takes no code page, unlike ByteSteps.
  return likeMatch(text, count, pattern, patternCount, syntax, zutext::WideSteps{});
}
