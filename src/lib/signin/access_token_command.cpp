// Placeholder until saved sign-in and refresh land: nobody is signed in.
#include "signin/access_token_command.h"

namespace quorvane::signin {

std::optional<commands::CommandAnswer> access_token_without_refresh(shell::AppState&) {
  return commands::CommandAnswer(Json(nullptr));
}

std::function<commands::CommandAnswer()> refresh_access_token_task(shell::AppState&) {
  return [] { return commands::CommandAnswer(Json(nullptr)); };
}

}  // namespace quorvane::signin
