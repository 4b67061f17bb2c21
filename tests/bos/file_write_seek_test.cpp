/*
 * Tests the write, seek, truncate and size calls: writes at an offset or at the current position,
 * the UTF-16 text conversion on write, the error numbers for a short write, a full device and a
 * bad descriptor, the three seek origins, truncation through a descriptor, a byte name or a UTF-16
 * name, and size changes that record no error. TemplateErrors is built with a template text, and
 * its number(), text() and count() report the recorded errors, so the template's placeholders show
 * which parameters the mapping filled in.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "zu/bos/bos.h"
#include "bos/bos_test_helpers.h"
#include "support/test_support.h"

namespace {

using bostest::TemplateErrors;

// Creates the file with mode 0644 if it is missing, and opens it read-write; the result is the
// descriptor or -1, which the tests reject with fd > 0.
int openRw(const std::string& path) { return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644); }

TEST(BosFileWrite, WritesAtOffsetOrCurrentPosition) {
  zutest::ScratchDir dir;
  std::string path = dir.write("f", "0123456789");
  int fd = openRw(path);
  ASSERT_GT(fd, 0);
  // Offset 2 overwrites "23" with "ab", and offset -1 then continues at position 4, giving
  // "01abcd6789".
  EXPECT_EQ(0, bosFileWrite(fd, 2, "ab", 2));
  EXPECT_EQ(0, bosFileWrite(fd, -1, "cd", 2));  // continues after "ab"
  // A write of zero bytes counts as success.
  EXPECT_EQ(0, bosFileWrite(fd, 0, "", 0));
  close(fd);
  EXPECT_EQ("01abcd6789", zutest::readFile(path));
}

TEST(BosFileWrite, Utf16TextAsUtf8OrRawUnits) {
  zutest::ScratchDir dir;
  std::string path = dir.file("f");
  int fd = openRw(path);
  ASSERT_GT(fd, 0);
  // With the last argument 1 the count is in UTF-16 units and the text goes out as UTF-8: 3 units
  // turn into 6 bytes, h, C3 A9 and E2 82 AC.
  EXPECT_EQ(0, bosFileWrite(fd, 0, u"h\u00e9\u20ac", 3, 1));
  close(fd);
  EXPECT_EQ("h\xc3\xa9\xe2\x82\xac", zutest::readFile(path));

  fd = openRw(path);
  // With 0 the 4 bytes of units are written raw, here low byte first, and they overwrite only the
  // first 4 of the 6 bytes, so "\x82\xac" stays.
  EXPECT_EQ(0, bosFileWrite(fd, 0, u"AB", 4, 0));  // count in bytes, unchanged
  close(fd);
  EXPECT_EQ(std::string("A\0B\0\x82\xac", 6), zutest::readFile(path));

  fd = openRw(path);
  EXPECT_EQ(1, bosFileWrite(fd, 0, u"", 1, 1));  // the conversion yields nothing
  close(fd);
}

TEST(BosFileWrite, ShortWriteAndFullDeviceAreErrors) {
  int status = zutest::inChild([] {
    zutest::ScratchDir dir;
    // A file size limit cuts a write short; the signal is not wanted.
    signal(SIGXFSZ, SIG_IGN);
    // A 100-byte size limit lets only 20 of the 50 bytes written at offset 80 through, so the
    // write comes up short.
    struct rlimit limit = {100, 100};
    CHILD_CHECK(setrlimit(RLIMIT_FSIZE, &limit) == 0);
    int fd = openRw(dir.file("f"));
    CHILD_CHECK(fd > 0);
    TemplateErrors errors(u"[%d1]");
    char data[50] = {};
    // A short write returns 1 and records 30041 with %d1 filled as the template text shows.
    CHILD_CHECK(bosFileWrite(fd, 80, data, sizeof data) == 1);
    CHILD_CHECK(errors.number() == 30041);
    CHILD_CHECK(errors.text() == u"[616]");
    close(fd);

    int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    // Where /dev/full does not exist, that part is passed over and the child returns success.
    if (full < 0) return 0;
    CHILD_CHECK(bosFileWrite(full, -1, data, 10) == 1);
    // A write to /dev/full fails with ENOSPC, which maps to 1506.
    CHILD_CHECK(errors.number() == 1506);
    close(full);
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(BosFileWrite, BadDescriptorMapsTheSystemError) {
  TemplateErrors errors(u"x");
  // Descriptor -1 fails with EBADF, which maps to 1507.
  EXPECT_EQ(1, bosFileWrite(-1, -1, "x", 1));
  EXPECT_EQ(1507, errors.number());
}

TEST(BosFileSeek, EachOriginAndRefusals) {
  zutest::ScratchDir dir;
  int fd = openRw(dir.write("f", "0123456789"));
  ASSERT_GT(fd, 0);
  // The result is the new position: origin 0 is the start, 1 adds to the current position (4 + 2 =
  // 6) and 2 counts from the end (10 - 3 = 7).
  EXPECT_EQ(4, bosFileSeek(fd, 4, 0));
  EXPECT_EQ(6, bosFileSeek(fd, 2, 1));
  EXPECT_EQ(7, bosFileSeek(fd, -3, 2));
  EXPECT_EQ(int64_t{5} << 32, bosFileSeek(fd, int64_t{5} << 32, 0));  // 64-bit offsets
  // A position before the start, origin 3 and a bad descriptor all give -1.
  EXPECT_EQ(-1, bosFileSeek(fd, -1, 0));
  EXPECT_EQ(-1, bosFileSeek(fd, 0, 3));
  EXPECT_EQ(-1, bosFileSeek(-1, 0, 0));
  close(fd);
}

TEST(BosFileTruncate, ByDescriptorAndName) {
  zutest::ScratchDir dir;
  std::string path = dir.write("f", "0123456789");
  int fd = openRw(path);
  ASSERT_GT(fd, 0);
  // The same cut works through a descriptor, a byte name and a UTF-16 name; each later call
  // shortens the file further.
  EXPECT_EQ(0, bosFileTruncate(fd, 4));
  EXPECT_EQ("0123", zutest::readFile(path));
  close(fd);
  EXPECT_EQ(0, bosFileTruncate(path.c_str(), 2));
  EXPECT_EQ("01", zutest::readFile(path));
  // Each byte is widened to one unit, which is right only for an ASCII path.
  std::u16string wide(path.begin(), path.end());
  EXPECT_EQ(0, bosFileTruncate(wide.c_str(), 1));
  EXPECT_EQ("0", zutest::readFile(path));

  TemplateErrors errors(u"[%s1]");
  EXPECT_EQ(1, bosFileTruncate(dir.file("missing").c_str(), 0));
  EXPECT_EQ(1509, errors.number());
  EXPECT_EQ(u"[]", errors.text());  // mapped without the name
  // A bad descriptor is mapped like the missing name, here to 1507.
  EXPECT_EQ(1, bosFileTruncate(-1, 0));
  EXPECT_EQ(1507, errors.number());
}

TEST(BosFileSize, SetsAndReadsSizesWithoutRecording) {
  zutest::ScratchDir dir;
  std::string path = dir.write("f", "0123456789");
  int fd = openRw(path);
  ASSERT_GT(fd, 0);
  // A descriptor with an int64_t sets the size, and a UTF-16 name with a pointer reads it back.
  EXPECT_EQ(0, bosFileSize(fd, int64_t{3}));
  EXPECT_EQ(0, bosFileSize(fd, int64_t{5} << 32));  // extended past 32 bits, sparsely
  std::u16string wide(path.begin(), path.end());
  int64_t size = 0;
  EXPECT_EQ(0, bosFileSize(wide.c_str(), &size));
  EXPECT_EQ(int64_t{5} << 32, size);
  close(fd);

  TemplateErrors errors(u"x");
  EXPECT_EQ(1, bosFileSize(-1, int64_t{0}));
  std::string missing = dir.file("missing");
  std::u16string wideMissing(missing.begin(), missing.end());
  EXPECT_EQ(1, bosFileSize(wideMissing.c_str(), &size));
  // Both failures return 1, yet no error is recorded.
  EXPECT_EQ(0, errors.count());
}

}  // namespace
