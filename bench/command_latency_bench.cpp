// How long queued commands wait while something slow is going on, and what a refused sign-in
// command costs the thread that dispatches it (the window's thread in the application), all
// through the real command handler. Prints figures; asserts nothing.
//
// 1. desktop_config (restoring once, automatic sign-in on) while a sign-out waits on an identity
//    provider that answers its revocation after 5 s; native_notification_settings as the control.
// 2. desktop_config after three links whose xdg-open never returns (a stand-in on PATH).
// 3. 10,000 sign_out refused while a browser sign-in waits, against 10,000 set_background_running
//    (refused on the queue), in alternating rounds of 1,000: time on the dispatching thread per
//    call, and until the last answer arrived.
// 4. Links whose xdg-open runs on long after it answered, opened in waves that fit the launcher's
//    bound (a stand-in on PATH that waits on a lock the benchmark holds): how many were refused,
//    the descriptors they hold, and the answer time of a link whose xdg-open exits at once with
//    none and with all of them running; then whether they are reaped once they end.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_thread.h"
#include "commands/dispatcher.h"
#include "commands/runtime.h"
#include "fake_credential_store.h"
#include "fake_identity_provider.h"
#include "shell/app_state_builder.h"
#include "shell/xdg_open_launcher.h"
#include "signin/stored_credentials.h"

namespace {

using namespace quorvane;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Counts answers and lets the caller wait for a number of them.
class Answers {
 public:
  commands::Responder responder() {
    return commands::Responder([this](commands::CommandAnswer answer) {
      std::lock_guard lock(mutex_);
      ++count_;
      if (!answer) ++refused_;
      arrived_.notify_all();
    });
  }
  std::size_t refused() {
    std::lock_guard lock(mutex_);
    return refused_;
  }
  bool wait_for(std::size_t n, std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] { return count_ >= n; });
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::size_t count_ = 0;
  std::size_t refused_ = 0;
};

// A browser that opens every address and whose user never comes back.
class SilentBrowser : public shell::BrowserLauncher {
 public:
  bool open(const std::string&) override { return true; }
};

struct World {
  fs::path dir;
  std::shared_ptr<testing::FakeCredentialStore> store =
      std::make_shared<testing::FakeCredentialStore>();
  std::unique_ptr<shell::AppState> state;
  commands::Runtime runtime{commands::RuntimeSettings{.workers = 2}};
  commands::CommandThread command_thread;

  explicit World(std::shared_ptr<shell::BrowserLauncher> browser) {
    std::string pattern = (fs::temp_directory_path() / "quorvane-latency-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    state = shell::build_app_state(shell::DesktopConfig{}, dir / "data" / "automatic-sign-in",
                                   false, shell::PlatformServices{store, std::move(browser), {}});
  }
  ~World() {
    (void)command_thread.stop(std::chrono::seconds(20));
    fs::remove_all(dir);
  }

  void send(const char* name, const Json& args, Answers& answers) {
    (void)commands::dispatch_command(*state, runtime, command_thread, name, args,
                                     answers.responder());
  }
  // Milliseconds until the command's answer arrived.
  double latency(const char* name, const Json& args = Json::object()) {
    Answers answers;
    const auto start = Clock::now();
    send(name, args, answers);
    answers.wait_for(1);
    return ms_since(start);
  }
};

