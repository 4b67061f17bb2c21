// Built against the installed tree: uses the umbrella header and a few
// library calls, and prints what it found. With the installation prefix as
// its argument it also reads the library's English texts from the installed
// message catalog, as a driver does.
#include <zu/zu.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int check(bool ok, const char* what) {
  if (!ok) printf("FAILED: %s\n", what);
  return ok ? 0 : 1;
}

std::string narrow(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
  return out;
}

int catalogTexts(const char* prefix) {
  int failures = 0;
  failures += check(bosSetInstallDir(prefix) == 0, "bosSetInstallDir");
  int uses = 0;
  failures += check(bosLoadResourceDLL("vqutl27", 0, nullptr, &uses) == 0 && uses == 1, "bosLoadResourceDLL");

  auto* errors = new ZuErrorList(nullptr, 1);
  ZuErrorKeeper::setErrorList(errors);
  addError(ZU_ERR_FILE_NOT_FOUND) << "x.ini";
  std::string text = narrow(ZuErrorKeeper::getLastError()->getErrorTextW());
  printf("1509: %s\n", text.c_str());
  failures += check(text == "File not found: x.ini", "English text of 1509");
  char format[64];
  LoadString("vqutl27", ZU_MSG_SYSTEM_ERROR_FORMAT, format, sizeof format);
  failures += check(strcmp(format, "%s: %s") == 0, "English format 30050");
  delete ZuErrorKeeper::giveUpErrorList();

  bosFreeResourceDLL(nullptr, &uses);
  char after[16];
  LoadString("vqutl27", ZU_ERR_FILE_NOT_FOUND, after, sizeof after);
  failures += check(strcmp(after, "1509") == 0, "closed after the last use");
  return failures;
}

// Every integer type a driver holds is a number with its full value, and
// char is a character.
int numbers() {
  char text[ZU_NUMBER_TEXT_SIZE];
  convert(-9223372036854775807LL - 1, text);
  int failures = check(strcmp(text, "-9223372036854775808") == 0, "long long to text");
  unsigned long long parsed = 0;
  failures += check(convert("18446744073709551615", &parsed) == 0 && parsed == ~0ULL, "text to unsigned long long");
  ZuParamString message;
  message.initialize("%d1 %s2 %d3");
  message << static_cast<short>(-7) << 'c' << ~0UL;
  failures += check(strcmp(reinterpret_cast<const char*>(message.data), "-7 c 18446744073709551615") == 0,
                    "template string");
  return failures;
}

// A driver binds the system's libcrypto through the installed library,
// which itself links none of OpenSSL.
int boundDigest() {
  ZuCipherCallMapper cipher;
  if (check(cipher.load(nullptr) == 0, "binding libcrypto") != 0) return 1;
  unsigned char md[16];
  const unsigned char abc[] = {'a', 'b', 'c'};
  cipher.md5(abc, sizeof abc, md);
  static const unsigned char expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                             0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  return check(memcmp(md, expected, sizeof md) == 0, "MD5 through the binding");
}

// Day numbers and a timestamp that parses back.
int dates() {
  int16_t year = 0;
  uint16_t month = 0;
  uint16_t day = 0;
  BaseJulianToDate(BaseDateToJulian(2000, 3, 1), &year, &month, &day);
  int failures = check(BaseDateToJulian(2000, 1, 1) == 2451545 && year == 2000 && month == 3 && day == 1,
                       "day numbers");
  ZuTime now;
  char stamp[ZU_DAY_TIME_STAMP_SIZE];
  ZuTime parsed;
  failures += check(now.getCurrentDayTimeStamp(stamp, sizeof stamp) == 22 && parsed.initialize(stamp) == 0,
                    "day timestamp");
  return failures;
}

// Data the library exports is one object whichever side names it: the
// program may hold its own copy (a copy relocation), which the library must
// then write as well.
int sharedData() {
  int failures = check(bosSetInstallDir("/zu/shared-data") == 0, "bosSetInstallDir");
  CritOpen.enter();
  bool same = strcmp(InstallDirLocation, "/zu/shared-data") == 0;
  CritOpen.leave();
  return failures + check(same, "the program sees the installation directory the library set");
}

}  // namespace

int main(int argc, char** argv) {
  char copy[8];
  uint32_t n = zustrlcpy(copy, "installed", sizeof copy);
  char dll[16] = "libdrv";
  bosdllname(dll);
  printf("zustrlcpy=%u:%s dll=%s\n", n, copy, dll);
  int failures = check(n == 7 && strcmp(copy, "install") == 0 && strcmp(dll, "libdrv27") == 0,
                       "string helpers");
  failures += numbers();
  failures += boundDigest();
  failures += dates();
  failures += sharedData();
  if (argc > 1) failures += catalogTexts(argv[1]);
  return failures == 0 ? 0 : 1;
}
