#pragma once
// A lane onto the run time's blocking pool that runs at most `limit` of its jobs at once; the
// rest wait their turn in the order given, holding no thread. The service requests go through
// one: each holds a connection and its sockets while it runs, and a burst of them must stay far
// below the process's limit of open files.
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "commands/runtime.h"

namespace quorvane::commands {

class BlockingLane {
 public:
  BlockingLane(Runtime& runtime, std::size_t limit);
  BlockingLane(const BlockingLane&) = delete;
  BlockingLane& operator=(const BlockingLane&) = delete;

  // Runs `job` on the blocking pool once fewer than `limit` jobs of the lane run. A job still
  // waiting when the run time stops is dropped unrun, as the pool drops it.
  void spawn(Runtime::Task job);

  // As Runtime::run_blocking, through the lane.
  template <class T>
  void run(std::move_only_function<T()> job, std::move_only_function<void(std::optional<T>)> then) {
    spawn(runtime_.then_on_worker(std::move(job), std::move(then)));
  }

  [[nodiscard]] std::size_t waiting() const;

 private:
  void start(Runtime::Task job);
  void finished();

  Runtime& runtime_;
  std::size_t limit_;
  mutable std::mutex mutex_;
  std::size_t running_ = 0;
  std::deque<Runtime::Task> waiting_;
};

}  // namespace quorvane::commands
