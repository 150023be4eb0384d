/*
 * Runs start_desktop_app from start to finish with a recording builder in place of the real window
 * system. The builder keeps the order of its calls, runs the setup step on a FakeApp and hands
 * that app a function to run while the loop is going; when this function returns, the window
 * counts as closed. Tests send commands through the recorded handler inside that function, then
 * check after the return what closing did to waiting commands, threads and saved settings. The
 * fixture points HOME at a temporary folder and clears the variables that would change the
 * configuration.
 */
#include "window/startup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "command_answer_probe.h"
#include "fake_app.h"
#include "fake_credential_store.h"
#include "loopback_client.h"
#include "signin/stored_credentials.h"
#include "silent_server.h"
#include "url/url.h"

namespace quorvane::window {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing_support::FakeApp;

// Hooks such as build_error and while_running must be set before start_desktop_app is called,
// because build() reads them.
class RecordingBuilder final : public AppBuilder {
 public:
  void register_service(std::string name) override { steps.push_back("service " + name); }
  // Only the address is kept. Tests read the state after start_desktop_app has returned, so it has
  // to live on past the run.
  void manage(shell::AppState& s) override {
    steps.push_back("manage");
    state = &s;
  }
  void set_command_handler(CommandHandler h) override {
    steps.push_back("handler");
    handler = std::move(h);
  }
  void set_setup(SetupStep s) override {
    steps.push_back("setup");
    setup = std::move(s);
  }
  std::expected<std::unique_ptr<App>, std::string> build(GeneratedContext context) override {
    steps.push_back("build");
    built_with = context.identity.product_name;
    // A build error returns before the setup step, so no window is created in that case.
    if (build_error) return std::unexpected(*build_error);
    auto app = std::make_unique<FakeApp>();
    app->run_status = 0;
    app->while_running = while_running;
    // A failed setup fails the whole build with the same message.
    if (auto done = setup(*app); !done) return std::unexpected(done.error());
    // The app is handed over to the caller, so its list of windows is copied here for the checks
    // made after the run.
    created = app->created;
    return app;
  }

