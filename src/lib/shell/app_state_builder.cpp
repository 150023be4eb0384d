/*
 * Fills an AppState from its parts and works out those parts at start-up. prepare_app_state loads
 * the configuration, then reads the flag, and hands both to build_app_state. That one also creates
 * the shared HTTP client, with the limits from token_client_settings.
 */
#include "shell/app_state_builder.h"

#include "shell/data_folder.h"

namespace quorvane::shell {

http::ClientSettings token_client_settings(std::stop_token closing) {
  return http::ClientSettings{
      .overall_timeout = std::chrono::seconds(15),
      .connect_timeout = std::chrono::seconds(30),
      .max_body_bytes = 10u * 1024 * 1024,
      .reuse_connections = true,
      .stop = std::move(closing),
  };
}

std::unique_ptr<AppState> build_app_state(DesktopConfig config,
                                          std::filesystem::path automatic_sign_in_path,
                                          bool automatic_sign_in, PlatformServices services,
                                          std::stop_token closing) {
  auto state = std::make_unique<AppState>();
  state->api_base_url = std::move(config.api_base_url);
  state->oauth_config = std::move(config.oauth_config);
  // The closing token goes into the client's own settings, so a stop requested on its source
  // reaches the requests of everyone who shares this client.
  state->http_agent = std::make_shared<http::Client>(token_client_settings(std::move(closing)));
  state->automatic_sign_in_path = std::move(automatic_sign_in_path);
  state->automatic_sign_in.store(automatic_sign_in);
  state->credential_store = std::move(services.credential_store);
  state->browser_launcher = std::move(services.browser_launcher);
  state->download_folder = std::move(services.download_folder);
  return state;
}

std::unique_ptr<AppState> prepare_app_state(PlatformServices services) {
  DesktopConfig config = load_desktop_config();
  const auto flag_path = automatic_sign_in_flag_path(resolve_data_folder());
  const bool automatic_sign_in = read_automatic_sign_in_flag(flag_path);
  // The path travels with the flag's value, so the state names the very file the value was read
  // from.
  return build_app_state(std::move(config), flag_path, automatic_sign_in, std::move(services));
}

}  // namespace quorvane::shell
