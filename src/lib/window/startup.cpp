#include "window/startup.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "commands/command_thread.h"
#include "commands/dispatcher.h"
#include "commands/runtime.h"
#include "shell/data_folder.h"
#include "shell/desktop_config.h"
#include "window/main_window.h"

namespace quorvane::window {
namespace {

int report_failed_start(const std::string& error) {
  std::fprintf(stderr, "Quorvane failed to start: %s\n", error.c_str());
  std::fflush(stderr);
  return 1;
}

// What start-up makes lives as long as the process and is never released; it stays reachable
// from here so that leak checkers see it as kept, not lost.
template <class T>
T& keep_for_process_life(T* object) {
  static auto* kept = new std::vector<const void*>();
  kept->push_back(object);
  return *object;
}

void* run_work(void* arg) {
  (*static_cast<std::function<void()>*>(arg))();
  return nullptr;
}

// Stops everything at once, then joins in dependency order: the launcher first, since a sign-in
// may wait for it, then the command threads, then the run time, which commands hand work to.
bool stop_commands(std::stop_source& closing, shell::AppState& state,
                   commands::CommandThread& command_thread, commands::Runtime& runtime,
                   std::chrono::milliseconds grace) {
  const auto deadline = std::chrono::steady_clock::now() + grace;
  const auto left = [&] {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()));
  };
  closing.request_stop();
  if (state.browser_launcher != nullptr) state.browser_launcher->stop();
  return command_thread.stop(left()) && runtime.stop(left());
}

}  // namespace

bool run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
                       pthread_create(&thread, &attr, run_work, &work) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}

int start_desktop_app(AppBuilder& builder, StartupParts parts) {
  // 1, 2: configuration, then the data folder and the automatic sign-in flag.
  shell::DesktopConfig config = shell::load_desktop_config();
  const auto flag_path = shell::automatic_sign_in_flag_path(shell::resolve_data_folder());
  const bool automatic_sign_in = shell::read_automatic_sign_in_flag(flag_path);

  // 3, 4: the builder is the caller's; the notification service is known by name only.
  builder.register_service("notification");

  // 5: the state lives as long as the process; it is never released.
  // Closing stops every request the shell makes and every wait of its commands.
  std::stop_source closing;
  shell::AppState& state =
      keep_for_process_life(shell::build_app_state(std::move(config), flag_path, automatic_sign_in,
                                                   std::move(parts.services), closing.get_token())
                                .release());
  builder.manage(state);

  // 6: the async run time and the command thread; their threads end with the closing below.
  commands::Runtime& runtime = keep_for_process_life(new commands::Runtime());
  commands::CommandThread& command_thread =
      keep_for_process_life(new commands::CommandThread(closing));
  builder.set_command_handler([&state, &runtime, &command_thread](
                                  const std::string& name, Json args, commands::Responder&& reply) {
    return commands::dispatch_command(state, runtime, command_thread, name, std::move(args),
                                      std::move(reply));
  });

  // 7.
  builder.set_setup(setup_main_window);

  // 8.
  std::optional<GeneratedContext> context;
  if (!run_on_thread_with_stack(kContextThreadStackBytes,
                                [&] { context.emplace(parts.build_context()); })) {
    return report_failed_start("the context thread could not be started");
  }

  // 9.
  auto app = builder.build(std::move(*context));
  if (!app) return report_failed_start(app.error());

  // 10. Like the state, the application is not torn down when its loop ends.
  const int status = keep_for_process_life(app->release()).run(handle_run_event);
  // The window is gone: every command still running gives up (a browser sign-in stops waiting and
  // closes its listener, a request in flight ends), and every thread started for the commands is
  // joined. Only a command that ignored the stop (one stuck in a credential-store call, say)
  // would still run after the grace; nothing it uses is ever released, and the process ends
  // right after this returns.
  (void)stop_commands(closing, state, command_thread, runtime, kClosingGrace);
  return status;
}

}  // namespace quorvane::window
