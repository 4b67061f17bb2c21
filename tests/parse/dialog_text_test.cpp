/*
 * Tests the dialog-text helpers: isTrueStr, and the menu-accelerator routines whose markers come
 * from the loaded message catalog. Marker tests load either the built English catalog or a
 * generated one whose entry 21800 holds the marker characters. Each of those tests runs inside
 * zutest::inChild, so the environment changes and the loaded catalog stay in the child, and a
 * nonzero child status fails the test. Keys are tracked in a bit set, one bit per byte value.
 */
#include "zu/parse/dialog_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/catalog_fixture.h"
#include "support/test_support.h"
#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"

namespace {

// The shipped English catalog, as the build tree keeps it.
int useBuiltCatalog() {
  // LC_ALL and LC_MESSAGES take precedence over LANG, so both are cleared for en_US to decide the
  // catalog.
  setenv("LANG", "en_US", 1);
  unsetenv("LC_MESSAGES");
  unsetenv("LC_ALL");
  if (bosSetInstallDir(ZU_TEST_BINARY_DIR "/..") != 0) return 1;
  return bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr);
}

// Writes entry 21800 with the given markers into the tree's en_US catalog, then loads it in the
// same way useBuiltCatalog does.
int useMarkers(const zutest::CatalogTree& tree, const std::string& markers) {
  tree.add("en_US", "21800 " + markers + "\n");
  setenv("LANG", "en_US", 1);
  unsetenv("LC_MESSAGES");
  unsetenv("LC_ALL");
  if (bosSetInstallDir(tree.installDir().c_str()) != 0) return 1;
  return bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr);
}

// Bit c % 8 of byte c / 8; for 'b' (98) that is bit 2 of byte 12.
bool used(const unsigned char* keys, unsigned char c) { return (keys[c / 8] >> (c % 8)) & 1; }

TEST(DialogText, IsTrueStr) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"1", 1},   {"true", 1}, {"T", 1},   {"on", 1},  {"ON", 1}, {"oN", 1},
               {"off", 0}, {"yes", 0},  {"", 0},    {"0", 0},   {"o", 0},  {" 1", 0}};
  // Only exact words count: a leading space or a bare "o" is false, while case does not matter for
  // "on".
  for (const Case& c : cases) EXPECT_EQ(isTrueStr(c.text), c.expected) << c.text;
  EXPECT_EQ(isTrueStr(nullptr), 0);
}

