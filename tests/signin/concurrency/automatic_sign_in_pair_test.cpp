// Sign-out and set_automatic_sign_in both write the automatic sign-in flag. Sent at the same
// moment, again and again, each must succeed, and afterwards the flag file must hold one of its
// two texts and say what desktop_config reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "commands/desktop_config.h"
#include "sign_in_test_env.h"
#include "signin/automatic_sign_in.h"
#include "signin/sign_in_commands.h"

namespace quorvane::signin {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AutomaticSignInConcurrency, SignOutAndTheSettingLeaveFileAndFlagInAgreement) {
  constexpr int kPairs = 1000;
  testing::SignInWorld world;
  const auto flag_file = world.state.automatic_sign_in_path;
  std::ostringstream standard_error;  // written by the sign-out thread only
  const SignInCommandOptions options{.standard_error = &standard_error};

  // Two meeting points per pair: both start together; both are done before the pair is checked.
  std::barrier meet(2);
  int sign_out_failures = 0;
  std::thread signing_out([&] {
    for (int pair = 0; pair < kPairs; ++pair) {
      meet.arrive_and_wait();
      if (sign_out(world.state, options) !=
          commands::CommandAnswer(Json::parse(R"({"revocation":"absent"})"))) {
        ++sign_out_failures;
      }
      meet.arrive_and_wait();
    }
  });

  int setting_failures = 0;
  int invalid_files = 0;
  int disagreements = 0;
  int ended_enabled = 0;
  for (int pair = 0; pair < kPairs; ++pair) {
    meet.arrive_and_wait();
    if (set_automatic_sign_in(world.state, true) != commands::CommandAnswer(Json(nullptr))) {
      ++setting_failures;
    }
    meet.arrive_and_wait();

    const std::string text = read_file(flag_file);
    if (text != "enabled\n" && text != "disabled\n") ++invalid_files;
    const auto config = commands::desktop_config(world.state);
    if (!config || (*config)["automaticSignIn"].get<bool>() != (text == "enabled\n")) {
      ++disagreements;
    }
    if (text == "enabled\n") ++ended_enabled;
  }
  signing_out.join();

  std::cout << kPairs << " pairs: " << ended_enabled << " ended enabled, " << kPairs - ended_enabled
            << " disabled\n";
  EXPECT_EQ(setting_failures, 0);
  EXPECT_EQ(sign_out_failures, 0);
  EXPECT_EQ(std::ranges::count(standard_error.str(), '\n'), 0)
      << "sign-outs that failed their write";
  EXPECT_EQ(invalid_files, 0);
  EXPECT_EQ(disagreements, 0);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(flag_file.parent_path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1u) << "temporary files left beside the flag file";
}

}  // namespace
}  // namespace quorvane::signin
