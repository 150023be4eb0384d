#pragma once
// Bodies of the sign-in commands. They run on the command thread, one command at a time.
#include <iosfwd>

#include "commands/command_answer.h"
#include "shell/app_state.h"
#include "signin/browser_sign_in.h"

namespace quorvane::signin {

commands::CommandAnswer sign_in(shell::AppState& state);
commands::CommandAnswer sign_in_browser(shell::AppState& state);
commands::CommandAnswer switch_organization(shell::AppState& state);
commands::CommandAnswer sign_out(shell::AppState& state);
commands::CommandAnswer set_automatic_sign_in(shell::AppState& state, bool enabled);

// What tests may change; the overloads above run with the defaults.
struct SignInCommandOptions {
  BrowserSignInOptions browser = {};
  // Where sign-out reports a flag file it could not write; nullptr means standard error.
  std::ostream* standard_error = nullptr;
};

commands::CommandAnswer sign_in(shell::AppState& state, const SignInCommandOptions& options);
commands::CommandAnswer sign_in_browser(shell::AppState& state,
                                        const SignInCommandOptions& options);
commands::CommandAnswer switch_organization(shell::AppState& state,
                                            const SignInCommandOptions& options);
commands::CommandAnswer sign_out(shell::AppState& state, const SignInCommandOptions& options);

}  // namespace quorvane::signin
