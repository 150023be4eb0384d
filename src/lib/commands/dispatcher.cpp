#include "commands/dispatcher.h"

#include <string>
#include <utility>

#include "commands/command_table.h"

namespace quorvane::commands {

bool dispatch_command(shell::AppState& state, Runtime& runtime, CommandThread& command_thread,
                      std::string_view name, Json args, Responder&& responder) {
  const CommandEntry* command = find_command(name);
  if (command == nullptr) return false;

  Responder taken = std::move(responder);
  taken.set_unanswered_sentence(std::string(command->failure_sentence));
  // The entry is static; the task owns its arguments and its responder.
  auto run = [&state, &runtime, command, args = std::move(args),
              responder = std::move(taken)](std::stop_token stop) mutable {
    const CommandCall call{state, runtime, command->name, args, std::move(stop)};
    command->handler(call, std::move(responder));
  };
  switch (command->runs_on) {
    case RunsOn::SerialQueue:
      command_thread.post(std::move(run));
      break;
    case RunsOn::OwnThread:
      command_thread.run_apart(std::move(run));
      break;
    case RunsOn::WorkerPool:
      runtime.spawn([run = std::move(run)]() mutable { run(std::stop_token()); });
      break;
  }
  return true;
}

}  // namespace quorvane::commands
