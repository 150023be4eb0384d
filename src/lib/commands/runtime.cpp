#include "commands/runtime.h"

#include <algorithm>
#include <exception>

#include "commands/blocking_lane.h"

namespace quorvane::commands {

namespace {
std::size_t worker_count(std::size_t wanted) {
  if (wanted > 0) return wanted;
  return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}
}  // namespace

Runtime::Runtime(RuntimeSettings settings)
    : settings_(settings),
      service_requests_(std::make_unique<BlockingLane>(*this, settings_.max_service_requests)) {
  if (settings_.max_blocking_threads == 0) settings_.max_blocking_threads = 1;
  const std::size_t n = worker_count(settings_.workers);
  workers_.reserve(n);
  for (std::size_t i = 0; i < n; ++i) workers_.emplace_back([this] { worker_loop(); });
}

Runtime::~Runtime() {
  {
    std::unique_lock lock(mutex_);
    all_done_.wait(lock, [this] { return outstanding_ == 0; });
    stopping_ = true;
  }
  join_all();
}

bool Runtime::stop(std::chrono::milliseconds grace) {
  {
    // Work still running may yet hand continuations to the workers, so they stay until it ends.
    std::unique_lock lock(mutex_);
    if (!all_done_.wait_for(lock, grace, [this] { return outstanding_ == 0; })) return false;
    stopping_ = true;
  }
  join_all();
  return true;
}

void Runtime::join_all() {
  work_ready_.notify_all();
  blocking_ready_.notify_all();
  std::vector<std::thread> workers;
  std::vector<std::thread> blocking;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
    blocking.swap(blocking_threads_);
  }
  for (auto& t : workers) t.join();
  for (auto& t : blocking) t.join();
}

void Runtime::spawn(Task task) {
  Task dropped;  // after a stop; released outside the lock, where its responder answers
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      dropped = std::move(task);
      return;
    }
    ++outstanding_;
    tasks_.push_back(std::move(task));
  }
  work_ready_.notify_one();
}

void Runtime::spawn_blocking(Task job) {
  // A job not taken (after a stop, or when no thread could start for it) is released outside
  // the lock, where its responder answers.
  Task not_taken;
  std::vector<std::thread> ended;
  std::exception_ptr start_failure;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      not_taken = std::move(job);
      return;
    }
    ++outstanding_;
    blocking_jobs_.push_back(std::move(job));
    if (blocking_idle_ >= blocking_jobs_.size()) {
      blocking_ready_.notify_one();
    } else if (blocking_alive_ < settings_.max_blocking_threads) {
      // Threads that ended after their keep-alive are joined here, outside the lock.
      for (auto it = blocking_threads_.begin(); it != blocking_threads_.end();) {
        if (std::find(ended_blocking_.begin(), ended_blocking_.end(), it->get_id()) !=
            ended_blocking_.end()) {
          ended.push_back(std::move(*it));
          it = blocking_threads_.erase(it);
        } else {
          ++it;
        }
      }
      ended_blocking_.clear();
      try {
        // Room first, so that a thread once started is always kept and joined.
        blocking_threads_.reserve(blocking_threads_.size() + 1);
        blocking_threads_.push_back(start_blocking_thread());
        // Counted only once it runs: a start that fails must not leave the count above the
        // threads that exist, or the cap would be reached with fewer threads and jobs stranded.
        // The new thread cannot end before this, as it needs the lock held here.
        ++blocking_alive_;
      } catch (...) {
        start_failure = std::current_exception();
        not_taken = std::move(blocking_jobs_.back());
        blocking_jobs_.pop_back();
        finish_one();
      }
    }
    // Otherwise every thread is busy and the pool is at its cap: a busy thread takes the job
    // when it is done with its own.
  }
  for (auto& t : ended) t.join();
  if (start_failure) std::rethrow_exception(start_failure);
}

std::thread Runtime::start_blocking_thread() {
  if (settings_.start_blocking_thread) {
    return settings_.start_blocking_thread([this] { blocking_loop(); });
  }
  return std::thread([this] { blocking_loop(); });
}

std::size_t Runtime::blocking_threads() const {
  std::lock_guard lock(mutex_);
  return blocking_alive_;
}

std::size_t Runtime::idle_blocking_threads() const {
  std::lock_guard lock(mutex_);
  return blocking_idle_;
}

void Runtime::finish_one() {
  if (--outstanding_ == 0) all_done_.notify_all();
}

void Runtime::worker_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;  // stopping, and nothing left
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (...) {
      // A task that throws has already dropped its responder, which answers for it.
    }
    task = nullptr;  // captures are released before the task counts as finished
    lock.lock();
    finish_one();
  }
}

void Runtime::blocking_loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!blocking_jobs_.empty()) {
      Task job = std::move(blocking_jobs_.front());
      blocking_jobs_.pop_front();
      lock.unlock();
      try {
        job();
      } catch (...) {
      }
      job = nullptr;
      lock.lock();
      finish_one();
      continue;
    }
    if (stopping_) break;
    ++blocking_idle_;
    const bool woken = blocking_ready_.wait_for(lock, settings_.blocking_keep_alive, [this] {
      return stopping_ || !blocking_jobs_.empty();
    });
    --blocking_idle_;
    if (!woken) break;  // idle for the whole keep-alive
  }
  --blocking_alive_;
  ended_blocking_.push_back(std::this_thread::get_id());
}

}  // namespace quorvane::commands
