#include "commands/command_thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace quorvane::commands {

// Everything the thread uses, kept alive by the thread itself so that it may outlive its owner.
struct CommandThread::Shared {
  std::mutex mutex;
  std::condition_variable work_ready;
  std::condition_variable ended_cv;
  std::deque<Task> tasks;  // guarded by mutex
  bool stopping = false;   // guarded by mutex
  bool ended = false;      // guarded by mutex
  std::stop_source stop;

  void run() {
    std::unique_lock lock(mutex);
    for (;;) {
      work_ready.wait(lock, [this] { return stopping || !tasks.empty(); });
      if (stopping) break;
      Task task = std::move(tasks.front());
      tasks.pop_front();
      lock.unlock();
      try {
        task(stop.get_token());
      } catch (...) {
        // A task that throws has dropped its responder, which answers for it.
      }
      task = nullptr;  // its captures go before the next command starts
      lock.lock();
    }
    ended = true;
    ended_cv.notify_all();
  }
};

CommandThread::CommandThread()
    : shared_(std::make_shared<Shared>()), thread_([shared = shared_] { shared->run(); }) {}

CommandThread::~CommandThread() {
  begin_stop();
  if (thread_.joinable()) thread_.join();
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
  bool ended = false;
  {
    std::unique_lock lock(shared_->mutex);
    ended = shared_->ended_cv.wait_for(lock, grace, [this] { return shared_->ended; });
  }
  if (thread_.joinable()) {
    if (ended) {
      thread_.join();
    } else {
      thread_.detach();
    }
  }
  return ended;
}

}  // namespace quorvane::commands
