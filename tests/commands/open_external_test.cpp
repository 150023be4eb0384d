/*
 * Checks that a link command passes on only normalised web addresses and refuses the rest, then
 * that the real launcher runs xdg-open correctly. The command tests use a launcher that records
 * what it is given; the process tests put a shell script named xdg-open first on PATH and read
 * back the files it writes in a temporary directory. Command answers arrive through a probe, which
 * the tests wait on, while a direct launcher call blocks and returns a bool. PATH belongs to the
 * whole process, so the fixture saves it before a test and restores it afterwards.
 */
#include "commands/open_external.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_answer_probe.h"
#include "shell/xdg_open_launcher.h"

namespace quorvane::commands {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The command's answer, waited for.
CommandAnswer open_link(shell::BrowserLauncher* launcher, std::string_view url) {
  testing::CommandAnswerProbe probe;
  open_external(launcher, url, probe.responder());
  // A wait that brings nothing becomes an error with its own text, so a test comparing the message
  // can tell a lost answer from a refusal.
  return probe.wait().value_or(std::unexpected(std::string("no answer")));
}

// Notes each address before returning the preset result, so a launch told to fail is still
// recorded.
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
    auto answer = open_link(&launcher, given);
    ASSERT_TRUE(answer.has_value()) << given;
    EXPECT_EQ(*answer, Json(nullptr));
    // Comparing the whole list also proves that the launcher was called exactly once.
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
    auto answer = open_link(&launcher, url);
    ASSERT_FALSE(answer.has_value()) << url;
    EXPECT_EQ(answer.error(), "The link could not be opened.");
    // The error alone would not show this, since a launch that was tried and failed gives the same
    // message.
    EXPECT_TRUE(launcher.opened.empty()) << url;
  }
}

TEST(ExternalLink, ABrowserThatCannotStartRefusesTheLink) {
  RecordingLauncher launcher;
  launcher.accept = false;
  auto answer = open_link(&launcher, "https://example.com/");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "The link could not be opened.");
  EXPECT_FALSE(open_link(nullptr, "https://example.com/").has_value());
}

