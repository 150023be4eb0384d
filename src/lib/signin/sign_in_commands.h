#pragma once
// Bodies of the sign-in commands. They run on the main thread inside the command handler's call.
#include "commands/command_answer.h"
#include "shell/app_state.h"

namespace quorvane::signin {

commands::CommandAnswer sign_in(shell::AppState& state);
commands::CommandAnswer sign_in_browser(shell::AppState& state);
commands::CommandAnswer switch_organization(shell::AppState& state);
commands::CommandAnswer sign_out(shell::AppState& state);
commands::CommandAnswer set_automatic_sign_in(shell::AppState& state, bool enabled);

}  // namespace quorvane::signin
