/*
 * Runs xdg-open for each URL and reports whether the address was accepted. launch starts the child
 * on the caller's thread and records it in children_; a single watcher thread then sleeps in poll
 * until a child ends, a time limit comes or wake_fd_ is written. settle_children decides the
 * outcomes under mutex_, and watch tells them after releasing it. Callbacks told by the watcher
 * must not call open or stop, since both wait for that same thread. A refused launch is told on
 * the caller's thread instead.
 */
#include "shell/xdg_open_launcher.h"

#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

extern char** environ;

namespace quorvane::shell {
namespace {

using Clock = std::chrono::steady_clock;

// How often a child that hands over without a pidfd is looked at.
constexpr std::chrono::milliseconds kLookInterval{20};

std::optional<pid_t> spawn_xdg_open(const std::string& url) {
  // The URL is one argument of its own: nothing in it is ever read by a shell. An argument
  // cannot carry a NUL, so such a text could only arrive cut short.
  if (url.find('\0') != std::string::npos) return std::nullopt;
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};

  // The browser that xdg-open starts may outlive us: it must not hold on to our sockets and
  // files (a loopback listener's port, say), so nothing but the standard streams is passed on.
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  if (::posix_spawn_file_actions_addclosefrom_np(&actions, 3) != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return std::nullopt;
  }
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  return pid;
}

int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// The child's exit, once it has ended: accepted on status 0.
std::optional<bool> reap(pid_t pid) {
  int status = 0;
  pid_t waited = 0;
  do {
    waited = ::waitpid(pid, &status, WNOHANG);
  } while (waited < 0 && errno == EINTR);
  // With WNOHANG, 0 means the child still runs: no value says to ask again later, while false is a
  // final answer.
  if (waited == 0) return std::nullopt;
  if (waited != pid) return false;  // not ours to wait for any more
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

XdgOpenLauncher::XdgOpenLauncher(std::chrono::milliseconds hand_over_limit,
                                 std::size_t max_handing_over)
    : hand_over_limit_(hand_over_limit),
      max_handing_over_(max_handing_over),
      wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

XdgOpenLauncher::~XdgOpenLauncher() {
  stop();
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void XdgOpenLauncher::open_then(const std::string& url, Opened opened) {
  launch(url, std::move(opened), Room::Bounded);
}

std::size_t XdgOpenLauncher::handing_over() const {
  return static_cast<std::size_t>(
      std::ranges::count_if(children_, [](const Child& child) { return child.opened != nullptr; }));
}

void XdgOpenLauncher::launch(const std::string& url, Opened opened, Room room) {
  // Held from the room check until the child is recorded, so two callers cannot both take the last
  // place and stop cannot miss a child just started.
  std::unique_lock lock(mutex_);
  std::optional<pid_t> pid;
  const bool room_left = room == Room::Always || handing_over() < max_handing_over_;
  if (!stopping_ && wake_fd_ >= 0 && room_left && start_watcher()) {
    pid = spawn_xdg_open(url);
  }
  if (!pid) {
    // Released first, so that the callback may use the launcher again without blocking on mutex_.
    lock.unlock();
    opened(false);
    return;
  }
  const auto now = Clock::now();
  children_.push_back(Child{*pid, open_pidfd(*pid), now + hand_over_limit_, std::move(opened),
                            kLookInterval, now + kLookInterval});
  lock.unlock();
  wake_watcher();
}

bool XdgOpenLauncher::start_watcher() {
  if (watcher_.joinable()) return true;
  try {
    watcher_ = std::thread([this] { watch(); });
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

bool XdgOpenLauncher::open(const std::string& url) {
  struct Outcome {
    std::mutex mutex;
    std::condition_variable told;
    std::optional<bool> accepted;
  };
  // Shared with the callback, because open may return and drop its share while the callback is
  // still unlocking the mutex.
  auto outcome = std::make_shared<Outcome>();
  launch(
      url,
      [outcome](bool accepted) {
        std::lock_guard lock(outcome->mutex);
        outcome->accepted = accepted;
        outcome->told.notify_all();
      },
      Room::Always);
  std::unique_lock lock(outcome->mutex);
  // The condition also covers an answer given before this wait begins, as when launch refuses and
  // tells at once.
  outcome->told.wait(lock, [&] { return outcome->accepted.has_value(); });
  return *outcome->accepted;
}

void XdgOpenLauncher::wake_watcher() {
  // The eventfd adds up what is written: three wakes before a read leave 3, and one read sets it
  // back to 0. Wakes may merge, but none is lost.
  const std::uint64_t one = 1;
  (void)!::write(wake_fd_, &one, sizeof one);
}

std::optional<Clock::time_point> XdgOpenLauncher::settle_children(
    std::vector<std::pair<Opened, bool>>& to_tell) {
  const auto now = Clock::now();
  std::optional<Clock::time_point> next_look;
  const auto look_by = [&next_look](Clock::time_point when) {
    next_look = std::min(next_look.value_or(when), when);
  };
  for (auto it = children_.begin(); it != children_.end();) {
    // The exit is looked at before the time limit, so a child that failed just as its time ran out
    // is told false, not true.
    if (const auto exited = reap(it->pid)) {
      if (it->opened) to_tell.emplace_back(std::move(it->opened), *exited);
      if (it->pidfd >= 0) ::close(it->pidfd);
      it = children_.erase(it);
      continue;
    }
    if (it->opened && now >= it->hand_over_by) {
      to_tell.emplace_back(std::move(it->opened), true);
      // Moving from a function leaves its state unspecified; the explicit null is what marks the
      // child as told and frees its place in handing_over.
      it->opened = nullptr;
      if (it->pidfd >= 0) ::close(std::exchange(it->pidfd, -1));
      it->look_every = kFirstLookAfterAnswer;
      it->next_look = now + it->look_every;
    }
    if (it->opened) look_by(it->hand_over_by);
    if (it->pidfd < 0) {
      if (now >= it->next_look) {
        // Once the child has answered, the step doubles up to the cap: 50, 100, 200, 400, 800,
        // then 1000 ms. Before that it stays at kLookInterval.
        if (!it->opened) it->look_every = std::min(it->look_every * 2, kLongestLookAfterAnswer);
        it->next_look = now + it->look_every;
      }
      look_by(it->next_look);
    }
    ++it;
  }
  return next_look;
}

void XdgOpenLauncher::watch() {
  std::vector<pollfd> fds;
  std::vector<std::pair<Opened, bool>> to_tell;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto next_look = settle_children(to_tell);
    fds.clear();
    fds.push_back(pollfd{wake_fd_, POLLIN, 0});
    for (const Child& child : children_) {
      if (child.pidfd >= 0) fds.push_back(pollfd{child.pidfd, POLLIN, 0});
    }
    lock.unlock();
    for (auto& [opened, accepted] : to_tell) opened(accepted);
    to_tell.clear();
    int timeout_ms = -1;
    if (next_look) {
      // Rounded up, so 0.4 ms left becomes 1; rounding down to 0 would make the loop spin until
      // the time is reached.
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next_look - Clock::now());
      // A time already past must give 0, because poll takes a negative timeout as no limit.
      timeout_ms = static_cast<int>(std::max<std::int64_t>(0, wait.count()));
    }
    ::poll(fds.data(), fds.size(), timeout_ms);
    // Without this read the eventfd would stay readable and each later poll would return at once.
    std::uint64_t drained = 0;
    (void)!::read(wake_fd_, &drained, sizeof drained);
    lock.lock();
  }
}

void XdgOpenLauncher::stop() {
  std::vector<Child> left;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  if (wake_fd_ >= 0) wake_watcher();
  // Needs no lock: once stopping_ is set, launch starts no watcher. The join must come before the
  // closing below, as the watcher may still be polling those descriptors.
  if (watcher_.joinable()) watcher_.join();
  {
    std::lock_guard lock(mutex_);
    left.swap(children_);
  }
  // Collects the children that have ended without waiting for the rest; whoever still has no
  // answer is told false, outside the lock.
  for (Child& child : left) {
    (void)reap(child.pid);
    if (child.pidfd >= 0) ::close(child.pidfd);
    if (child.opened) child.opened(false);
  }
}

}  // namespace quorvane::shell
