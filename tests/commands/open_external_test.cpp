#include "commands/open_external.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/xdg_open_launcher.h"

namespace quorvane::commands {
namespace {

namespace fs = std::filesystem;

class RecordingLauncher : public shell::BrowserLauncher {
 public:
  bool open(const std::string& url) override {
    opened.push_back(url);
    return accept;
  }
  bool accept = true;
  std::vector<std::string> opened;
};

TEST(ExternalLink, OpensWebAddressesInTheirNormalisedForm) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  https://Example.COM  ", "https://example.com/"},
      {"\t\nhttps://example.com/page\xe2\x80\x83", "https://example.com/page"},
      {"HTTPS://EXAMPLE.com/Path?q=1#frag", "https://example.com/Path?q=1#frag"},
      {"http://example.com:8080/a", "http://example.com:8080/a"},
      {"https://example.com:443/", "https://example.com/"},
      {"https://b\xc3\xbc"
       "cher.example/",
       "https://xn--bcher-kva.example/"},
      {"http://128.0.0.1/", "http://128.0.0.1/"},
      {"http://[::2]/", "http://[::2]/"},
      {"http://[::ffff:128.0.0.1]/", "http://[::ffff:8000:1]/"},
      {"http://localhost.example/", "http://localhost.example/"},
      {"http://notlocalhost/", "http://notlocalhost/"},
      {"https://example.com/a b", "https://example.com/a%20b"},
  };
  for (const auto& [given, opened] : cases) {
    RecordingLauncher launcher;
    auto answer = open_external(&launcher, given);
    ASSERT_TRUE(answer.has_value()) << given;
    EXPECT_EQ(*answer, Json(nullptr));
    EXPECT_EQ(launcher.opened, std::vector<std::string>{opened}) << given;
  }
}

TEST(ExternalLink, RefusesEverythingElseWithoutOpeningAnything) {
  const std::vector<std::string> refused = {
      // this computer, in every form the parser normalises to a refused host
      "http://127.0.0.1/", "http://127.0.0.1:3000/x", "https://localhost", "http://LOCALHOST:80/",
      "http://0.0.0.0/", "http://[::1]/", "http://[::1]:8080/", "http://[0:0:0:0:0:0:0:1]/",
      "http://[0000::0001]/", "http://127.1/", "http://0x7f.0.0.1/", "http://2130706433/",
      "http://0177.0.0.1/", "http://0/", "http://0x0/", "http://%6cocalhost/", "http://127.0.0.1./",
      "http://127.0.0.2/", "http://127.255.255.254:8080/", "http://0x7f.1/", "http://[::]/",
      "http://[0::0]:80/", "http://[::ffff:127.0.0.1]/", "http://[::ffff:7f00:2]/",
      "http://[::ffff:0.0.0.0]/", "http://localhost./", "http://app.localhost/",
      "http://A.B.LOCALHOST./x", "http://foo.localhost:3000/",
      // other schemes
      "mailto:someone@example.com", "file:///etc/passwd", "javascript:alert(1)",
      "quorvane://localhost/index.html", "asset://localhost/x", "ftp://example.com/",
      "data:text/html,hi",
      // credentials
      "https://user@example.com/", "https://:secret@example.com/", "https://u:p@example.com/",
      // not absolute URLs
      "/relative/path", "example.com", "", "   ", "https://", "http://exa mple.com/"};
  for (const auto& url : refused) {
    RecordingLauncher launcher;
    auto answer = open_external(&launcher, url);
    ASSERT_FALSE(answer.has_value()) << url;
    EXPECT_EQ(answer.error(), "The link could not be opened.");
    EXPECT_TRUE(launcher.opened.empty()) << url;
  }
}

TEST(ExternalLink, ABrowserThatCannotStartRefusesTheLink) {
  RecordingLauncher launcher;
  launcher.accept = false;
  auto answer = open_external(&launcher, "https://example.com/");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "The link could not be opened.");
  EXPECT_FALSE(open_external(nullptr, "https://example.com/").has_value());
}

// Puts a stand-in xdg-open first on PATH that writes its arguments to a file.
class XdgOpenLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quorvane-xdg-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  void install_stand_in(int exit_code) {
    const fs::path script = dir_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                          << (dir_ / "args").string() << "'\n"
                          << "exit " << exit_code << "\n";
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  std::string args() const {
    std::ifstream in(dir_ / "args");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path dir_;
  std::string old_path_;
};

TEST_F(XdgOpenLauncherTest, HandsTheUrlOverAsOneArgumentAndSucceedsOnExitZero) {
  install_stand_in(0);
  const std::string url = "https://example.com/?a=1&b=$(touch pwned);c='d' e";
  EXPECT_TRUE(shell::XdgOpenLauncher().open(url));
  EXPECT_EQ(args(), url + "\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(XdgOpenLauncherTest, PassesOnNoDescriptorButTheStandardStreams) {
  const int inheritable = ::open((dir_ / "held").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(inheritable, 3);
  const fs::path script = dir_ / "xdg-open";
  std::ofstream(script) << "#!/bin/sh\n"
                        << "if [ -e /proc/$$/fd/" << inheritable << " ]; then echo leaked; else "
                        << "echo closed; fi > '" << (dir_ / "args").string() << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  EXPECT_TRUE(shell::XdgOpenLauncher().open("https://example.com/"));
  ::close(inheritable);
  EXPECT_EQ(args(), "closed\n");
}

TEST_F(XdgOpenLauncherTest, FailsWhenXdgOpenFailsOrIsMissing) {
  install_stand_in(4);
  EXPECT_FALSE(shell::XdgOpenLauncher().open("https://example.com/"));
  ::setenv("PATH", dir_.string().c_str(), 1);
  fs::remove(dir_ / "xdg-open");
  EXPECT_FALSE(shell::XdgOpenLauncher().open("https://example.com/"));
}

TEST_F(XdgOpenLauncherTest, ABrowserRunInTheForegroundDoesNotHoldTheCallPastTheLimit) {
  const fs::path script = dir_ / "xdg-open";
  std::ofstream(script) << "#!/bin/sh\nexec sleep 3\n";
  fs::permissions(script, fs::perms::owner_all);
  ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(shell::XdgOpenLauncher(std::chrono::milliseconds(200)).open("https://example.com/"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST_F(XdgOpenLauncherTest, TheCommandReachesTheBrowserThroughXdgOpen) {
  install_stand_in(0);
  shell::XdgOpenLauncher launcher;
  ASSERT_TRUE(open_external(&launcher, " HTTPS://Example.com ").has_value());
  EXPECT_EQ(args(), "https://example.com/\n");
}

}  // namespace
}  // namespace quorvane::commands