// Puts a stand-in xdg-open first on PATH that writes its arguments to a file.
class XdgOpenLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quorvane-xdg-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and the name is copied to dir_ only afterwards.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    // Ends scripts that are still looping before their directory is removed. One that polls later
    // stops too, because its loop also requires the directory to exist.
    release_hanging();
    fs::remove_all(dir_);
  }
  // The script writes one argument per line and truncates the file on each run, so args() shows
  // the latest launch only. PATH is built from the saved value, so installing twice does not
  // lengthen it.
  void install_stand_in(int exit_code) {
    const fs::path script = dir_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                          << (dir_ / "args").string() << "'\n"
                          << "exit " << exit_code << "\n";
    // The temporary stream closed at the end of its statement, so the script is complete on disk
    // before it becomes executable.
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  // An xdg-open that runs until the test lets it go, as a browser run in the foreground does,
  // except for an address ending in "/ends", which it hands over and leaves at once. It notes
  // its process id in the file "pids".
  void install_hanging_stand_in() {
    const fs::path script = dir_ / "xdg-open";
    // The process id is appended before the address is looked at, so each launch leaves one line
    // whether it ends or hangs. The loop polls every 0.05 seconds for the release file.
    std::ofstream(script) << "#!/bin/sh\necho $$ >> '" << (dir_ / "pids").string()
                          << "'\ncase \"$1\" in */ends) exit 0;; esac\nwhile [ -d '"
                          << dir_.string() << "' ] && [ ! -e '" << (dir_ / "release").string()
                          << "' ]; do sleep 0.05; done\nexit 0\n";
    fs::permissions(script, fs::perms::owner_all);
    ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  void release_hanging() { std::ofstream(dir_ / "release") << "go"; }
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
  // Passed straight to the launcher, without the command's normalising, so the quotes, space and
  // semicolon arrive raw. A shell evaluating the text would create a file named pwned in the
  // working directory.
  const std::string url = "https://example.com/?a=1&b=$(touch pwned);c='d' e";
  EXPECT_TRUE(shell::XdgOpenLauncher().open(url));
  EXPECT_EQ(args(), url + "\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(XdgOpenLauncherTest, PassesOnNoDescriptorButTheStandardStreams) {
  // Opened without O_CLOEXEC, so it would survive exec unless the launcher keeps it back. A number
  // of 3 or more shows it is not one of the standard streams.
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
  // PATH now names only the test directory, so with the script gone no installed xdg-open can be
  // found instead.
  fs::remove(dir_ / "xdg-open");
  EXPECT_FALSE(shell::XdgOpenLauncher().open("https://example.com/"));
}

// Outside a desktop session xdg-open may run the browser in the foreground and never return. The
// caller is never held, and such a program, once it has answered, takes no room from the links
// after it; only launches still inside their hand-over limit count against the bound, and a
// caller that waits (the browser sign-in) is never refused for want of room.
TEST_F(XdgOpenLauncherTest, OnlyLaunchesInsideTheirLimitCountAgainstTheBound) {
  install_hanging_stand_in();
  enum class Next { Link, SignIn };
  struct Case {
    const char* name;
    std::string first;      // the address of the two links opened first
    bool wait_for_answers;  // until both have answered
    Next next;
    bool opened;
  };
  const std::vector<Case> cases = {
      {"two links inside their limit, then a link", "https://example.com/hangs", false, Next::Link,
       false},
      {"two links inside their limit, then the sign-in", "https://example.com/hangs", false,
       Next::SignIn, true},
      {"two links running past their limit, then a link", "https://example.com/hangs", true,
       Next::Link, true},
      {"two links that ended, then a link", "https://example.com/ends", true, Next::Link, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A hand-over limit of two seconds and room for two launches. Two hanging links therefore fill
    // it, and a third link is refused until they pass the limit.
    shell::XdgOpenLauncher launcher(2s, 2);
    std::vector<testing::CommandAnswerProbe> first(2);
    for (auto& probe : first) open_external(&launcher, c.first, probe.responder());
    // Links to "/ends" may have answered already, so only the hanging ones can be expected to have
    // no answer yet.
    if (c.first.ends_with("/hangs")) {
      EXPECT_EQ(first[0].count() + first[1].count(), 0u) << "the caller waited for xdg-open";
    }
    if (c.wait_for_answers) {
      for (auto& probe : first) {
        // Ten seconds leaves ample time beyond the two-second limit, after which a program still
        // running counts as success.
        const auto answer = probe.wait(10s);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->has_value()) << "a link still opening after the limit was refused";
      }
    }
    if (c.next == Next::SignIn) {
      // The sign-in path calls the launcher directly and blocks for the result; it succeeds even
      // while both places are taken.
      EXPECT_EQ(launcher.open("https://example.com/ends"), c.opened);
      continue;
    }
    testing::CommandAnswerProbe next;
    open_external(&launcher, "https://example.com/ends", next.responder());
    if (!c.opened) {
      // Refused without starting a program, so at once.
      ASSERT_EQ(next.count(), 1u);
      EXPECT_EQ(next.wait()->error(), "The link could not be opened.");
    } else {
      const auto answer = next.wait(10s);
      ASSERT_TRUE(answer.has_value());
      EXPECT_TRUE(answer->has_value()) << "refused";
    }
  }
}

// Programs that run long after they answered hold no descriptor, however many run on, and are
// still waited for: each is reaped when it ends, so none is left a zombie.
TEST_F(XdgOpenLauncherTest, ProgramsRunningOnAfterAnsweringHoldNoDescriptorAndAreReaped) {
  install_hanging_stand_in();
  // The listing itself holds one descriptor while it is counted. That adds the same one to each
  // count, so comparisons stay exact.
  const auto open_descriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  shell::XdgOpenLauncher launcher(500ms, 2);
  // Counted after the launcher is built, so descriptors it keeps for itself are not mistaken for
  // ones left by programs.
  const auto before = open_descriptors();
  // The second pair fits within a bound of two only because the first pair has answered, although
  // its programs are still running.
  for (int wave = 0; wave < 2; ++wave) {
    std::vector<testing::CommandAnswerProbe> links(2);
    for (auto& link : links)
      open_external(&launcher, "https://example.com/hangs", link.responder());
    for (auto& link : links) {
      const auto answer = link.wait(10s);
      ASSERT_TRUE(answer.has_value());
      ASSERT_TRUE(answer->has_value());
    }
  }
  EXPECT_EQ(open_descriptors(), before) << "programs that answered still hold descriptors";
  std::vector<std::string> pids;
  {
    std::ifstream in(dir_ / "pids");
    for (std::string pid; std::getline(in, pid);) pids.push_back(pid);
  }
  // Two waves of two links, each script having noted its id before it began to loop.
  ASSERT_EQ(pids.size(), 4u);
  release_hanging();
  // An ended process keeps its /proc entry until its parent waits for it, so a missing entry
  // proves it was reaped.
  const auto gone = [&] {
    return std::ranges::none_of(
        pids, [](const std::string& pid) { return fs::exists(fs::path("/proc") / pid); });
  };
  // Scripts notice the release only at their next poll and are reaped some time after, so the
  // state is polled up to a deadline. The checks below repeat the conditions, which turns a
  // timeout into a failure.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while ((!gone() || open_descriptors() != before) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(gone()) << "a program that ended was left unreaped";
  EXPECT_EQ(open_descriptors(), before);
}

// Closing does not wait for xdg-open: a caller still waiting is told no at once.
TEST_F(XdgOpenLauncherTest, AStopEndsTheWaitForALauncher) {
  install_hanging_stand_in();
  // The limit is far above the ten seconds allowed below, so running into it cannot pass for a
  // prompt stop.
  shell::XdgOpenLauncher launcher(60s, 2);
  std::optional<bool> opened;
  std::thread caller([&] { opened = launcher.open("https://example.com/"); });
  // Gives the thread time to be waiting inside open. Should it be late, the result is still false,
  // as a stopped launcher refuses new launches.
  std::this_thread::sleep_for(200ms);
  const auto stopped_at = std::chrono::steady_clock::now();
  launcher.stop();
  // Joining comes before opened is read, since the other thread writes it.
  caller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 10s) << "it waited for the hand-over";
  EXPECT_EQ(opened, false);
  EXPECT_FALSE(launcher.open("https://example.com/later"));
  release_hanging();
}

TEST_F(XdgOpenLauncherTest, TheCommandReachesTheBrowserThroughXdgOpen) {
  install_stand_in(0);
  shell::XdgOpenLauncher launcher;
  ASSERT_TRUE(open_link(&launcher, " HTTPS://Example.com ").has_value());
  EXPECT_EQ(args(), "https://example.com/\n");
  // Overwrites the script, so the same launcher now meets a failing exit status, which the command
  // reports with its usual refusal text.
  install_stand_in(3);
  const auto refused = open_link(&launcher, "https://example.com/");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "The link could not be opened.");
}

}  // namespace
}  // namespace quorvane::commands
