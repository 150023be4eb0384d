#pragma once
// The one command handler: finds the page's command in the command table and runs it where the
// table says, on the command thread's queue, in turn beside it, or on the run time. It never
// waits for a command, so the event loop that calls it stays free.
#include <string_view>

#include "commands/arguments.h"
#include "commands/command_thread.h"
#include "commands/responder.h"
#include "commands/runtime.h"
#include "core/json.h"
#include "shell/app_state.h"

namespace quorvane::commands {

// Handles one call. `args` is the page's argument object, kept by the task that runs the call.
// Returns true when `name` is one of the 13 commands: `responder` has then been taken and answers
// exactly once, from a command thread or from a task. Returns false for any other name and leaves
// `responder` untouched (not moved from), so that the caller can answer with
// `unknown_command_message`. Runs on the main thread.
bool dispatch_command(shell::AppState& state, Runtime& runtime, CommandThread& command_thread,
                      std::string_view name, Json args, Responder&& responder);

}  // namespace quorvane::commands