  std::vector<std::string> steps;
  shell::AppState* state = nullptr;
  CommandHandler handler;
  SetupStep setup;
  std::optional<std::string> build_error;
  std::string built_with;
  std::vector<WindowSettings> created;
  std::function<void()> while_running;
};

// A browser that opens every address at once and lets the test wait for it; the user never
// comes back.
class WaitedForBrowser : public shell::BrowserLauncher {
 public:
  bool open(const std::string& url) override {
    // The command may open the address on another thread than the one waiting in the test, so both
    // sides take the lock.
    std::lock_guard lock(mutex_);
    urls_.push_back(url);
    opened_.notify_all();
    return true;
  }
  std::optional<std::string> wait_for_first() {
    std::unique_lock lock(mutex_);
    // The condition is tested before waiting, so an address opened earlier is not missed. After 10
    // seconds without one the result is empty, and a broken sign-in fails the test without hanging
    // it.
    if (!opened_.wait_for(lock, std::chrono::seconds(10), [&] { return !urls_.empty(); })) {
      return std::nullopt;
    }
    return urls_.front();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  std::vector<std::string> urls_;
};

class StartDesktopAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    home_ =
        std::filesystem::temp_directory_path() / ("quorvane-startup-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    // Clears values from the developer's shell or an earlier test, so that each test starts from
    // the default configuration.
    for (const char* name :
         {"APPDATA", "USERPROFILE", "QUORVANE_DESKTOP_CONFIG", "QUORVANE_API_BASE_URL",
          "QUORVANE_OAUTH_ISSUER", "QUORVANE_DESKTOP_OAUTH_CLIENT_ID"}) {
      unsetenv(name);
    }
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  StartupParts parts() {
    StartupParts p;
    // Notes the stack size of whichever thread builds the context, then builds an empty one. The
    // function holds `this`, so the parts must not outlive the fixture.
    p.build_context = [this] {
      pthread_attr_t attr;
      pthread_getattr_np(pthread_self(), &attr);
      pthread_attr_getstacksize(&attr, &context_stack_);
      pthread_attr_destroy(&attr);
      return make_generated_context({}, {});
    };
    return p;
  }

  std::filesystem::path home_;
  std::size_t context_stack_ = 0;
};

TEST_F(StartDesktopAppTest, RegistersInOrderBuildsAndRuns) {
  RecordingBuilder builder;
  EXPECT_EQ(start_desktop_app(builder, parts()), 0);
  EXPECT_THAT(builder.steps,
              ElementsAre("service notification", "manage", "handler", "setup", "build"));
  // Shows that the context was built on a thread with at least the required stack, not merely that
  // such a thread existed.
  EXPECT_GE(context_stack_, kContextThreadStackBytes);
  EXPECT_EQ(builder.built_with, "Quorvane");
  ASSERT_EQ(builder.created.size(), 1u);
  EXPECT_EQ(builder.created[0].label, "main");

  ASSERT_NE(builder.state, nullptr);
  EXPECT_EQ(builder.state->automatic_sign_in_path,
            home_ / "AppData" / "Roaming" / "io.quorvane.app" / "automatic-sign-in");
  EXPECT_FALSE(builder.state->automatic_sign_in);
}

TEST_F(StartDesktopAppTest, TheHandlerAnswersWhileTheLoopRuns) {
  RecordingBuilder builder;
  quorvane::testing::CommandAnswerProbe probe;
  builder.while_running = [&] {
    commands::Responder responder = probe.responder();
    // std::move is just a cast here: for an unknown command the handler returns false without
    // taking the responder, so the same one can serve the next call.
    EXPECT_FALSE(builder.handler("no_such_command", Json::object(), std::move(responder)));
    EXPECT_TRUE(responder.pending());  // left to the bridge to refuse
    EXPECT_TRUE(builder.handler("desktop_config", Json::object(), std::move(responder)));
    // Waits before the loop ends, so that closing cannot overtake the command and change its
    // answer.
    probe.wait();
  };
  EXPECT_EQ(start_desktop_app(builder, parts()), 0);
  const auto answer = probe.wait();
  // The outer value says whether an answer came at all, the inner one whether it was a result or
  // an error.
  ASSERT_TRUE(answer && answer->has_value());
  EXPECT_TRUE((*answer)->contains("apiBaseUrl"));
}

// The window closes while a browser sign-in waits for the user: the run ends, the sign-in gives up
// and its listener is closed, and what a command saved meanwhile stays saved.
TEST_F(StartDesktopAppTest, ClosingTheWindowEndsAWaitingBrowserSignIn) {
  auto browser = std::make_shared<WaitedForBrowser>();
  RecordingBuilder builder;
  quorvane::testing::CommandAnswerProbe probe;
  quorvane::testing::CommandAnswerProbe saved;
  std::optional<std::string> authorize_url;
  builder.while_running = [&] {
    EXPECT_TRUE(builder.handler("sign_in_browser", Json::object(), probe.responder()));
    // From here on the sign-in is known to be waiting for its user, which is the state the window
    // has to close in.
    authorize_url = browser->wait_for_first();
    // The second command must finish within a second while the first still waits, so one waiting
    // command may not hold up the others.
    EXPECT_TRUE(builder.handler("set_automatic_sign_in", {{"enabled", true}}, saved.responder()));
    EXPECT_TRUE(saved.wait(std::chrono::seconds(1)).has_value()) << "it waited for the sign-in";
  };
  StartupParts startup = parts();
  startup.services.browser_launcher = browser;
  EXPECT_EQ(start_desktop_app(builder, std::move(startup)), 0);

  ASSERT_EQ(probe.count(), 1u);
  EXPECT_EQ(probe.wait()->error(), "Sign-in was cancelled.");
  ASSERT_TRUE(authorize_url.has_value());
  // The redirect address is a percent-encoded parameter of the authorize address, so its colon
  // reads %3A and the port follows directly.
  constexpr std::string_view kLoopback = "127.0.0.1%3A";
  const auto at = authorize_url->find(kLoopback);
  ASSERT_NE(at, std::string::npos);
  // stoi stops at the first character that is no digit: "43127%2F" gives 43127.
  const int port = std::stoi(authorize_url->substr(at + kLoopback.size()));
  // A refused connection shows that the listener on that port is gone.
  EXPECT_FALSE(quorvane::testing::LoopbackClient(static_cast<std::uint16_t>(port)).connected());
  EXPECT_FALSE(builder.state->signed_in.load());
  ASSERT_EQ(saved.count(), 1u);
  EXPECT_TRUE(saved.wait()->has_value());
  std::ifstream flag(builder.state->automatic_sign_in_path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(flag), {}), "enabled\n");
}

// A browser whose user signs in at once: it hands the loopback listener a code for the state of
// the authorize address, without visiting the identity provider.
class SignedInAtOnceBrowser : public shell::BrowserLauncher {
 public:
  bool open(const std::string& authorize_url) override {
    const auto parsed = url::parse(authorize_url);
    // Without a query there is no redirect address to go back to, so the browser reports that it
    // could not open the page.
    if (!parsed || !parsed->query) return false;
    std::string redirect_uri;
    std::string state;
    for (const auto& [name, value] : url::form_urldecode(*parsed->query)) {
      if (name == "redirect_uri") redirect_uri = value;
      if (name == "state") state = value;
    }
    const auto redirect = url::parse(redirect_uri);
    if (!redirect || !redirect->port) return false;
    // The state goes back unchanged, which lets the listener match the call to its sign-in.
    // `returned` becomes true when the round trip brought back a value.
    returned = quorvane::testing::round_trip(
                   *redirect->port, "GET " + redirect->pathname() + "?code=c1&state=" + state +
                                        " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                   .has_value();
    return true;
  }
  // Atomic because open() may run on a command's thread while the test reads the value on its own.
  std::atomic<bool> returned{false};
};

// Threads of this process right now.
std::size_t thread_count() {
  // Linux keeps one entry in this folder for each thread of the process.
  return static_cast<std::size_t>(
      std::ranges::distance(std::filesystem::directory_iterator("/proc/self/task"),
                            std::filesystem::directory_iterator()));
}

// The window closes while a command waits on an identity provider that never answers: the token
// exchange of a browser sign-in, or the revocation of a sign-out. Closing ends the request, joins
// every thread the commands used and returns within its grace.
TEST_F(StartDesktopAppTest, ClosingEndsRequestsToAServiceThatNeverAnswers) {
  for (const std::string command : {"sign_in_browser", "sign_out"}) {
    SCOPED_TRACE(command);
    quorvane::testing::SilentServer provider;
    ASSERT_NE(provider.port(), 0);
    // The address has to be set before the start, as the configuration is read then. Each command
    // gets its own provider and port.
    setenv("QUORVANE_OAUTH_ISSUER", provider.url("").c_str(), 1);
    setenv("QUORVANE_DESKTOP_OAUTH_CLIENT_ID", "QvDesktopTest001", 1);
    auto store = std::make_shared<quorvane::testing::FakeCredentialStore>();
    // Gives sign_out a stored sign-in to revoke; the sign-in command gets the same store.
    ASSERT_TRUE(signin::save_stored_credentials(store, {"access", "refresh", 4102444800}));
    auto browser = std::make_shared<SignedInAtOnceBrowser>();
    StartupParts startup = parts();
    startup.services.credential_store = store;
    startup.services.browser_launcher = browser;

    RecordingBuilder builder;
    quorvane::testing::CommandAnswerProbe probe;
    std::chrono::steady_clock::time_point closed_at;
    builder.while_running = [&] {
      EXPECT_TRUE(builder.handler(command, Json::object(), probe.responder()));
      // Without this wait the window could close before any request was under way, and the test
      // would pass without testing the closing of one.
      EXPECT_TRUE(provider.wait_for_caller(std::chrono::seconds(10))) << "no request was sent";
      // The last act before the loop ends, so the time measured below covers the closing and not
      // the request before it.
      closed_at = std::chrono::steady_clock::now();
    };
    // Taken after the provider has started, so threads of its own are in both counts and an equal
    // count means that the run left none behind.
    const std::size_t threads_before = thread_count();
    EXPECT_EQ(start_desktop_app(builder, std::move(startup)), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - closed_at, kClosingGrace);
    EXPECT_EQ(thread_count(), threads_before) << "a thread outlived the closing";
    ASSERT_EQ(probe.count(), 1u);
    if (command == "sign_in_browser") {
      EXPECT_TRUE(browser->returned.load());
      EXPECT_FALSE(probe.wait()->has_value());
      EXPECT_FALSE(builder.state->signed_in.load());
    } else {
      // The sign-out still answers with a result, not an error, when the revocation is cut off,
      // and the stored credentials are erased exactly once.
      EXPECT_EQ((**probe.wait()).dump(), R"({"revocation":"unavailable"})");
      EXPECT_EQ(store->erases.load(), 1);
    }
  }
  unsetenv("QUORVANE_OAUTH_ISSUER");
  unsetenv("QUORVANE_DESKTOP_OAUTH_CLIENT_ID");
}

TEST_F(StartDesktopAppTest, AnUnreadableConfigurationStillOpensTheWindow) {
  // Names a file that does not exist, which makes reading the configuration fail.
  setenv("QUORVANE_DESKTOP_CONFIG", (home_ / "missing.json").c_str(), 1);
  const auto data = home_ / "AppData" / "Roaming" / "io.quorvane.app";
  std::filesystem::create_directories(data);
  // The temporary stream closes at the end of this statement, so the flag is on disk before the
  // start reads it.
  std::ofstream(data / "automatic-sign-in") << "enabled\n";

  RecordingBuilder builder;
  ::testing::internal::CaptureStderr();
  const int status = start_desktop_app(builder, parts());
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Cleared ahead of the ASSERT checks, which leave the test early when they fail.
  unsetenv("QUORVANE_DESKTOP_CONFIG");

  EXPECT_EQ(status, 0);
  // Compares the whole output: one line for the problem and nothing else, while the status stays
  // 0.
  EXPECT_EQ(err, "Quorvane desktop configuration: Desktop configuration could not be read.\n");
  ASSERT_EQ(builder.created.size(), 1u);
  ASSERT_NE(builder.state, nullptr);
  EXPECT_EQ(builder.state->api_base_url, std::nullopt);
  EXPECT_EQ(builder.state->oauth_config, nullptr);
  // The flag is read even when the configuration is unusable.
  EXPECT_TRUE(builder.state->automatic_sign_in);
}

TEST_F(StartDesktopAppTest, AFailedBuildIsReportedAndEndsAbnormally) {
  RecordingBuilder builder;
  // The builder fails before its setup step, so this error can come from the build alone.
  builder.build_error = "the web view could not be created";
  ::testing::internal::CaptureStderr();
  const int status = start_desktop_app(builder, parts());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(status, 0);
  EXPECT_THAT(err, HasSubstr("Quorvane failed to start: the web view could not be created\n"));
}

TEST(RunOnThreadWithStackTest, RunsAndJoins) {
  int ran = 0;
  // The function changes a local variable by reference and the next line reads it without a lock;
  // both rely on the thread having been joined before the call returns.
  EXPECT_TRUE(run_on_thread_with_stack(kContextThreadStackBytes, [&] { ++ran; }));
  EXPECT_EQ(ran, 1);
  // A stack the system refuses is reported, not run.
  EXPECT_FALSE(run_on_thread_with_stack(1, [&] { ++ran; }));
  // The count is still 1, so the function was not run on some other thread in place of the refused
  // one.
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace quorvane::window
