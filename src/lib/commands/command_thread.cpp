/*
 * Runs two lanes of tasks, each on its own thread, over one mutex, one wake-up condition and one
 * stopping flag. A task given to a lane is taken out in order and run without the lock. Stopping
 * sets the flag once, takes the waiting tasks away, and relies on each loop to mark itself ended.
 */
#include "commands/command_thread.h"

#include <utility>

namespace quorvane::commands {

// The threads are the last members declared, so everything run_lane touches is built before they
// start.
CommandThread::CommandThread(std::stop_source closing)
    : closing_(std::move(closing)),
      queue_thread_([this] { run_lane(queued_, queue_ended_); }),
      apart_thread_([this] { run_lane(apart_, apart_ended_); }) {}

CommandThread::~CommandThread() {
  begin_stop();
  if (queue_thread_.joinable()) queue_thread_.join();
  if (apart_thread_.joinable()) apart_thread_.join();
}

void CommandThread::run_task(Task& task) {
  try {
    task(closing_.get_token());
  } catch (...) {
    // A task that throws has dropped its responder, which answers for it.
  }
  task = nullptr;  // its captures go before the command counts as done
}

void CommandThread::run_lane(std::deque<Task>& lane, bool& ended) {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [&] { return stopping_ || !lane.empty(); });
    if (stopping_) break;
    Task task = std::move(lane.front());
    lane.pop_front();
    lock.unlock();
    run_task(task);
    lock.lock();
  }
  ended = true;
  ended_cv_.notify_all();
}

void CommandThread::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queued_.push_back(std::move(task));
      // Both threads wait on this condition, so waking just one could reach the lane that has
      // nothing to do.
      work_ready_.notify_all();
      return;
    }
  }
  // Dropped outside the lock: its responder answers now.
  task = nullptr;
}

// `exchange` gives the former value, so of two callers at once only one sees false and gets the
// turn.
bool CommandThread::try_begin_apart_turn() { return !apart_turn_taken_.exchange(true); }

void CommandThread::end_apart_turn() { apart_turn_taken_.store(false); }

void CommandThread::run_apart(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      apart_.push_back(std::move(task));
      work_ready_.notify_all();
      return;
    }
  }
  task = nullptr;
}

void CommandThread::begin_stop() {
  std::deque<Task> dropped_queued;
  std::deque<Task> dropped_apart;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    dropped_queued.swap(queued_);
    dropped_apart.swap(apart_);
  }
  // Callbacks registered on the token run inside this call, so the mutex must be free by now.
  closing_.request_stop();
  work_ready_.notify_all();
  // Outside the lock: their responders answer now.
  dropped_queued.clear();
  dropped_apart.clear();
}

bool CommandThread::stop(std::chrono::milliseconds grace) {
  begin_stop();
  {
    std::unique_lock lock(mutex_);
    // A thread's join has no time limit, so the wait is on the ended flags; one grace covers both
    // lanes.
    if (!ended_cv_.wait_for(lock, grace, [this] { return queue_ended_ && apart_ended_; })) {
      return false;
    }
  }
  if (queue_thread_.joinable()) queue_thread_.join();
  if (apart_thread_.joinable()) apart_thread_.join();
  return true;
}

}  // namespace quorvane::commands
