/*
 * Sends commands by name through dispatch_command, with a real command thread and run time behind
 * it, and compares each answer with an exact sentence or JSON text. A CommandAnswerProbe hands out
 * the responder and records what comes back, so a test can wait for an answer and also count how
 * many arrived. The base fixture builds an app state over a fake credential store and a temporary
 * folder; the sign-in fixtures add a launcher that can be held, a real xdg-open launcher or a fake
 * identity provider. The sign-in tests mostly hold one command open, send others past it, and then
 * end the held one by a stop, a request to its listener or a late provider answer.
 */
#include "commands/dispatcher.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "command_answer_probe.h"
#include "commands/command_table.h"
#include "core/base64.h"
#include "fake_credential_store.h"
#include "fake_identity_provider.h"
#include "loopback_client.h"
#include "loopback_http_server.h"
#include "quorvane/oauth/loopback_socket.h"
#include "shell/app_state_builder.h"
#include "shell/xdg_open_launcher.h"
#include "signin/stored_credentials.h"

namespace quorvane::commands {
namespace {

namespace fs = std::filesystem;
using testing::CommandAnswerProbe;

// Reports each address as opened at once and keeps it in `opened`. There is no lock on the vector,
// so a test reads it only after the commands that may write to it have been answered or the
// command thread has stopped.
class RecordingLauncher : public shell::BrowserLauncher {
 public:
  bool open(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

// A browser the test lets go: `open` waits until `release` (ten seconds at most) and then
// answers as told.
class HeldLauncher : public shell::BrowserLauncher {
 public:
  bool open(const std::string& url) override {
    std::unique_lock lock(mutex_);
    // The address is noted and announced before the wait begins, so wait_for_open and opened_count
    // see it while the browser is still held.
    urls_.push_back(url);
    changed_.notify_all();
    // Waiting gives up mutex_, which is what lets release and the reading methods in meanwhile.
    // The predicate also covers a release that came before this call: answer_ is then already set
    // and the wait returns at once.
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return answer_.has_value(); });
    // When the ten seconds pass without a release, answer_ is still empty and the launch counts as
    // failed.
    return answer_.value_or(false);
  }
  void release(bool opened) {
    std::lock_guard lock(mutex_);
    // The answer stays set and is not used up by one open. A single release(true) therefore lets
    // the current open and all later ones through, which start_waiting_sign_in relies on when it
    // releases before it dispatches.
    answer_ = opened;
    changed_.notify_all();
  }
  // The n-th address it was asked to open, once it was.
  std::optional<std::string> wait_for_open(std::size_t n) {
    // `n` counts from one, so wait_for_open(1) waits for the first address and returns urls_[0];
    // it must not be zero. An empty result means that fewer than `n` addresses came within ten
    // seconds.
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return urls_.size() >= n; })) {
      return std::nullopt;
    }
    return urls_[n - 1];
  }
  std::size_t opened_count() {
    std::lock_guard lock(mutex_);
    return urls_.size();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> urls_;
  std::optional<bool> answer_;
};

// The port of the loopback listener named in an authorize address.
int listener_port(const std::string& authorize_url) {
  // The redirect address is a query value inside the authorize address, so the colon before its
  // port is percent-encoded as %3A.
  constexpr std::string_view kLoopback = "127.0.0.1%3A";
  const auto at = authorize_url.find(kLoopback);
  return at == std::string::npos ? 0 : std::stoi(authorize_url.substr(at + kLoopback.size()));
}

// Downloads go to one folder of the test's own.
class FixedDownloadFolder : public shell::DownloadFolderSetting {
 public:
  explicit FixedDownloadFolder(fs::path folder) : folder_(std::move(folder)) {}
  std::optional<fs::path> folder() override { return folder_; }

 private:
  fs::path folder_;
};

// Starts from a default DesktopConfig, so neither sign-in nor an API address is configured until a
// test sets one on state_. GoogleTest makes a new fixture for each test, so flags, folder and
// threads do not carry over from one to the next.
class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer, and the same
    // string holds the real folder name afterwards.
    std::string tmpl = (fs::temp_directory_path() / "quorvane-dispatch-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // The automatic sign-in file is to live under dir_/data, which is not created here. Several
    // tests take the absence of that folder as proof that a command saved nothing.
    state_ = shell::build_app_state(
        shell::DesktopConfig{}, dir_ / "data" / "automatic-sign-in", false,
        shell::PlatformServices{std::make_shared<testing::FakeCredentialStore>(), launcher_,
                                nullptr});
  }
  // Removing the folder also ends any xdg-open script a test put there, since its loop runs only
  // while dir_ exists.
  void TearDown() override { fs::remove_all(dir_); }

  // Dispatches and waits for the answer.
  std::optional<CommandAnswer> call(std::string_view name, const Json& args) {
    // An empty result has two meanings: the name was not handled, or no answer came in time. Only
    // the second records a failure here, so callers still have to check the result before they use
    // it.
    CommandAnswerProbe probe;
    if (!dispatch_command(*state_, runtime_, command_thread_, name, args, probe.responder()))
      return std::nullopt;
    auto answer = probe.wait();
    EXPECT_TRUE(answer.has_value()) << name << " gave no answer";
    return answer;
  }

  // Members are destroyed from the bottom up, so whatever running commands use has to be declared
  // above the command thread and the run time.
  fs::path dir_;
  std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
  std::unique_ptr<shell::AppState> state_;
  // Both destroyed before state_, which their work uses.
  CommandThread command_thread_;
  Runtime runtime_{RuntimeSettings{.workers = 2}};
};

