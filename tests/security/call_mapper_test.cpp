// Binding a library, the shared mappers of the cache, and binding from many
// threads at once.
#include "zu/security/call_mapper.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "security/call_mapper_cache.h"
#include "support/test_support.h"
#include "zu/bos/bos.h"
#include "zu/bos/catalog.h"
#include "zu/core/error.h"
#include "zu/security/openssl_binding.h"

namespace {

const std::string kFixtures = ZU_FIXTURE_DIR;
const std::string kFullStandIn = kFixtures + "/libfakecipher.so";
const std::string kStandInWithoutSha1 = kFixtures + "/libfakecipher_nosha1.so";

std::string narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
  return out;
}

uint32_t cachedMappers() {
  ZuCriticalSectionHold hold(CallMapperLock);
  return CallMapperCache.getCount();
}

// A binding over a list of the test's choosing that counts its initEx runs.
class CountingBinding : public UtlLibCallMapper {
 public:
  // Stores the library name and symbol list before initialize() runs. runs_ is a counter handed in
  // by the test, so several bindings can count their initEx runs on one counter.
  CountingBinding(const char* library, const ZuSymbolList* list, std::atomic<int>* runs) : runs_(runs) {
    setLibraryName(library);
    setSymbolList(list);
  }
  // Counts each run and reports success. A test can then tell how many times initEx ran across
  // bindings that share one mapper.
  int initEx() override {
    runs_->fetch_add(1);
    return 0;
  }

 private:
  // Points at an atomic the test owns and the binding never frees, so the counter must outlive
  // every binding that uses it.
  std::atomic<int>* runs_;
};

// Two symbol lists over the same library file. The count in each list matches its array length,
// and entry(0) is compared below as the MD5 lookup. Different lists make different cache keys for
// one file.
const ZuSymbolEntry kMd5Entries[] = {{"MD5", 0}};
const ZuSymbolList kMd5List = {kMd5Entries, 1};
const ZuSymbolEntry kMd5AndSha1Entries[] = {{"MD5", 0}, {"SHA1", 1}};
const ZuSymbolList kMd5AndSha1List = {kMd5AndSha1Entries, 2};

TEST(CallMapper, CompleteStandInBindsEverySlot) {
  zutest::ErrorListScope scope;
  ZuCipherCallMapper binding;
  ASSERT_EQ(0, binding.initialize(kFullStandIn.c_str()));
  ASSERT_TRUE(binding.isBound());
  EXPECT_EQ(0u, scope.list().getCount());
  for (uint32_t slot = 0; slot < ZuCipherCallMapper::SLOT_COUNT; ++slot) {
    EXPECT_NE(nullptr, binding.getCallMapper()->entry(slot)) << slot;
  }
}

// The English texts the build compiles, in a child: the catalog is
// process-wide.
int withBuiltCatalog(const std::function<int()>& body) {
  // The body runs in a child process, and its return value becomes the status the parent checks.
  // The catalog load and the cleared locale variables therefore never reach other tests in this
  // process.
  return zutest::inChild([&] {
    unsetenv("LANG");
    unsetenv("LC_MESSAGES");
    // The install directory is set first so the catalog named by ZU_LIBRARY_CATALOG can be found
    // beside the test binary.
    CHILD_CHECK(bosSetInstallDir(ZU_TEST_BINARY_DIR "/..") == 0);
    CHILD_CHECK(bosLoadResourceDLL(ZU_LIBRARY_CATALOG, 0, nullptr, nullptr) == 0);
    return body();
  });
}

TEST(CallMapper, MissingEntryPointFailsNamingItAndTheLibrary) {
  int status = withBuiltCatalog([] {
    zutest::ErrorListScope scope;
    // The count is taken before binding so the last check can show that the failed binding added
    // nothing to the cache.
    uint32_t before = cachedMappers();
    ZuCipherCallMapper binding;
    CHILD_CHECK(binding.initialize(kStandInWithoutSha1.c_str()) == 1);
    CHILD_CHECK(!binding.isBound());
    CHILD_CHECK(scope.lastNumber() == ZU_ERR_ENTRY_POINT_MISSING);
    CHILD_CHECK(scope.list().getCount() == 1);
    // The text must name both the missing symbol and the library path exactly as passed to
    // initialize.
    CHILD_CHECK_STR("The entry point SHA1 was not found in the shared library " + kStandInWithoutSha1 + ".",
                    narrow(ZuErrorKeeper::getLastError()->getErrorTextW()));
    // A failed mapper is not kept.
    CHILD_CHECK(before == cachedMappers());
    return 0;
  });
  EXPECT_EQ(0, status);
}

