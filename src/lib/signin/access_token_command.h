#pragma once
// The access_token command, split at the point where it must leave the calling thread: the
// dispatcher answers `access_token_without_refresh` at once when it decides, and otherwise runs
// the job from `refresh_access_token_task` on the blocking pool.
#include <functional>
#include <optional>

#include "commands/command_answer.h"
#include "shell/app_state.h"

namespace quorvane::signin {

// Steps that need no store, pool or network: no OAuthConfig, clock, cached token, signed-out.
std::optional<commands::CommandAnswer> access_token_without_refresh(shell::AppState& state);

// The blocking job. It holds its own references to the HTTP client, the OAuthConfig and the
// credential store, and the cache by address: the cache lives in AppState, which outlives the
// blocking pool (closing joins the pool's threads first).
std::function<commands::CommandAnswer()> refresh_access_token_task(shell::AppState& state);

}  // namespace quorvane::signin