// Names match exactly: a different case, a space at either end, a hyphen for the underscore or a
// mere part of a name is not the command.
TEST_F(DispatcherTest, NamesOutsideTheThirteenAreNotHandledAndNotAnswered) {
  // The last name is built with an explicit length of 8: the seven letters of sign_in and a NUL. A
  // lookup that stopped at the NUL would take it for sign_in.
  for (const std::string& name : std::vector<std::string>{
           "", "Sign_in", "SIGN_IN", "Desktop_config", "sign_in ", " sign_in", "signin", "sign-in",
           "access_tokens", "open", "plugin:event|listen", std::string("sign_in\0", 8)}) {
    CommandAnswerProbe probe;
    Responder responder = probe.responder();
    // std::move merely offers the responder. For an unknown name the call must leave it
    // unconsumed, which is why looking at it again below is meaningful.
    EXPECT_FALSE(dispatch_command(*state_, runtime_, command_thread_, name, Json::object(),
                                  std::move(responder)))
        << name;
    EXPECT_TRUE(responder.pending()) << "the caller keeps the responder for its own error";
    // The count is read while the responder is still alive. One that is destroyed unanswered
    // answers by itself, so after the end of this loop body the count would no longer be zero.
    EXPECT_EQ(probe.count(), 0u) << name << " was answered by the handler";
    EXPECT_EQ(find_command(name), nullptr) << name;
  }
  EXPECT_EQ(unknown_command_message("Sign_in"), "Command `Sign_in` was not found.");
  EXPECT_FALSE(state_->signed_in.load());
  EXPECT_FALSE(state_->automatic_sign_in.load());
  EXPECT_FALSE(fs::exists(state_->automatic_sign_in_path));
}

// Where each command runs and what it answers when it ends unrun: after the window has closed,
// every command taken from the queue or its own thread is dropped and answers its sentence.
TEST_F(DispatcherTest, EachCommandRunsWhereItsTableSaysAndFailsWithItsSentence) {
  struct Case {
    std::string name;
    RunsOn runs_on;
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"sign_in", RunsOn::ApartInTurn, "Sign-in could not be completed."},
      {"sign_in_browser", RunsOn::ApartInTurn, "Sign-in could not be completed."},
      {"switch_organization", RunsOn::ApartInTurn, "Sign-in could not be completed."},
      {"sign_out", RunsOn::ApartInTurn, "Sign-in could not be completed."},
      {"set_automatic_sign_in", RunsOn::SerialQueue, "Automatic sign-in could not be saved."},
      {"desktop_config", RunsOn::SerialQueue, "The request could not be sent."},
      {"access_token", RunsOn::WorkerPool, "The saved sign-in could not be refreshed."},
      {"api_request", RunsOn::WorkerPool, "The request could not be sent."},
      {"save_download", RunsOn::SerialQueue, "The download could not be completed."},
      {"open_external", RunsOn::SerialQueue, "The link could not be opened."},
      {"set_background_running", RunsOn::SerialQueue, "The request could not be sent."},
      {"native_notification_settings", RunsOn::SerialQueue, "The request could not be sent."},
      {"set_native_notifications", RunsOn::SerialQueue, "The request could not be sent."},
  };
  // Comparing the sizes makes a command added to the table fail here until it has a row above; the
  // loop alone looks up the names listed and would not notice it.
  ASSERT_EQ(command_table().size(), cases.size());
  // The stop comes before any dispatch. From then on the command thread drops what it is given,
  // both queued and apart, and the dropped responder gives the command's own sentence.
  ASSERT_TRUE(command_thread_.stop(std::chrono::seconds(5)));
  for (const auto& c : cases) {
    const CommandEntry* entry = find_command(c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->name, c.name);
    EXPECT_EQ(entry->runs_on, c.runs_on) << c.name;
    EXPECT_EQ(entry->failure_sentence, c.sentence) << c.name;
    if (c.runs_on == RunsOn::WorkerPool) continue;  // the run time still runs its tasks
    // One set of arguments serves all names because no body gets to read them. That is why
    // save_download answers its failure sentence here and not a complaint about its missing
    // `filename`.
    auto answer = call(c.name, {{"enabled", true}, {"url", "https://example.com/"}});
    ASSERT_TRUE(answer && !answer->has_value()) << c.name;
    EXPECT_EQ(answer->error(), c.sentence) << c.name;
  }
  EXPECT_TRUE(launcher_->opened.empty());
  EXPECT_FALSE(fs::exists(dir_ / "data"));
  EXPECT_FALSE(state_->automatic_sign_in.load());
}

// A wrong argument ends a command with a sentence naming the command and the argument. The checks
// after the loop show that no link was opened, nothing was saved and the flag did not change.
TEST_F(DispatcherTest, AnswersArgumentErrorsWithoutRunningTheBody) {
  struct Case {
    std::string name;
    Json args;
    std::string error;
  };
  // Arguments that are null or an array count as having no members, so the first required one is
  // missing; a member that is present but null has the wrong type instead. The first problem in
  // reading order wins: {"bodyBase64": 5} reports the missing `filename`, not the number, and
  // {"changes": "yes"} reports the type of `changes` before the missing `intelligence`.
  const std::vector<Case> cases = {
      {"set_automatic_sign_in", Json::object(),
       "Command `set_automatic_sign_in` is missing its required argument `enabled`."},
      {"set_automatic_sign_in",
       {{"Enabled", true}},
       "Command `set_automatic_sign_in` is missing its required argument `enabled`."},
      {"set_automatic_sign_in",
       {{"enabled", "true"}},
       "Invalid argument `enabled` for command `set_automatic_sign_in`: expected a boolean, found "
       "string."},
      {"set_automatic_sign_in",
       {{"enabled", 1}},
       "Invalid argument `enabled` for command `set_automatic_sign_in`: expected a boolean, found "
       "number."},
      {"set_automatic_sign_in", nullptr,
       "Command `set_automatic_sign_in` is missing its required argument `enabled`."},
      {"set_background_running", Json::object(),
       "Command `set_background_running` is missing its required argument `enabled`."},
      {"set_native_notifications",
       {{"changes", true}},
       "Command `set_native_notifications` is missing its required argument `intelligence`."},
      {"set_native_notifications",
       {{"changes", "yes"}},
       "Invalid argument `changes` for command `set_native_notifications`: expected a boolean, "
       "found string."},
      {"save_download",
       {{"filename", "a.txt"}},
       "Command `save_download` is missing its required argument `bodyBase64`."},
      {"save_download",
       {{"bodyBase64", 5}},
       "Command `save_download` is missing its required argument `filename`."},
      {"save_download",
       {{"filename", nullptr}, {"bodyBase64", "aGk="}},
       "Invalid argument `filename` for command `save_download`: expected a string, found null."},
      {"open_external", Json::array({"https://example.com/"}),
       "Command `open_external` is missing its required argument `url`."},
      {"open_external",
       {{"url", {{"href", "https://example.com/"}}}},
       "Invalid argument `url` for command `open_external`: expected a string, found object."},
  };
  for (const auto& c : cases) {
    auto answer = call(c.name, c.args);
    ASSERT_TRUE(answer.has_value()) << c.name;
    ASSERT_FALSE(answer->has_value()) << c.name << " " << c.args.dump();
    EXPECT_EQ(answer->error(), c.error);
  }
  EXPECT_TRUE(launcher_->opened.empty());
  EXPECT_FALSE(fs::exists(dir_ / "data"));
  EXPECT_FALSE(state_->automatic_sign_in.load());
}