TEST(CallMapper, LibraryThatDoesNotOpenFailsNamingIt) {
  int status = withBuiltCatalog([] {
    // The file is absent in one case and present but not loadable as a library in the other. Both
    // must give the same error and name the file.
    const std::string missing = kFixtures + "/no-such-library.so";
    const std::string notALibrary = kFixtures + "/notalib.so";
    for (const std::string& name : {missing, notALibrary}) {
      zutest::ErrorListScope scope;
      ZuCipherCallMapper binding;
      CHILD_CHECK(binding.initialize(name.c_str()) == 1);
      CHILD_CHECK(!binding.isBound());
      CHILD_CHECK(scope.lastNumber() == ZU_ERR_LIBRARY_NOT_OPENED);
      CHILD_CHECK_STR("The shared library " + name + " could not be opened.",
                      narrow(ZuErrorKeeper::getLastError()->getErrorTextW()));
    }
    return 0;
  });
  EXPECT_EQ(0, status);
}

// A binding that fails keeps no mapper, not even the one it had.
TEST(CallMapper, FailedRebindingLeavesNoMapper) {
  zutest::ErrorListScope scope;
  ZuCipherCallMapper binding;
  EXPECT_EQ(1, binding.initialize(nullptr));
  EXPECT_FALSE(binding.isBound());
  // For each failing target (null, the library without SHA1, an absent file), the binding first
  // succeeds and then rebinds. The failure must leave isBound false rather than keep the earlier
  // mapper. An empty string here stands for passing null.
  for (const std::string& next : {std::string(), kStandInWithoutSha1, kFixtures + "/none.so"}) {
    ASSERT_EQ(0, binding.initialize(kFullStandIn.c_str()));
    ASSERT_TRUE(binding.isBound());
    EXPECT_EQ(1, binding.initialize(next.empty() ? nullptr : next.c_str())) << next;
    EXPECT_FALSE(binding.isBound()) << next;
  }
}

TEST(CallMapper, NameLimitIsTheWorkingArea) {
  CallMapper mapper(&kMd5List);
  // A name of 1024 characters is accepted and one of 1025 is refused, so 1024 is the longest name
  // the mapper takes.
  EXPECT_EQ(0, mapper.setDLLName(std::string(1024, 'a').c_str()));
  EXPECT_EQ(1, mapper.setDLLName(std::string(1025, 'a').c_str()));
  EXPECT_EQ(0, mapper.setDLLName(kFullStandIn.c_str()));
  // After initialize opens the library, setDLLName returns 1 and getDLLName still gives the name
  // used to open it.
  ASSERT_EQ(0, mapper.initialize());
  // Once open, the library is the mapper's for good.
  EXPECT_EQ(1, mapper.setDLLName("other.so"));
  EXPECT_EQ(kFullStandIn, mapper.getDLLName());
}

TEST(CallMapperCache, SameNameAndListShareOneMapperAndRunInitExOnce) {
  std::atomic<int> runs{0};
  // A name no other test binds, so this test sees its own mappers.
  const std::string name = kFixtures + "/./libfakecipher.so";
  // The extra "./" names the same file under a spelling that gives this test its own cache key, so
  // the counts before and after are its own.
  uint32_t before = cachedMappers();
  CountingBinding first(name.c_str(), &kMd5List, &runs);
  CountingBinding second(name.c_str(), &kMd5List, &runs);
  ASSERT_EQ(0, first.initialize());
  // The second binding finds the mapper the first one made. The two share one pointer, initEx runs
  // once, and the cache grows by one.
  ASSERT_EQ(0, second.initialize());
  EXPECT_EQ(first.getCallMapper(), second.getCallMapper());
  EXPECT_EQ(1, runs.load());
  EXPECT_EQ(before + 1, cachedMappers());

  // Another list over the same file: a mapper of its own, bound through the
  // handle the first one opened rather than a second opening.
  CountingBinding other(name.c_str(), &kMd5AndSha1List, &runs);
  ASSERT_EQ(0, other.initialize());
  EXPECT_NE(first.getCallMapper(), other.getCallMapper());
  // A null handle shows the second mapper did not open the file itself. Equal entry(0) addresses
  // show MD5 was resolved from the same loaded library.
  EXPECT_EQ(nullptr, other.getCallMapper()->getHandle());
  EXPECT_EQ(first.getCallMapper()->entry(0), other.getCallMapper()->entry(0));
  EXPECT_EQ(2, runs.load());
  EXPECT_EQ(before + 2, cachedMappers());

  // The same text under another spelling is another key.
  CountingBinding respelled((kFixtures + "/././libfakecipher.so").c_str(), &kMd5List, &runs);
  // Keys are compared as text, so "/././" makes a separate mapper even though the file is the
  // same.
  ASSERT_EQ(0, respelled.initialize());
  EXPECT_NE(first.getCallMapper(), respelled.getCallMapper());
}

