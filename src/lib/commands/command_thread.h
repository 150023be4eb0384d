#pragma once
// The threads of the synchronous commands. Most of them run on one thread, one at a time, in the
// order they arrive, so that the event loop never waits on a command. The commands that may wait
// for the user (the sign-in commands) take turns on a second thread beside that queue instead, so
// that nothing queued waits behind them; one that arrives while another has its turn is refused by
// the caller at once, before anything is started. Both threads live as long as this object and are
// joined by its stop.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace quorvane::commands {

class CommandThread {
 public:
  // One command's work. The token is stopped when the application closes; a command that waits
  // long (a browser sign-in waiting for the user, a request to the identity provider) gives up
  // then.
  using Task = std::move_only_function<void(std::stop_token)>;

  // `closing` is the stop that `stop` requests; the application shares it with everything else
  // that gives up when the window closes (its HTTP requests).
  explicit CommandThread(std::stop_source closing = {});
  // Stops as `stop` does, but waits for the running commands however long they take.
  ~CommandThread();
  CommandThread(const CommandThread&) = delete;
  CommandThread& operator=(const CommandThread&) = delete;

  // Queues `task` behind those already given and returns at once. After a stop the task is
  // dropped unrun.
  void post(Task task);

  // Takes the turn of the commands run apart: true when no other command has it, false (at once,
  // nothing started) while one does. Whoever takes it gives it back with `end_apart_turn` once its
  // command's outcome is settled, before the answer leaves, so that a command sent after the
  // answer always finds the turn free.
  [[nodiscard]] bool try_begin_apart_turn();
  void end_apart_turn();
  // Runs the task of the turn just taken on the thread of the commands run apart, beside the
  // queue, and returns at once. After a stop the task is dropped unrun.
  void run_apart(Task task);

  // The token every command is given.
  [[nodiscard]] std::stop_token stop_token() const { return closing_.get_token(); }

  // Asks the running commands to give up, drops those still waiting unrun, and waits up to
  // `grace` for both threads to end; true when they did, and both are then joined. False when a
  // command ignored the stop: it is still running on its thread, which the destructor joins, so
  // nothing it uses may be released until then.
  bool stop(std::chrono::milliseconds grace);

 private:
  // Runs the tasks of one lane in order until the stop, then marks it ended.
  void run_lane(std::deque<Task>& lane, bool& ended);
  void run_task(Task& task);
  void begin_stop();

  std::stop_source closing_;
  std::atomic<bool> apart_turn_taken_{false};

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable ended_cv_;
  std::deque<Task> queued_;   // guarded by mutex_
  std::deque<Task> apart_;    // guarded by mutex_
  bool stopping_ = false;     // guarded by mutex_
  bool queue_ended_ = false;  // guarded by mutex_
  bool apart_ended_ = false;  // guarded by mutex_

  std::thread queue_thread_;
  std::thread apart_thread_;
};

}  // namespace quorvane::commands