void slow_revocation() {
  testing::FakeIdentityProvider provider;
  provider.delay_answers(std::chrono::seconds(5));
  World world(std::make_shared<SilentBrowser>());
  world.state->oauth_config = provider.config();
  // Saved by an earlier run; this run has not restored it yet.
  (void)signin::save_stored_credentials(world.store, {"access", "refresh", 4102444800});
  Answers sign_out;
  world.send("sign_out", Json::object(), sign_out);
  while (provider.request_count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double control = world.latency("native_notification_settings");
  (void)world.latency("set_automatic_sign_in", {{"enabled", true}});
  const double config = world.latency("desktop_config");
  std::printf("during a 5 s revocation: desktop_config %.2f ms, control %.2f ms\n", config,
              control);
  sign_out.wait_for(1);
}

void launchers_that_never_return() {
  World world(std::make_shared<shell::XdgOpenLauncher>());
  const fs::path bin = world.dir / "bin";
  fs::create_directories(bin);
  const fs::path release = world.dir / "release";
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nwhile [ -d '" << world.dir.string()
                                  << "' ] && [ ! -e '" << release.string()
                                  << "' ]; do sleep 0.05; done\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
  Answers links;
  for (int i = 0; i < 3; ++i) {
    world.send("open_external", {{"url", "https://example.com/" + std::to_string(i)}}, links);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double config = world.latency("desktop_config");
  std::printf("after 3 links whose xdg-open never returns: desktop_config %.2f ms\n", config);
  std::ofstream(release) << "go";
  links.wait_for(3);
  ::setenv("PATH", old_path.c_str(), 1);
}

void refused_sign_ins() {
  World world(std::make_shared<SilentBrowser>());
  world.state->oauth_config = std::make_shared<const shell::OAuthConfig>(
      shell::OAuthConfig{"https://auth.example.test", "QvDesktopTest001"});
  Answers sign_in;
  world.send("sign_in_browser", Json::object(), sign_in);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  constexpr int kRounds = 10;
  constexpr int kPerRound = 1000;
  double dispatch_ms[2] = {0, 0};
  double answered_ms[2] = {0, 0};
  const char* names[2] = {"sign_out", "set_background_running"};
  for (int round = 0; round < 2 * kRounds; ++round) {
    const int side = round % 2;
    Answers answers;
    const Json args = side == 0 ? Json::object() : Json{{"enabled", true}};
    const auto start = Clock::now();
    for (int i = 0; i < kPerRound; ++i) world.send(names[side], args, answers);
    dispatch_ms[side] += ms_since(start);
    answers.wait_for(kPerRound);
    answered_ms[side] += ms_since(start);
  }
  const int calls = kRounds * kPerRound;
  for (int side = 0; side < 2; ++side) {
    std::printf(
        "%d x %-22s on the dispatching thread %.2f us per call; all answered after %.0f ms\n",
        calls, names[side], dispatch_ms[side] * 1000.0 / calls, answered_ms[side]);
  }
  (void)world.command_thread.stop(std::chrono::seconds(5));
  sign_in.wait_for(1);
}

long open_descriptors() {
  return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

void long_lived_launchers() {
  constexpr int kLongLived = 256;
  constexpr int kWave = static_cast<int>(shell::XdgOpenLauncher::kMaxHandingOver);
  constexpr int kSamples = 30;
  World world(std::make_shared<shell::XdgOpenLauncher>(std::chrono::milliseconds(100)));
  const fs::path bin = world.dir / "bin";
  fs::create_directories(bin);
  const fs::path lock_path = world.dir / "lock";
  const int lock = ::open(lock_path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return;
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\ncase \"$1\" in */ends) exit 0;; esac\n"
                                  << "exec flock -s '" << lock_path.string() << "' true\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);

  const auto quick_link_ms = [&] {
    std::vector<double> samples;
    for (int i = 0; i < kSamples; ++i) {
      samples.push_back(world.latency("open_external", {{"url", "https://example.com/ends"}}));
    }
    std::ranges::sort(samples);
    return samples[samples.size() / 2];
  };
  const double alone = quick_link_ms();
  const long descriptors_before = open_descriptors();
  std::size_t refused = 0;
  for (int sent = 0; sent < kLongLived; sent += kWave) {
    Answers wave;
    for (int i = 0; i < kWave; ++i) {
      world.send("open_external", {{"url", "https://example.com/stays"}}, wave);
    }
    wave.wait_for(kWave);
    refused += wave.refused();
  }
  const long beside_them = open_descriptors();
  const double beside = quick_link_ms();
  std::printf(
      "%d links whose xdg-open runs on, in waves of %d: %zu refused; open descriptors %ld before, "
      "%ld beside them\n"
      "a link whose xdg-open exits at once: median %.2f ms alone, %.2f ms beside them\n",
      kLongLived, kWave, refused, descriptors_before, beside_them, alone, beside);

  // They all end together; the stand-in's own wake-up takes most of the wait.
  ::close(lock);
  const long settled = descriptors_before - 1;  // the lock's own is closed too
  const auto released = Clock::now();
  while (open_descriptors() > settled && ms_since(released) < 20000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::printf("once they end: open descriptors %ld (%ld without the lock's)\n", open_descriptors(),
              settled);
  ::setenv("PATH", old_path.c_str(), 1);
}

}  // namespace

int main() {
  slow_revocation();
  launchers_that_never_return();
  refused_sign_ins();
  long_lived_launchers();
}
