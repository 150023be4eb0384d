#pragma once
// Bodies of the sign-in commands. Each may run on a thread of its own: the sign-in lock, which
// they only ever try, keeps them exclusive, and a second caller is refused at once.
#include <iosfwd>
#include <string_view>

#include "commands/command_answer.h"
#include "shell/app_state.h"
#include "signin/browser_sign_in.h"

namespace quorvane::signin {

// The answer of a sign-in command that finds another one running.
inline constexpr std::string_view kSignInAlreadyInProgress = "Sign-in is already in progress.";

commands::CommandAnswer set_automatic_sign_in(shell::AppState& state, bool enabled);

// What the caller may change: tests, and the closing of the window through `browser.cancel`.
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
