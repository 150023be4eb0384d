/*
 * Answers the access token command in two stages that share the token cache. The first reads only
 * memory and the clock; when it returns an empty optional, the second has to run and may refresh
 * the token. In both, a JSON null means there is no token to give, while a failure travels as its
 * user-facing sentence.
 */
#include "signin/access_token_command.h"

#include "signin/sign_in_error.h"
#include "signin/token_cache.h"
#include "signin/token_endpoint.h"

namespace quorvane::signin {
namespace {

commands::CommandAnswer error_answer(SignInError error) {
  return std::unexpected(std::string(auth_error_message(error)));
}

}  // namespace

std::optional<commands::CommandAnswer> access_token_without_refresh(shell::AppState& state) {
  const std::shared_ptr<const shell::OAuthConfig> config = state.oauth_config;
  if (!config) return commands::CommandAnswer(Json(nullptr));
  const auto now = unix_now();
  if (!now) return error_answer(now.error());
  // A valid cached token is answered whatever the signed-in flag says.
  if (auto token = cached_access_token(state.token_cache, *now)) {
    return commands::CommandAnswer(Json(std::move(*token)));
  }
  if (!state.signed_in.load()) return commands::CommandAnswer(Json(nullptr));
  return std::nullopt;
}

std::function<commands::CommandAnswer()> refresh_access_token_task(shell::AppState& state) {
  return [cache = &state.token_cache, http_agent = state.http_agent, config = state.oauth_config,
          store = state.credential_store]() -> commands::CommandAnswer {
    if (!http_agent || !config) return commands::CommandAnswer(Json(nullptr));
    auto token = valid_access_token(*cache, *http_agent, *config, store);
    if (!token) return error_answer(token.error());
    // Two layers are unwrapped here: the expected carries a failure, and the optional inside it is
    // empty when there is no token.
    if (!*token) return commands::CommandAnswer(Json(nullptr));
    return commands::CommandAnswer(Json(std::move(**token)));
  };
}

}  // namespace quorvane::signin
