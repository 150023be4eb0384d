#pragma once
// The async run time of the asynchronous commands: a fixed pool of workers for command tasks and
// a separate, growing pool for blocking work (HTTP, credential store), so that a task waiting on
// the network never holds a worker and any number of requests can be in flight at once.
//
// "Awaiting" blocking work is continuation passing: `run_blocking` runs the job on the blocking
// pool and then hands its result to a continuation on a worker.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace quorvane::commands {

class BlockingLane;

struct RuntimeSettings {
  std::size_t workers = 0;  // 0: one per hardware thread (at least 2)
  // Blocking threads are started on demand; beyond this many, jobs wait for a free one.
  std::size_t max_blocking_threads = 512;
  // Service requests running at once (service_requests()); the rest wait their turn.
  std::size_t max_service_requests = 64;
  // An idle blocking thread ends after this long without work.
  std::chrono::milliseconds blocking_keep_alive{10000};
  // Starts a blocking thread; empty: std::thread. Tests stand in a starter that fails.
  std::function<std::thread(std::function<void()>)> start_blocking_thread = {};
};

class Runtime {
 public:
  using Task = std::move_only_function<void()>;

  explicit Runtime(RuntimeSettings settings = {});
  // Waits until every task and blocking job, and whatever they spawned, has finished, then joins
  // every thread.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on a worker. Nothing cancels it; `stop` and the destructor wait for it. After a
  // stop it is dropped unrun.
  void spawn(Task task);
  // Runs `job` on the blocking pool. After a stop it is dropped unrun. When the pool needs
  // another thread and it cannot be started, the job is given back (destroyed unrun) and the
  // starter's exception propagates; the pool is left as it was.
  void spawn_blocking(Task job);

  // Waits up to `grace` for every task and job to finish (their requests end when the
  // application closes), then joins every thread and gives true. False when work is still
  // running after the grace: the threads are left to the destructor, and nothing that work uses
  // may be released before it.
  bool stop(std::chrono::milliseconds grace);

  // Runs `job` on the blocking pool, then `then` on a worker with its result, or with nullopt
  // when the job ended without one (it threw).
  template <class T>
  void run_blocking(std::move_only_function<T()> job,
                    std::move_only_function<void(std::optional<T>)> then) {
    spawn_blocking(then_on_worker(std::move(job), std::move(then)));
  }

  // The blocking job that runs `job` and hands its result to `then` on a worker, as
  // run_blocking does, for a caller that puts it on the pool its own way (a BlockingLane).
  template <class T>
  Task then_on_worker(std::move_only_function<T()> job,
                      std::move_only_function<void(std::optional<T>)> then) {
    return [this, job = std::move(job), then = std::move(then)]() mutable {
      std::optional<T> result;
      try {
        result.emplace(job());
      } catch (...) {
        result.reset();
      }
      spawn([then = std::move(then), result = std::move(result)]() mutable {
        then(std::move(result));
      });
    };
  }

  // The lane of the blocking pool that the page's service requests take.
  [[nodiscard]] BlockingLane& service_requests() { return *service_requests_; }

  // Threads of the blocking pool alive right now, and how many of them wait for work (for tests
  // and figures).
  [[nodiscard]] std::size_t blocking_threads() const;
  [[nodiscard]] std::size_t idle_blocking_threads() const;

 private:
  void worker_loop();
  void blocking_loop();
  void finish_one();
  std::thread start_blocking_thread();
  void join_all();

  RuntimeSettings settings_;

  mutable std::mutex mutex_;
  std::condition_variable work_ready_;      // workers wait here
  std::condition_variable blocking_ready_;  // idle blocking threads wait here
  std::condition_variable all_done_;        // the destructor waits here
  std::deque<Task> tasks_;
  std::deque<Task> blocking_jobs_;
  std::size_t outstanding_ = 0;  // tasks and jobs queued or running
  std::size_t blocking_alive_ = 0;
  std::size_t blocking_idle_ = 0;
  bool stopping_ = false;

  std::unique_ptr<BlockingLane> service_requests_;
  std::vector<std::thread> workers_;
  std::vector<std::thread> blocking_threads_;  // joined at destruction; ended ones are reaped
  std::vector<std::thread::id> ended_blocking_;
};

}  // namespace quorvane::commands
