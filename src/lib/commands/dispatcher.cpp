/*
 * Turns a page's call into one task and places it where the table says. The responder gets the
 * command's failure sentence first, so a task dropped later still answers with it. Arguments and
 * responder then move into a closure that builds the CommandCall only when it runs.
 */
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
  // The turn is claimed on the calling thread, so a refusal is answered before any task exists.
  if (command->runs_on == RunsOn::ApartInTurn) {
    if (!command_thread.try_begin_apart_turn()) {
      std::move(taken).answer(std::unexpected(std::string(command->refusal_while_busy)));
      return true;
    }
    // The turn ends as the answer leaves, whichever way the command ends.
    taken = Responder(
        [&command_thread, inner = std::move(taken)](CommandAnswer answer) mutable {
          // A task dropped unrun also comes through here, as its responder's destructor calls this
          // sink.
          command_thread.end_apart_turn();
          std::move(inner).answer(std::move(answer));
        },
        std::string(command->failure_sentence));
  }
  // The entry is static; the task owns its arguments and its responder.
  auto run = [&state, &runtime, command, args = std::move(args),
              responder = std::move(taken)](std::stop_token stop) mutable {
    // `call` refers to the closure's own arguments, so handlers may use it only until they return.
    const CommandCall call{state, runtime, command->name, args, std::move(stop)};
    command->handler(call, std::move(responder));
  };
  switch (command->runs_on) {
    case RunsOn::SerialQueue:
      command_thread.post(std::move(run));
      break;
    case RunsOn::ApartInTurn:
      command_thread.run_apart(std::move(run));
      break;
    case RunsOn::WorkerPool:
      runtime.spawn(
          [run = std::move(run), stop = command_thread.stop_token()]() mutable { run(stop); });
      break;
  }
  return true;
}

}  // namespace quorvane::commands
