/*
 * Checks how the names found in a device folder decide between the engine's own acceleration
 * policy and none, first with given names and then with names read from a real temporary folder.
 */
#include "window/rendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorvane::window {
namespace {

TEST(HardwareAccelerationTest, KeepsTheEnginePolicyOnlyWithARenderNode) {
  struct Case {
    std::vector<std::string> names;
    HardwareAcceleration expected;
  };
  // The whole name has to be "renderD" followed by digits: "renderD" has none, "renderD12a" has a
  // letter after them and "xrenderD128" has one in front.
  const Case cases[] = {
      {{}, HardwareAcceleration::never},
      // A display-only device (a card node without a render node) renders nothing itself.
      {{"card0", "by-path"}, HardwareAcceleration::never},
      {{"renderD", "renderDx", "renderD12a", "xrenderD128"}, HardwareAcceleration::never},
      {{"card0", "renderD128", "by-path"}, HardwareAcceleration::engine_default},
      {{"renderD129"}, HardwareAcceleration::engine_default},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& name : c.names) shown += name + " ";
    EXPECT_EQ(hardware_acceleration_for(c.names), c.expected) << shown;
  }
}

TEST(HardwareAccelerationTest, ReadsTheNamesOfAFolderAndNoneOfAMissingOne) {
  const auto folder = std::filesystem::path(testing::TempDir()) / "quorvane-dri-test";
  // Clears what an interrupted earlier run may have left.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "by-path");
  std::ofstream(folder / "renderD128").put('\0');
  auto names = folder_entry_names(folder);
  // Directory iteration has no set order, so the names are sorted before comparing.
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"by-path", "renderD128"}));
  EXPECT_EQ(hardware_acceleration_for(names), HardwareAcceleration::engine_default);
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(folder_entry_names(folder).empty());
}

}  // namespace
}  // namespace quorvane::window
