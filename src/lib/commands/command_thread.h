#pragma once
// The threads of the synchronous commands. Most of them run on one thread, one at a time, in the
// order they arrive, so that the event loop never waits on a command. A command that may wait
// for the user (a browser sign-in) runs on a thread of its own beside that queue instead, so that
// nothing queued waits behind it.
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

namespace quorvane::commands {

class CommandThread {
 public:
  // One command's work. The token is stopped when the application closes; a command that waits
  // long (a browser sign-in waiting for the user) gives up then.
  using Task = std::move_only_function<void(std::stop_token)>;

  CommandThread();
  // Stops as `stop` does, but waits for every running command however long it takes.
  ~CommandThread();
  CommandThread(const CommandThread&) = delete;
  CommandThread& operator=(const CommandThread&) = delete;

  // Queues `task` behind those already given and returns at once. After a stop the task is
  // dropped unrun.
  void post(Task task);

  // Starts `task` at once on a thread of its own, beside the queue, and returns. After a stop, or
  // when no thread can be started, the task is dropped unrun.
  void run_apart(Task task);

  // Asks the running commands to give up, drops those still queued unrun, and waits up to `grace`
  // for every command thread to end. True when they all ended; otherwise those still running are
  // left to finish alone (they keep what they use alive) and end by themselves.
  bool stop(std::chrono::milliseconds grace);

 private:
  struct Shared;
  void begin_stop();

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace quorvane::commands
