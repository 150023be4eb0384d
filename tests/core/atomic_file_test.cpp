#include "core/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/random.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quorvane-atomic-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
  EXPECT_FALSE(fs::exists(dir_ / "automatic-sign-in.tmp"));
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
  EXPECT_FALSE(fs::exists(dir_ / "taken.tmp"));
}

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
