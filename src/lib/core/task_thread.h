#pragma once
// One thread of its own that runs tasks one at a time, in the order they were given.
//
// Usage:
//   TaskThread reader;
//   reader.post([text = std::move(text)] { read(text); });  // from any thread
//
// The destructor runs the tasks already given, then joins the thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvane {

class TaskThread {
 public:
  using Task = std::move_only_function<void()>;

  TaskThread();
  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;
  ~TaskThread();

  void post(Task task);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  bool stopping_ = false;
  std::thread thread_;  // last: started once everything it uses exists
};

}  // namespace quorvane