TEST(DialogText, ShippedMarkerIsAmpersand) {
  int status = zutest::inChild([] {
    CHILD_CHECK(useBuiltCatalog() == 0);
    unsigned char out[8];
    CHILD_CHECK(getMenuAccelerator(out, sizeof out) == 1);
    CHILD_CHECK_STR("&", reinterpret_cast<char*>(out));
    const unsigned char text[] = "Save &As";
    // Points at the marker itself, offset 5, not at the letter after it.
    CHILD_CHECK(findMenuAccelerator(text) == text + 5);
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(DialogText, MarkersTriedOneAfterAnother) {
  zutest::CatalogTree tree;
  int status = zutest::inChild([&] {
    CHILD_CHECK(useMarkers(tree, "~&") == 0);
    const unsigned char both[] = "a&b~c";
    // Although "&" appears earlier in the text, "~" comes first in the catalog entry and wins.
    CHILD_CHECK(findMenuAccelerator(both) == both + 3);  // "~" is tried first
    const unsigned char amp[] = "a&b";
    CHILD_CHECK(findMenuAccelerator(amp) == amp + 1);
    const unsigned char none[] = "abc";
    CHILD_CHECK(findMenuAccelerator(none) == nullptr);
    unsigned char keys[ZU_ACCELERATOR_SET_SIZE] = {};
    setAcceleratorKey(keys, amp);
    CHILD_CHECK(used(keys, 'b'));
    const unsigned char upper[] = "x~Q";
    setAcceleratorKey(keys, upper);
    // The key after the marker is recorded in lower case only.
    CHILD_CHECK(used(keys, 'q') && !used(keys, 'Q'));
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(DialogText, WithoutCatalogThereIsNoMarker) {
  int status = zutest::inChild([] {
    // Without a loaded catalog even "&" is not a marker.
    const unsigned char text[] = "a2180&0";
    CHILD_CHECK(findMenuAccelerator(text) == nullptr);
    unsigned char out[8] = "x";
    CHILD_CHECK(getMenuAccelerator(out, sizeof out) == 0 && out[0] == 0);
    unsigned char keys[ZU_ACCELERATOR_SET_SIZE] = {};
    unsigned char buffer[16] = "Open %s";
    // Substitution of %s still happens, but no marker is inserted.
    CHILD_CHECK(makeDialogText(keys, buffer, sizeof buffer,
                               reinterpret_cast<const unsigned char*>("x")) == 0);
    CHILD_CHECK_STR("Open x", reinterpret_cast<char*>(buffer));
    return 0;
  });
  EXPECT_EQ(status, 0);
}

// Each row inserts a marker before the first character whose lower-case key is free. Leading
// spaces are skipped; when every key is taken ("ab") the first character is used; an existing
// marker stays and its key is recorded. Only the first %s is replaced, %% becomes %, and a null
// argument leaves %s as it is.
TEST(DialogText, MakeDialogTextTable) {
  struct Case {
    const char* text;
    const char* argument;
    const char* usedBefore;  // keys already taken
    const char* expected;
    char recorded;  // key recorded, 0 for none
  } cases[] = {
      {"File", nullptr, "f", "F&ile", 'i'},
      {"File", nullptr, "", "&File", 'f'},
      {"  Edit", nullptr, "", "  &Edit", 'e'},
      {"ab", nullptr, "ab", "&ab", 'a'},
      {"Sa&ve", nullptr, "a", "Sa&ve", 'v'},
      {"Open %s", "Data", "o", "O&pen Data", 'p'},
      {"%s and %s", "x", "", "&x and %s", 'x'},
      {"100%% %d %s", "y", "", "&100% %d y", '1'},
      {"50%", "z", "", "&50%", '5'},
      {"%s", "", "", "&", 0},
      {"Keep %s", nullptr, "", "&Keep %s", 'k'},
  };
  zutest::CatalogTree tree;
  int status = zutest::inChild([&] {
    CHILD_CHECK(useMarkers(tree, "&") == 0);
    for (const Case& c : cases) {
      unsigned char keys[ZU_ACCELERATOR_SET_SIZE] = {};
      // Sets bits in the same layout that used() reads.
      for (const char* k = c.usedBefore; *k != 0; ++k)
        keys[static_cast<unsigned char>(*k) / 8] |= static_cast<unsigned char>(1u << (*k % 8));
      unsigned char buffer[64];
      std::strcpy(reinterpret_cast<char*>(buffer), c.text);
      int result = makeDialogText(keys, buffer, sizeof buffer,
                                  reinterpret_cast<const unsigned char*>(c.argument));
      // Returning 1 makes the child exit nonzero, and the message names the failing row.
      if (result != 0) {
        fprintf(stderr, "case %s failed\n", c.text);
        return 1;
      }
      CHILD_CHECK_STR(c.expected, reinterpret_cast<char*>(buffer));
      if (c.recorded != 0) CHILD_CHECK(used(keys, static_cast<unsigned char>(c.recorded)));
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
}

TEST(DialogText, MakeDialogTextStaysInItsBuffer) {
  zutest::CatalogTree tree;
  int status = zutest::inChild([&] {
    CHILD_CHECK(useMarkers(tree, "&") == 0);
    zutest::ErrorListScope errors;
    unsigned char keys[ZU_ACCELERATOR_SET_SIZE] = {};
    // Room for the text but not for the marker.
    unsigned char buffer[8] = "Window";
    buffer[7] = 0x7F;
    CHILD_CHECK(makeDialogText(keys, buffer, 7, nullptr) == 1);
    CHILD_CHECK(errors.lastNumber() == ZU_ERR_DIALOG_TEXT_TOO_LONG);
    CHILD_CHECK_STR("Window", reinterpret_cast<char*>(buffer));
    CHILD_CHECK(buffer[7] == 0x7F);
    CHILD_CHECK(makeDialogText(keys, buffer, 8, nullptr) == 0);
    CHILD_CHECK_STR("&Window", reinterpret_cast<char*>(buffer));
    // A long argument is refused, not written past the end.
    unsigned char small[12] = "Open %s";
    std::string argument(100, 'q');
    CHILD_CHECK(makeDialogText(keys, small, sizeof small,
                               reinterpret_cast<const unsigned char*>(argument.c_str())) == 1);
    CHILD_CHECK_STR("Open %s", reinterpret_cast<char*>(small));
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