TEST_F(DispatcherTest, IgnoresMembersNoArgumentReads) {
  auto config = call("desktop_config", {{"unrelated", 1}, {"apiBaseUrl", "https://evil.test"}});
  ASSERT_TRUE(config && config->has_value());
  // An address sent by the caller does not become the configured one: it stays null, as the state
  // has none.
  EXPECT_EQ((**config)["apiBaseUrl"], nullptr);
  EXPECT_EQ((**config)["platform"], "windows");

  auto settings = call("set_native_notifications",
                       {{"changes", true}, {"intelligence", true}, {"permission", "granted"}});
  ASSERT_TRUE(settings && settings->has_value());
  // Comparing the dumped text pins the order of the members as well as their values. The "granted"
  // sent along is ignored, and both switches stay off although true was asked for.
  EXPECT_EQ((**settings).dump(),
            R"({"changes":false,"intelligence":false,"permission":"unavailable"})");
}

TEST_F(DispatcherTest, SignInCommandsReachTheirBodies) {
  // Without sign-in configured every browser sign-in answers the same sentence.
  for (const char* name : {"sign_in", "sign_in_browser", "switch_organization"}) {
    auto answer = call(name, Json::object());
    ASSERT_TRUE(answer && !answer->has_value()) << name;
    // This sentence comes from the body; a dropped command would say "Sign-in could not be
    // completed." The next name is sent right after this answer, so the turn must be over by then
    // or that name would be refused as already in progress.
    EXPECT_EQ(answer->error(), "Sign-in is not configured.") << name;
  }
  EXPECT_TRUE(launcher_->opened.empty());
}

// Adds what a browser sign-in needs: a configured provider address, a launcher under the test's
// control and a download folder inside dir_. The base SetUp has to run first, since it creates
// both dir_ and state_.
class DispatcherSignInTest : public DispatcherTest {
 protected:
  void SetUp() override {
    DispatcherTest::SetUp();
    state_->browser_launcher = browser_;
    state_->download_folder = std::make_shared<FixedDownloadFolder>(dir_ / "downloads");
    // Names under .test are reserved and lead to no real provider, so tests with this
    // configuration can look at the authorize address but get no token. Those that need answers
    // replace it with the fake provider's configuration.
    state_->oauth_config = std::make_shared<const shell::OAuthConfig>(
        shell::OAuthConfig{"https://auth.example.test", "QvDesktopTest001"});
  }
  void TearDown() override {
    // release_ is empty unless the xdg-open script was installed. Writing the file ends the
    // scripts still looping, and it has to happen before the base TearDown removes the folder it
    // lies in.
    if (!release_.empty()) std::ofstream(release_) << "go";
    // old_path_ doubles as the mark that PATH was changed: the installer fills it even when PATH
    // was unset, so empty means there is nothing to put back.
    if (!old_path_.empty()) ::setenv("PATH", old_path_.c_str(), 1);
    DispatcherTest::TearDown();
  }

