#pragma once
// The one thread of the synchronous commands. They run there one at a time, in the order they
// arrive, so that the event loop never waits on a command: the window repaints, moves and closes
// while a browser sign-in waits for the user.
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
  // Stops as `stop` does, but waits for the running command however long it takes.
  ~CommandThread();
  CommandThread(const CommandThread&) = delete;
  CommandThread& operator=(const CommandThread&) = delete;

  // Queues `task` behind those already given and returns at once. After a stop the task is
  // dropped unrun.
  void post(Task task);

  // Asks the running command to give up, drops those still waiting unrun, and waits up to `grace`
  // for the thread to end. True when it ended; otherwise the thread is left to finish its command
  // alone (it keeps what it uses alive) and ends by itself.
  bool stop(std::chrono::milliseconds grace);

 private:
  struct Shared;
  void begin_stop();

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

}  // namespace quorvane::commands
