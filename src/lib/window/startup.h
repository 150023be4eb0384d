#pragma once
// The process's main body: settle the configuration and state, register everything with the
// framework, build the generated context on its own thread, build the application, run it.
#include <chrono>
#include <functional>

#include "shell/app_state_builder.h"
#include "window/engine.h"

namespace quorvane::window {

inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;
// How long closing waits, at most, for the commands to give up once the event loop has ended.
inline constexpr std::chrono::milliseconds kClosingGrace{2000};

struct StartupParts {
  shell::PlatformServices services;                 // the credential store and the browser launcher
  std::function<GeneratedContext()> build_context;  // build_generated_context in the app
};

// Runs start-up and then the event loop; gives the process's exit status. A failed start writes
// "Quorvane failed to start: <error>" on standard error and gives a non-zero status.
[[nodiscard]] int start_desktop_app(AppBuilder& builder, StartupParts parts);

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it. False when the
// thread could not be started.
[[nodiscard]] bool run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace quorvane::window