  // Puts first on PATH an xdg-open that notes its address in started_ and then runs until the
  // test ends, as one that runs the browser in the foreground does.
  void install_xdg_open_that_never_returns() {
    release_ = dir_ / "release";
    started_ = dir_ / "started";
    const fs::path bin = dir_ / "bin";
    fs::create_directories(bin);
    // The script appends its address, so several running copies share one file with a line each.
    // It then checks every 0.05 s and ends when the release file appears or the test folder is
    // gone, so it does not outlive the test even if one of the two is missed. The stream is a
    // temporary, closed at the end of this statement, before the file is made executable.
    std::ofstream(bin / "xdg-open")
        << "#!/bin/sh\necho \"$1\" >> '" << started_.string() << "'\nwhile [ -d '" << dir_.string()
        << "' ] && [ ! -e '" << release_.string() << "' ]; do sleep 0.05; done\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // The earlier PATH stays behind the new folder because the script itself needs `sleep` from
    // it. The fallback serves the same purpose when PATH is unset.
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (bin.string() + ":" + old_path_).c_str(), 1);
  }
  // The addresses that xdg-open was started with, once there are `n` of them (ten seconds at
  // most).
  std::vector<std::string> wait_for_started(std::size_t n) {
    // The scripts are separate processes with no way to signal the test, so their file is read
    // again from the start every 5 ms. At the deadline the list is returned as it is, perhaps too
    // short, and callers check its size.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> started;
    while (true) {
      started.clear();
      std::istringstream lines(read_file(started_));
      for (std::string line; std::getline(lines, line);) started.push_back(line);
      if (started.size() >= n || std::chrono::steady_clock::now() >= deadline) return started;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Starts a browser sign-in whose browser opens but whose user never comes back; returns the
  // port of its waiting listener.
  int start_waiting_sign_in(CommandAnswerProbe& probe) {
    // Released before the dispatch, so the launcher answers as soon as it is asked and the sign-in
    // goes on to wait for the user.
    browser_->release(true);
    EXPECT_TRUE(dispatch_command(*state_, runtime_, command_thread_, "sign_in_browser",
                                 Json::object(), probe.responder()));
    const auto url = browser_->wait_for_open(1);
    EXPECT_TRUE(url.has_value());
    return url ? listener_port(*url) : 0;
  }

  // Dispatches and waits at most a second: long enough for any answer that does not wait on the
  // sign-in, far short of the listener's wait for the user.
  std::optional<CommandAnswer> call_quickly(std::string_view name, const Json& args) {
    // Unlike `call`, this records no failure when the answer is late: it returns an empty result,
    // and the caller reports which command waited. An unhandled name does fail here.
    CommandAnswerProbe probe;
    EXPECT_TRUE(
        dispatch_command(*state_, runtime_, command_thread_, name, args, probe.responder()));
    return probe.wait(std::chrono::seconds(1));
  }

  std::string read_file(const fs::path& path) {
    // A file that does not exist reads as an empty string, which lets wait_for_started begin
    // before the first script has run.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::shared_ptr<HeldLauncher> browser_ = std::make_shared<HeldLauncher>();
  fs::path started_;
  fs::path release_;
  std::string old_path_;
};

// xdg-open may run the browser in the foreground and never return. Links opened that way are
// each handed over, however many there are, and leave the browser to the sign-in.
TEST_F(DispatcherSignInTest, LinksWhoseXdgOpenNeverReturnsLeaveTheBrowserToTheSignIn) {
  install_xdg_open_that_never_returns();
  state_->browser_launcher = std::make_shared<shell::XdgOpenLauncher>();
  // All nine links are sent before the first answer is awaited, so their programs run side by
  // side; none of them ends before TearDown.
  std::vector<CommandAnswerProbe> links(9);
  for (std::size_t i = 0; i < links.size(); ++i) {
    ASSERT_TRUE(dispatch_command(*state_, runtime_, command_thread_, "open_external",
                                 {{"url", "https://example.com/" + std::to_string(i)}},
                                 links[i].responder()));
  }
  for (std::size_t i = 0; i < links.size(); ++i) {
    // Handed over after the launcher's 5 s; twice that only so as to fail rather than hang.
    const auto answer = links[i].wait(std::chrono::seconds(10));
    ASSERT_TRUE(answer.has_value()) << "link " << i << " unanswered";
    // An answer holds either a JSON value or a sentence. Turning both into text, with "error: "
    // before a sentence, lets one comparison cover both and shows the actual answer on failure.
    EXPECT_EQ(*answer ? (*answer)->dump() : "error: " + answer->error(), "null") << "link " << i;
  }

  CommandAnswerProbe sign_in;
  ASSERT_TRUE(dispatch_command(*state_, runtime_, command_thread_, "sign_in_browser",
                               Json::object(), sign_in.responder()));
  auto started = wait_for_started(links.size() + 1);
  ASSERT_EQ(started.size(), links.size() + 1);
  // The links' programs were started in turn but note their addresses as they get to it.
  std::sort(started.begin(), started.end() - 1);
  for (std::size_t i = 0; i < links.size(); ++i) {
    EXPECT_EQ(started[i], "https://example.com/" + std::to_string(i));
  }
  EXPECT_TRUE(started.back().starts_with("https://auth.example.test/")) << started.back();
  // S256 is the PKCE challenge method, so its presence shows that the browser was given an
  // authorization request and not just some page of the provider.
  EXPECT_NE(started.back().find("code_challenge_method=S256"), std::string::npos);
  // Nobody comes back from this browser: refuse the consent in its place.
  const int port = listener_port(started.back());
  ASSERT_GT(port, 0);
  oauth::send_release_request(static_cast<std::uint16_t>(port));
  const auto answer = sign_in.wait(std::chrono::seconds(15));
  ASSERT_TRUE(answer.has_value());
  ASSERT_FALSE(answer->has_value());
  EXPECT_EQ(answer->error(), "Sign-in was cancelled.");
}

// What may hold a command up for seconds: a browser sign-in waiting for the user, a sign-out
// whose identity provider is slow to answer the revocation, launchers that never return.
enum class Holder { BrowserSignIn, SlowRevocation, LaunchersThatNeverReturn };

// GoogleTest appends the returned text to the test's name in place of a plain index. It has to be
// unique among the parameters and made of letters and digits, so no spaces or hyphens.
std::string holder_name(const ::testing::TestParamInfo<Holder>& info) {
  switch (info.param) {
    case Holder::BrowserSignIn:
      return "BrowserSignIn";
    case Holder::SlowRevocation:
      return "SlowRevocation";
    case Holder::LaunchersThatNeverReturn:
      return "LaunchersThatNeverReturn";
  }
  return "Unknown";
}

// Waits up to 10 s for a command to reach the identity provider.
void wait_for_first_request(const testing::FakeIdentityProvider& provider) {
  // Running out of time is not reported here; callers assert the request count straight
  // afterwards.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (provider.request_count() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The fixture already inherits ::testing::Test through DispatcherSignInTest, so the parameter
// comes from WithParamInterface; TestWithParam would bring in a second Test base.
class NothingWaitsTest : public DispatcherSignInTest, public ::testing::WithParamInterface<Holder> {
 protected:
  // A sign-out that has reached the identity provider, which answers after `delay`.
  void start_slow_sign_out(CommandAnswerProbe& probe, std::chrono::milliseconds delay) {
    // The browser plays no part in the sign-out. It is released for the link opened later, which
    // would otherwise sit in the launcher for up to ten seconds.
    browser_->release(true);
    provider_.delay_answers(delay);
    state_->oauth_config = provider_.config();
    ASSERT_TRUE(signin::save_stored_credentials(state_->credential_store,
                                                {"saved-access", "saved-refresh", 4102444800})
                    .has_value());
    // Saved by an earlier run and not restored yet: the first desktop_config with automatic
    // sign-in on restores it, behind the refresh lock.
    ASSERT_TRUE(dispatch_command(*state_, runtime_, command_thread_, "sign_out", Json::object(),
                                 probe.responder()));
    wait_for_first_request(provider_);
    // One request means the sign-out has its turn and is now waiting for the delayed answer, so
    // what the test sends next really does overlap with it.
    ASSERT_EQ(provider_.request_count(), 1u);
  }

  // xdg-open programs that run until the test ends, at most `max_running` of them; the browser
  // sign-in and one link are waiting on them, so the launcher is full.
  void start_launchers_that_never_return(CommandAnswerProbe& sign_in, CommandAnswerProbe& link) {
    install_xdg_open_that_never_returns();
    // The 30 seconds outlast the quick calls that follow, so the two held commands stay unanswered
    // meanwhile. The limit of 2 is what makes the launcher full once the sign-in and the link have
    // each started a program.
    xdg_open_ = std::make_shared<shell::XdgOpenLauncher>(std::chrono::seconds(30), 2);
    state_->browser_launcher = xdg_open_;
    ASSERT_TRUE(dispatch_command(*state_, runtime_, command_thread_, "sign_in_browser",
                                 Json::object(), sign_in.responder()));
    ASSERT_TRUE(dispatch_command(*state_, runtime_, command_thread_, "open_external",
                                 {{"url", "https://example.com/held"}}, link.responder()));
    // Once both have started their xdg-open, a third address finds the launcher full.
    ASSERT_EQ(wait_for_started(2).size(), 2u);
  }

  testing::FakeIdentityProvider provider_;
  // The same launcher that state_ uses, kept under its own type so that the test can call stop()
  // on it.
  std::shared_ptr<shell::XdgOpenLauncher> xdg_open_;
};

// While one command waits on the user, the network or a program, a sign-in command is refused at
// once and every other command answers as it would without it, in the order it was sent.
TEST_P(NothingWaitsTest, EveryOtherCommandAnswersAtOnce) {
  const Holder holder = GetParam();
  CommandAnswerProbe held;
  CommandAnswerProbe held_link;
  switch (holder) {
    case Holder::BrowserSignIn:
      ASSERT_GT(start_waiting_sign_in(held), 0);
      break;
    case Holder::SlowRevocation:
      start_slow_sign_out(held, std::chrono::seconds(3));
      break;
    case Holder::LaunchersThatNeverReturn:
      start_launchers_that_never_return(held, held_link);
      break;
  }
  // An ASSERT that fails inside a start helper leaves only that helper. Without this check the
  // test would go on with nothing being held.
  if (HasFatalFailure()) return;

  struct Case {
    std::string name;
    Json args;
    std::string answer;  // the JSON answer, or "error: " and the sentence
  };
  const std::string config =
      R"({"apiBaseUrl":null,"oauthConfigured":true,"signedIn":false,"automaticSignIn":%s,)"
      R"("backgroundRunning":false,"platform":"windows","backgroundSupported":false,)"
      R"("nativeNotificationsSupported":false})";
  // Works on a copy so that the template keeps its placeholder for the next call. The two
  // characters of %s become the flag: config_with("true") gives "automaticSignIn":true.
  const auto config_with = [&](const char* automatic) {
    std::string text = config;
    text.replace(text.find("%s"), 2, automatic);
    return text;
  };
  // A full launcher refuses the link at once rather than starting one more program.
  const std::string link_answer =
      holder == Holder::LaunchersThatNeverReturn ? "error: The link could not be opened." : "null";
  // A row is sent only after the one before it has been answered, so the order matters: automatic
  // sign-in is switched on, shows as true in the next desktop_config, and is switched off again
  // before the later rows.
  const std::vector<Case> cases = {
      {"sign_in", Json::object(), "error: Sign-in is already in progress."},
      {"sign_in_browser", Json::object(), "error: Sign-in is already in progress."},
      {"switch_organization", Json::object(), "error: Sign-in is already in progress."},
      {"sign_out", Json::object(), "error: Sign-in is already in progress."},
      // With automatic sign-in on, desktop_config restores the saved sign-in once, behind the
      // refresh lock; a sign-out in progress has already taken the saved sign-in away.
      {"set_automatic_sign_in", {{"enabled", true}}, "null"},
      {"desktop_config", Json::object(), config_with("true")},
      {"set_automatic_sign_in", {{"enabled", false}}, "null"},
      {"desktop_config", Json::object(), config_with("false")},
      {"save_download",
       {{"filename", "report.pdf"}, {"bodyBase64", "JVBERg=="}},
       Json((dir_ / "downloads" / "report.pdf").string()).dump()},
      {"open_external", {{"url", "https://example.com/"}}, link_answer},
      {"set_background_running",
       {{"enabled", true}},
       "error: Background running is not available on this platform yet."},
      {"native_notification_settings", Json::object(),
       R"({"changes":false,"intelligence":false,"permission":"unavailable"})"},
      {"set_native_notifications",
       {{"changes", true}, {"intelligence", false}},
       R"({"changes":false,"intelligence":false,"permission":"unavailable"})"},
      {"access_token", Json::object(), "null"},
      {"api_request",
       {{"request", {{"method", "GET"}, {"url", "https://x.test/"}, {"headers", Json::array()}}}},
       "error: The API address is not configured."},
  };
  for (const auto& c : cases) {
    const auto answer = call_quickly(c.name, c.args);
    ASSERT_TRUE(answer.has_value()) << c.name << " waited";
    EXPECT_EQ(*answer ? (*answer)->dump() : "error: " + answer->error(), c.answer) << c.name;
  }
  // For the slow sign-out this also sets a time limit: all the calls above have to be over within
  // its three seconds, although each may take up to one. Added rows use up part of that margin.
  EXPECT_EQ(held.count(), 0u) << "the command holding things up was disturbed";
  // These four bytes are what the body "JVBERg==" stands for, so the save wrote the decoded
  // content and not the text it was sent.
  EXPECT_EQ(read_file(dir_ / "downloads" / "report.pdf"), "%PDF");

  switch (holder) {
    case Holder::BrowserSignIn:
      EXPECT_EQ(browser_->opened_count(), 2u);  // the sign-in's browser and the link
      // The waiting sign-in watches for the stop. A true result means that its thread was joined,
      // so its answer is already there when the next line asks for it.
      ASSERT_TRUE(command_thread_.stop(std::chrono::seconds(5)));
      EXPECT_EQ(held.wait()->error(), "Sign-in was cancelled.");
      break;
    case Holder::SlowRevocation: {
      // This holder is left to finish by itself. Its revocation still succeeds, which shows that
      // the refused sign-in commands and the other calls did not cut it short.
      const auto signed_out = held.wait(std::chrono::seconds(10));
      ASSERT_TRUE(signed_out && signed_out->has_value());
      EXPECT_EQ((*signed_out)->dump(), R"({"revocation":"revoked"})");
      EXPECT_FALSE(state_->signed_in.load());
      break;
    }
    case Holder::LaunchersThatNeverReturn:
      EXPECT_EQ(held_link.count(), 0u);
      // Ending the launcher lets go of the two commands that wait on its programs. The command
      // thread is stopped after that, and once it has stopped both must have been answered.
      xdg_open_->stop();
      ASSERT_TRUE(command_thread_.stop(std::chrono::seconds(5)));
      EXPECT_EQ(held_link.wait()->error(), "The link could not be opened.");
      EXPECT_EQ(held.count(), 1u);
      break;
  }
}

// Makes one test per holder, named like
// Holders/NothingWaitsTest.EveryOtherCommandAnswersAtOnce/SlowRevocation. A new holder needs an
// entry here, a name in holder_name and a case in both switches of the test.
INSTANTIATE_TEST_SUITE_P(Holders, NothingWaitsTest,
                         ::testing::Values(Holder::BrowserSignIn, Holder::SlowRevocation,
                                           Holder::LaunchersThatNeverReturn),
                         holder_name);

// The first desktop_config with automatic sign-in on restores the saved sign-in, which may wait on
// the identity provider: it answers once the restore ends, and nothing queued behind it waits.
TEST_F(DispatcherSignInTest, ARestoreWaitingOnTheProviderHoldsNoOtherCommand) {
  testing::FakeIdentityProvider provider;
  provider.answer_token(200, R"({"access_token":"fresh","token_type":"Bearer",)"
                             R"("expires_in":3600,"refresh_token":"fresh-refresh"})");
  // The two seconds are the window in which the calls below must all be answered, because the
  // first command is then checked to be still unanswered.
  provider.delay_answers(std::chrono::seconds(2));
  state_->oauth_config = provider.config();
  // Set on the state directly and not by a command, so the desktop_config sent below is the first
  // command and therefore the one that restores.
  state_->automatic_sign_in = true;
  // Saved by an earlier run, its access token long expired: restoring it takes a refresh.
  ASSERT_TRUE(signin::save_stored_credentials(state_->credential_store,
                                              {"saved-access", "saved-refresh", 1})
                  .has_value());

  CommandAnswerProbe first;
  ASSERT_TRUE(dispatch_command(*state_, runtime_, command_thread_, "desktop_config", Json::object(),
                               first.responder()));
  wait_for_first_request(provider);
  // The request that has arrived is the token refresh, so the restore is now under way and waiting
  // on the provider.
  ASSERT_EQ(provider.request_count(), 1u);

  const auto config = [](const char* signed_in) {
    return std::string(R"({"apiBaseUrl":null,"oauthConfigured":true,"signedIn":)") + signed_in +
           R"(,"automaticSignIn":true,"backgroundRunning":false,"platform":"windows",)"
           R"("backgroundSupported":false,"nativeNotificationsSupported":false})";
  };
  const struct {
    std::string name;
    Json args;
    std::string answer;
  } cases[] = {
      // While the restore runs, a second caller is told what it has found so far.
      {"desktop_config", Json::object(), config("false")},
      {"save_download",
       {{"filename", "report.pdf"}, {"bodyBase64", "JVBERg=="}},
       Json((dir_ / "downloads" / "report.pdf").string()).dump()},
      {"native_notification_settings", Json::object(),
       R"({"changes":false,"intelligence":false,"permission":"unavailable"})"},
  };
  for (const auto& c : cases) {
    const auto answer = call_quickly(c.name, c.args);
    ASSERT_TRUE(answer.has_value()) << c.name << " waited";
    EXPECT_EQ(*answer ? (*answer)->dump() : "error: " + answer->error(), c.answer) << c.name;
  }
  EXPECT_EQ(first.count(), 0u);

  const auto restored = first.wait(std::chrono::seconds(10));
  ASSERT_TRUE(restored && restored->has_value());
  EXPECT_EQ((*restored)->dump(), config("true"));
  EXPECT_TRUE(state_->signed_in.load());
  EXPECT_EQ(call_quickly("desktop_config", Json::object())->value().dump(), config("true"));
  // The desktop_config just above came after the restore and reported signed in without another
  // refresh: the restore happens once, and the provider was asked a single time.
  EXPECT_EQ(provider.request_count(), 1u);
}

// Sign-in commands sent together: exactly one runs, every other is refused at once.
TEST_F(DispatcherSignInTest, SignInCommandsSentTogetherRunOneAtATime) {
  // Released first so that the sign-in that wins the turn gets past the launcher and then keeps
  // the turn while it waits for a user who never comes.
  browser_->release(true);
  std::vector<std::unique_ptr<CommandAnswerProbe>> probes;
  for (const char* name : {"sign_in_browser", "switch_organization", "sign_in", "sign_in_browser",
                           "switch_organization", "sign_out"}) {
    probes.push_back(std::make_unique<CommandAnswerProbe>());
    ASSERT_TRUE(dispatch_command(*state_, runtime_, command_thread_, name, Json::object(),
                                 probes.back()->responder()));
    // Refused by the caller itself, before anything was started for it.
    if (probes.size() > 1) {
      EXPECT_EQ(probes.back()->count(), 1u) << name;
    }
  }
  ASSERT_TRUE(browser_->wait_for_open(1).has_value());
  std::size_t refused = 0;
  for (auto& probe : probes) {
    // The sign-in that has the turn gives no answer within this second and is passed over; the
    // others were answered when they were sent, so their wait ends at once.
    if (const auto answer = probe->wait(std::chrono::seconds(1))) {
      ASSERT_FALSE(answer->has_value());
      EXPECT_EQ(answer->error(), "Sign-in is already in progress.");
      ++refused;
    }
  }
  // Six commands were sent, so five must have been refused, sign_out among them, as it shares the
  // turn with the sign-ins.
  EXPECT_EQ(refused, probes.size() - 1);
  EXPECT_EQ(browser_->opened_count(), 1u);
  // Ends the remaining sign-in while its probe still exists: the probes are locals and are
  // destroyed before the fixture's command thread.
  ASSERT_TRUE(command_thread_.stop(std::chrono::seconds(5)));
}

// The window closes while a browser sign-in waits: the sign-in gives up and closes its listener,
// and what the commands sent meanwhile saved is there in full.
TEST_F(DispatcherSignInTest, ClosingDuringASignInEndsItAndKeepsWhatOthersSaved) {
  CommandAnswerProbe sign_in;
  const int port = start_waiting_sign_in(sign_in);
  ASSERT_GT(port, 0);
  // 262144 bytes, large enough that a file cut short by the closing would show in the comparison
  // at the end.
  const std::string body(256 * 1024, 'q');
  const auto saved = call_quickly("save_download",
                                  {{"filename", "big.txt"}, {"bodyBase64", base64::encode(body)}});
  ASSERT_TRUE(saved && saved->has_value());
  const auto flag = call_quickly("set_automatic_sign_in", {{"enabled", true}});
  ASSERT_TRUE(flag && flag->has_value());

  EXPECT_TRUE(command_thread_.stop(std::chrono::seconds(5)));
  // No wait is needed before counting: the stop returned true, so the sign-in's thread has been
  // joined and its answer given.
  ASSERT_EQ(sign_in.count(), 1u);
  EXPECT_EQ(sign_in.wait()->error(), "Sign-in was cancelled.");
  // A refused connection shows that the listener's port was closed with the sign-in.
  EXPECT_FALSE(testing::LoopbackClient(static_cast<std::uint16_t>(port)).connected());
  EXPECT_FALSE(state_->signed_in.load());
  // The cancelled sign-in leaves the automatic sign-in flag alone, both in memory and in the file,
  // because a separate command had set it.
  EXPECT_TRUE(state_->automatic_sign_in.load());
  EXPECT_EQ(read_file(state_->automatic_sign_in_path), "enabled\n");
  EXPECT_EQ(read_file(dir_ / "downloads" / "big.txt"), body);
}

// Even asking to turn it off gets the refusal, so the answer does not depend on the argument and
// the flag stays false.
TEST_F(DispatcherTest, BackgroundRunningIsRefusedWhateverItAsks) {
  for (const bool enabled : {true, false}) {
    auto answer = call("set_background_running", {{"enabled", enabled}});
    ASSERT_TRUE(answer && !answer->has_value());
    EXPECT_EQ(answer->error(), "Background running is not available on this platform yet.");
  }
  EXPECT_FALSE(state_->background_running.load());
}

TEST_F(DispatcherTest, OpensLinksThroughTheStatesLauncher) {
  auto opened = call("open_external", {{"url", " HTTPS://Example.com "}});
  ASSERT_TRUE(opened && opened->has_value());
  EXPECT_EQ(**opened, nullptr);
  auto refused = call("open_external", {{"url", "http://localhost:1420/"}});
  ASSERT_TRUE(refused && !refused->has_value());
  EXPECT_EQ(refused->error(), "The link could not be opened.");
  EXPECT_EQ(launcher_->opened, std::vector<std::string>{"https://example.com/"});
}

TEST_F(DispatcherTest, SavesDownloadsUnderTheHomeFolder) {
  const char* old_profile = std::getenv("USERPROFILE");
  ASSERT_EQ(old_profile, nullptr) << "the test expects USERPROFILE unset";
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", dir_.c_str(), 1);
  // This fixture sets no download folder, so the file goes to Downloads under HOME. The folder
  // part of "../Report.pdf" is dropped and the file lands inside Downloads, not beside it. `call`
  // waits for the answer, so both saves are over before HOME is put back.
  auto saved = call("save_download", {{"filename", "../Report.pdf"}, {"bodyBase64", "JVBERg=="}});
  // The same body without its padding: six characters where base64 needs a multiple of four, so
  // the download is refused rather than decoded leniently.
  auto bad = call("save_download", {{"filename", "x.pdf"}, {"bodyBase64", "JVBERg"}});
  ::setenv("HOME", old_home.c_str(), 1);
  ASSERT_TRUE(saved && saved->has_value());
  EXPECT_EQ(**saved, Json((dir_ / "Downloads" / "Report.pdf").string()));
  ASSERT_TRUE(bad && !bad->has_value());
  EXPECT_EQ(bad->error(), "The download could not be completed.");
}

TEST_F(DispatcherTest, ApiRequestAnswersArgumentErrorsFromItsTask) {
  struct Case {
    Json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {Json::object(), "Command `api_request` is missing its required argument `request`."},
      {{{"request", Json::array({"GET", "https://x.test", Json::array()})}},
       "Invalid argument `request` for command `api_request`: expected an array of 4 elements, "
       "found 3."},
      {{{"request", {{"method", "GET"}, {"url", "https://x.test"}, {"headers", {{"a"}}}}}},
       "Invalid argument `request` for command `api_request`: each member of `headers` must be a "
       "[name, value] pair of two strings."},
  };
  for (const auto& c : cases) {
    CommandAnswerProbe probe;
    // The dispatch succeeds even with wrong arguments, because the task reads them later. The
    // error therefore arrives through the responder and not as a false result.
    ASSERT_TRUE(dispatch_command(*state_, runtime_, command_thread_, "api_request", c.args,
                                 probe.responder()));
    auto answer = probe.wait();
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->has_value());
    EXPECT_EQ(answer->error(), c.error);
  }
}

TEST_F(DispatcherTest, ApiRequestRefusalsAreItsTwoSentences) {
  const auto request = [](std::string method, std::string url) {
    return Json{{"request", {{"method", method}, {"url", url}, {"headers", Json::array()}}}};
  };
  auto unconfigured = call("api_request", request("GET", "https://api.example.test/v1/x"));
  ASSERT_TRUE(unconfigured && !unconfigured->has_value());
  EXPECT_EQ(unconfigured->error(), "The API address is not configured.");

  state_->api_base_url = "https://api.example.test";
  // The configured address is a plain text prefix of this one: "api.example.test" also begins
  // "api.example.testing". The refusal shows that the host has to match as a whole.
  auto outside = call("api_request", request("GET", "https://api.example.testing/v1/x"));
  ASSERT_TRUE(outside && !outside->has_value());
  EXPECT_EQ(outside->error(), "The API address is not configured.");
  // This address lies under the configured one, so it passes the address check, and the method
  // alone brings the other sentence.
  auto method = call("api_request", request("HEAD", "https://api.example.test/v1/x"));
  ASSERT_TRUE(method && !method->has_value());
  EXPECT_EQ(method->error(), "The request could not be sent.");
}

TEST_F(DispatcherTest, ApiRequestAnswersTheCompactRecord) {
  testing::LoopbackHttpServer server;
  server.server().Get("/api/v1/hello", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("x-quorvane-workspace", "0F8FAD5B-D9CB-469F-A165-70867728950E");
    res.set_content("hi", "text/plain");
  });
  server.start();
  state_->api_base_url = server.url("/api");
  // The request may also be given by position, as method, url, headers and a fourth element, here
  // null. The method is accepted in lower case.
  auto answer = call("api_request", Json::parse(R"({"request":["get",")" +
                                                server.url("/api/v1/hello") + R"(",[],null]})"));
  ASSERT_TRUE(answer && answer->has_value()) << answer->error();
  // The body "hi" comes back as "aGk=" in base64, and the workspace id from the response header is
  // turned to lower case.
  EXPECT_EQ((**answer).dump(), R"({"status":200,"contentType":"text/plain","bodyBase64":"aGk=",)"
                               R"("workspaceId":"0f8fad5b-d9cb-469f-a165-70867728950e"})");
}

