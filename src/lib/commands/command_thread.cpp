#include "commands/command_thread.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <system_error>
#include <utility>

namespace quorvane::commands {

// Everything the threads use, kept alive by the threads themselves so that they may outlive
// their owner.
struct CommandThread::Shared {
  std::mutex mutex;
  std::condition_variable work_ready;
  std::condition_variable ended_cv;
  std::deque<Task> tasks;         // guarded by mutex
  bool stopping = false;          // guarded by mutex
  bool ended = false;             // guarded by mutex: the queue's thread has ended
  std::size_t apart_running = 0;  // guarded by mutex
  std::stop_source stop;

  bool all_ended() const { return ended && apart_running == 0; }

  void run_task(Task& task) {
    try {
      task(stop.get_token());
    } catch (...) {
      // A task that throws has dropped its responder, which answers for it.
    }
    task = nullptr;  // its captures go before the command counts as done
  }

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      work_ready.wait(lock, [this] { return stopping || !tasks.empty(); });
      if (stopping) break;
      Task task = std::move(tasks.front());
      tasks.pop_front();
      lock.unlock();
      run_task(task);
      lock.lock();
    }
    ended = true;
    ended_cv.notify_all();
  }

  void run_apart(Task task) {
    run_task(task);
    std::lock_guard lock(mutex);
    --apart_running;
    ended_cv.notify_all();
  }
};

CommandThread::CommandThread()
    : shared_(std::make_shared<Shared>()), thread_([shared = shared_] { shared->run(); }) {}

CommandThread::~CommandThread() {
  begin_stop();
  if (thread_.joinable()) thread_.join();
  std::unique_lock lock(shared_->mutex);
  shared_->ended_cv.wait(lock, [this] { return shared_->apart_running == 0; });
}

void CommandThread::post(Task task) {
  {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->stopping) {
      shared_->tasks.push_back(std::move(task));
      shared_->work_ready.notify_one();
      return;
    }
  }
  // Dropped outside the lock: its responder answers now.
  task = nullptr;
}

void CommandThread::run_apart(Task task) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) {
      task = nullptr;
      return;
    }
    ++shared_->apart_running;
  }
  try {
    std::thread([shared = shared_, task = std::move(task)]() mutable {
      shared->run_apart(std::move(task));
    }).detach();
  } catch (const std::system_error&) {
    // The task went with the thread that could not start; its responder has answered.
    std::lock_guard lock(shared_->mutex);
    --shared_->apart_running;
    shared_->ended_cv.notify_all();
  }
}

void CommandThread::begin_stop() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stopping) return;
    shared_->stopping = true;
    dropped.swap(shared_->tasks);
  }
  shared_->stop.request_stop();
  shared_->work_ready.notify_all();
  dropped.clear();  // outside the lock: their responders answer now
}

bool CommandThread::stop(std::chrono::milliseconds grace) {
  begin_stop();
  bool queue_ended = false;
  bool all_ended = false;
  {
    std::unique_lock lock(shared_->mutex);
    all_ended = shared_->ended_cv.wait_for(lock, grace, [this] { return shared_->all_ended(); });
    queue_ended = shared_->ended;
  }
  if (thread_.joinable()) {
    if (queue_ended) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }
  return all_ended;
}

}  // namespace quorvane::commands