TEST(CallMapperCache, FailingInitExLeavesNoMapper) {
  class Refusing : public UtlLibCallMapper {
   public:
    explicit Refusing(const char* library) {
      setLibraryName(library);
      setSymbolList(&kMd5List);
    }
    // Returning 1 from initEx makes initialize fail. The mapper it was given must then not stay in
    // the cache.
    int initEx() override { return 1; }
  };
  // ".//" is yet another spelling of the same file, so this test's cache key is not shared with
  // the other tests.
  const std::string name = kFixtures + "/.//libfakecipher.so";
  uint32_t before = cachedMappers();
  Refusing binding(name.c_str());
  EXPECT_EQ(1, binding.initialize());
  EXPECT_FALSE(binding.isBound());
  EXPECT_EQ(before, cachedMappers());
}

TEST(ConcurrentCallMapperCache, ManyThreadsBindingOneLibraryShareOneMapper) {
  // Even threads use the MD5 list and odd threads the MD5-and-SHA1 list, so exactly two mappers
  // should come out of the race.
  constexpr int kThreads = 16;
  std::atomic<int> runs{0};
  std::atomic<int> ready{0};
  const std::string name = kFixtures + "//libfakecipher.so";
  std::vector<CountingBinding*> bindings;
  for (int i = 0; i < kThreads; ++i) {
    bindings.push_back(new CountingBinding(name.c_str(), i % 2 == 0 ? &kMd5List : &kMd5AndSha1List, &runs));
  }
  std::vector<int> results(kThreads, -1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Each thread checks in and then spins until all 16 have arrived, so the initialize calls
      // start as close together as the scheduler allows.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      // Each thread writes only its own slot, and the results are read only after every join.
      results[i] = bindings[i]->initialize();
    });
  }
  for (auto& thread : threads) thread.join();

  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(0, results[i]) << i;
    ASSERT_NE(nullptr, bindings[i]->getCallMapper()) << i;
    // bindings[0] and bindings[1] are the first bindings of each list. Every even index must share
    // the mapper of 0 and every odd index the mapper of 1.
    EXPECT_EQ(bindings[i % 2]->getCallMapper(), bindings[i]->getCallMapper()) << i;
    EXPECT_NE(nullptr, bindings[i]->getCallMapper()->entry(0)) << i;
  }
  EXPECT_NE(bindings[0]->getCallMapper(), bindings[1]->getCallMapper());
  // Two initEx runs means one per mapper, even though 16 initialize calls raced.
  EXPECT_EQ(2, runs.load());
  // The bindings were allocated with new and are held by raw pointer, so they are freed here after
  // all checks.
  for (CountingBinding* binding : bindings) delete binding;
}

// The real libcrypto with seeding under the lock: every thread gets the one
// mapper, and each can call through it.
TEST(ConcurrentCallMapperCache, ManyThreadsBindingLibcryptoAtOnce) {
  std::string directory;
  {
    // The probe loads the default libcrypto. dladdr on its RAND_poll slot gives the file that
    // function came from, and cutting at the last '/' leaves that file's directory.
    ZuCryptoCallMapper probe;
    ASSERT_EQ(0, probe.load(nullptr));
    Dl_info info{};
    ASSERT_NE(
        0, dladdr(reinterpret_cast<void*>(probe.getCallMapper()->entry(ZuCryptoCallMapper::SLOT_RAND_POLL)),
                  &info));
    directory = info.dli_fname;
    directory.erase(directory.rfind('/'));
  }
  // A spelling no other test binds: the threads race to make its mapper.
  const std::string name = directory + "/./././libcrypto.so.3";
  constexpr int kThreads = 12;
  std::atomic<int> ready{0};
  std::vector<ZuCryptoCallMapper> bindings(kThreads);
  std::vector<int> results(kThreads, -1);
  std::vector<unsigned long> versions(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Seed options are set before the barrier, so every binding would seed if it were the one to
      // create the mapper.
      bindings[i].setPRNGSeedOptions(nullptr, 16, 0);
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      results[i] = bindings[i].initialize(name.c_str());
      // Calling openssl_version_num goes through the shared mapper. A value of at least 0x30000000
      // is the OpenSSL 3 version numbering.
      if (results[i] == 0) versions[i] = bindings[i].openssl_version_num();
    });
  }
  for (auto& thread : threads) thread.join();
  int seeded = 0;
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(0, results[i]) << i;
    EXPECT_EQ(bindings[0].getCallMapper(), bindings[i].getCallMapper()) << i;
    EXPECT_GE(versions[i], 0x30000000ul) << i;
    // Only a binding whose initialize created the mapper loads seed bytes, so exactly one count
    // should be non-zero.
    if (bindings[i].getSeedBytesLoaded() != 0) ++seeded;
  }
  // The one thread that made the mapper seeded; the others found it made.
  EXPECT_EQ(1, seeded);
}

}  // namespace
