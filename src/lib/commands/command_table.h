#pragma once
// The page's 13 commands, each held once: its name, where it runs, the sentence it answers when
// it ends without an answer of its own, and its handler. A name not in the table is not a command.
#include <span>
#include <stop_token>
#include <string_view>

#include "commands/responder.h"
#include "commands/runtime.h"
#include "core/json.h"
#include "shell/app_state.h"

namespace quorvane::commands {

enum class RunsOn {
  // The command thread's queue: one at a time, in arrival order.
  SerialQueue,
  // The thread beside the queue, in turns: the sign-in commands, which may wait minutes for the
  // user. One that arrives while another has the turn is refused at once with its
  // `refusal_while_busy`, before anything is started.
  ApartInTurn,
  // A task on the run time's workers; its blocking work on the blocking pool.
  WorkerPool,
};

// What a handler is given besides its responder.
struct CommandCall {
  shell::AppState& state;
  Runtime& runtime;
  std::string_view name;
  const Json& args;      // the page's argument object
  std::stop_token stop;  // stopped when the application closes
};

struct CommandEntry {
  std::string_view name;
  RunsOn runs_on;
  std::string_view failure_sentence;
  // Answers `responder` exactly once, or drops it (it then answers `failure_sentence`).
  void (*handler)(const CommandCall& call, Responder responder);
  // The answer of an ApartInTurn command that finds another one running.
  std::string_view refusal_while_busy = {};
};

[[nodiscard]] std::span<const CommandEntry> command_table();
// The entry of `name`, compared byte for byte; nullptr for any other name.
[[nodiscard]] const CommandEntry* find_command(std::string_view name);

}  // namespace quorvane::commands
