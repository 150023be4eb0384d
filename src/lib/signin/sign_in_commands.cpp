// Placeholder bodies until the browser sign-in lands.
#include "signin/sign_in_commands.h"

namespace quorvane::signin {
namespace {
commands::CommandAnswer not_configured() {
  return std::unexpected(std::string("Sign-in is not configured."));
}
}  // namespace

commands::CommandAnswer sign_in(shell::AppState&) { return not_configured(); }
commands::CommandAnswer sign_in_browser(shell::AppState&) { return not_configured(); }
commands::CommandAnswer switch_organization(shell::AppState&) { return not_configured(); }
commands::CommandAnswer sign_out(shell::AppState&) { return not_configured(); }
commands::CommandAnswer set_automatic_sign_in(shell::AppState&, bool) {
  return std::unexpected(std::string("Automatic sign-in could not be saved."));
}

}  // namespace quorvane::signin
