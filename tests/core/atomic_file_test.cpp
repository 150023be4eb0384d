/*
 * Checks that write_file_atomically replaces a file as a whole or leaves it alone, and that
 * fill_random writes into its buffer. The file tests work in a folder of their own and list it
 * after writing, so a temporary file left beside the target shows up. One test runs two writers in
 * lockstep against a reader to catch mixed or cut texts.
 */
#include "core/atomic_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "core/random.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so the concurrent test also counts a
// moment without a target as a torn read.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Names in the folder: whatever a writer leaves beside its target shows here.
std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quorvane-atomic-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The folder name can repeat from one run to the next, so what an unfinished run left behind
    // is cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(AtomicFileTest, CreatesAndReplacesWithoutLeavingTheTemporary) {
  const auto target = dir_ / "automatic-sign-in";
  ASSERT_TRUE(write_file_atomically(target, "enabled\n"));
  EXPECT_EQ(read_all(target), "enabled\n");
  ASSERT_TRUE(write_file_atomically(target, "disabled\n"));
  EXPECT_EQ(read_all(target), "disabled\n");
  EXPECT_EQ(entries(dir_), std::set<std::string>{"automatic-sign-in"});
}

TEST_F(AtomicFileTest, MissingFolderIsAnErrorAndNothingIsCreated) {
  const auto target = dir_ / "missing" / "file";
  const auto result = write_file_atomically(target, "x");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(AtomicFileTest, FailedRenameKeepsTheOldTarget) {
  // A non-empty folder at the target cannot be replaced by a file.
  const auto target = dir_ / "taken";
  fs::create_directories(target / "inside");
  EXPECT_FALSE(write_file_atomically(target, "x"));
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_EQ(entries(dir_), std::set<std::string>{"taken"});
}

// Two writers replace one file at the same moment, again and again, while a third thread reads
// it. Texts of different lengths show a file that mixes them or was cut short.
TEST_F(AtomicFileTest, ConcurrentWritersNeverFailNorMixTheirTexts) {
  constexpr int kRounds = 300;
  const auto target = dir_ / "automatic-sign-in";
  const std::string first(4000, 'a');
  const std::string second(2500, 'b');
  ASSERT_TRUE(write_file_atomically(target, first));

  std::atomic<bool> writing{true};
  std::atomic<int> torn_reads{0};
  std::thread reader([&] {
    while (writing.load()) {
      const std::string seen = read_all(target);
      if (seen != first && seen != second) ++torn_reads;
    }
  });

  // Both writers arrive twice in a round, once to start together and once when done. They must run
  // the same number of rounds, or one would wait forever.
  std::barrier start(2);
  std::atomic<int> failures{0};
  const auto writer = [&](const std::string& text) {
    for (int round = 0; round < kRounds; ++round) {
      start.arrive_and_wait();
      // Failures are counted and the loop goes on; leaving it here would strand the other writer
      // at the barrier.
      if (!write_file_atomically(target, text)) ++failures;
      start.arrive_and_wait();  // both writes of this round are done
    }
  };
  std::thread other(writer, std::cref(second));
  writer(first);
  other.join();
  // Cleared after both writers have finished, so the reader keeps checking through the last round.
  writing = false;
  reader.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(torn_reads.load(), 0);
  // Either writer may come second in the last round, so both texts are valid, but nothing else is.
  const std::string last = read_all(target);
  EXPECT_TRUE(last == first || last == second);
  EXPECT_EQ(entries(dir_), std::set<std::string>{"automatic-sign-in"});
}

// Both buffers start as zeros, so a call that reports success without writing anything would leave
// them equal and fail the comparison. An empty span is valid input and succeeds.
TEST(Random, FillsTheWholeBuffer) {
  std::array<std::byte, 64> a{};
  std::array<std::byte, 64> b{};
  ASSERT_TRUE(fill_random(a));
  ASSERT_TRUE(fill_random(b));
  EXPECT_NE(a, b);
  EXPECT_TRUE(fill_random(std::span<std::byte>{}));
}

}  // namespace
}  // namespace quorvane