TEST_F(DispatcherTest, AccessTokenIsAnsweredFromItsTask) {
  // Without sign-in configured the answer is null, whatever is cached.
  auto answer = call("access_token", Json::object());
  ASSERT_TRUE(answer && answer->has_value());
  EXPECT_EQ(**answer, nullptr);
}

TEST(ResponderContract, AnswersExactlyOnceEvenWhenDroppedUnanswered) {
  CommandAnswerProbe dropped;
  { Responder r = dropped.responder(); }
  // The responder went out of scope in the block above without an answer, and its destructor gave
  // the default sentence exactly once.
  ASSERT_EQ(dropped.count(), 1u);
  EXPECT_EQ(dropped.wait()->error(), "The request could not be sent.");

  CommandAnswerProbe moved;
  {
    Responder first = moved.responder();
    // This sentence is a fallback for a responder that is dropped. It moves on to `second` but is
    // never sent, because a real answer is given there.
    first.set_unanswered_sentence("The download could not be completed.");
    Responder second = std::move(first);
    EXPECT_FALSE(first.pending());
    // Answering uses the responder up, hence the call on an rvalue; afterwards nothing is pending
    // and its destructor stays silent.
    std::move(second).answer(Json("done"));
    EXPECT_FALSE(second.pending());
  }
  // Two responders were destroyed in the block, one emptied by the move and one already answered,
  // and neither added a second answer.
  ASSERT_EQ(moved.count(), 1u);
  EXPECT_EQ(**moved.wait(), "done");

  CommandAnswerProbe sentence;
  {
    Responder r = sentence.responder();
    // Replaces the default sentence, so the drop at the end of this block answers with it. This is
    // how a command that ends unrun can report a sentence of its own.
    r.set_unanswered_sentence("The saved sign-in could not be refreshed.");
  }
  EXPECT_EQ(sentence.wait()->error(), "The saved sign-in could not be refreshed.");
}

}  // namespace
}  // namespace quorvane::commands
