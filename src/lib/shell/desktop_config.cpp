/*
 * Merges the three start-up settings from their sources and validates the result. Each setting is
 * settled separately, the environment before the file and the file before the defaults, so the
 * three may come from different places. An unreadable file or a refused API base ends the load at
 * once with both parts off. Refused OAuth settings cost only the sign-in and are not reported.
 */
#include "shell/desktop_config.h"

#include <cstdlib>
#include <iostream>

#include "core/text.h"
#include "url/url.h"

namespace quorvane::shell {
namespace {

void report(std::ostream& errors, std::string_view message) {
  errors << "Quorvane desktop configuration: " << message << '\n';
  errors.flush();
}

}  // namespace

EnvironmentLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a terminated string, which a string_view does not promise; the value is copied
    // below because a later change to the environment may overwrite it.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<std::string> read_env_setting(std::string_view name,
                                            const EnvironmentLookup& environment) {
  const auto raw = environment(name);
  if (!raw || !is_valid_utf8(*raw)) return std::nullopt;
  const auto trimmed = trim_unicode_whitespace(*raw);
  // A blank variable counts as unset, so it cannot wipe out a value from the file or the defaults.
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> validate_api_base(std::string_view api_base) {
  const auto url = url::parse(trim_unicode_whitespace(api_base));
  if (!url || !url->username.empty() || !url->password.empty() || url->query) return std::nullopt;
  const bool loopback_host = url->host == "127.0.0.1" || url->host == "localhost";
  const bool scheme_allowed = url->scheme == "https" || (url->scheme == "http" && loopback_host);
  if (!scheme_allowed) return std::nullopt;
  // The serialised URL is stored, not the text given. Only one slash goes: an ending of "/v1/"
  // becomes "/v1", and "/v1//" becomes "/v1/".
  std::string stored = url->href();
  if (stored.ends_with('/')) stored.pop_back();
  return stored;
}

std::shared_ptr<const OAuthConfig> validate_oauth_settings(std::string_view issuer_text,
                                                           std::string_view client_id_text) {
  std::string_view issuer = trim_unicode_whitespace(issuer_text);
  while (issuer.ends_with('/')) issuer.remove_suffix(1);

  const std::string_view client_id = trim_unicode_whitespace(client_id_text);
  // The limit counts bytes, not characters: 200 ASCII letters pass, while 101 two-byte characters
  // make 202 and are refused.
  if (client_id.empty() || client_id.size() > 200) return nullptr;
  if (!is_valid_utf8(client_id) || contains_whitespace_or_control(client_id)) return nullptr;

  const auto url = url::parse(issuer);
  if (!url) return nullptr;
  if (!url->username.empty() || !url->password.empty() || url->query || url->fragment) {
    return nullptr;
  }
  const std::string path = url->pathname();
  if (!path.empty() && path != "/") return nullptr;
  // Narrower than for the API base: http with "localhost" is refused here.
  const bool scheme_allowed =
      url->scheme == "https" || (url->scheme == "http" && url->host == "127.0.0.1");
  if (!scheme_allowed) return nullptr;
  // The trimmed text is stored instead of url->href(), so the issuer keeps its configured
  // spelling. Both views point into the caller's text, hence the copies.
  return std::make_shared<const OAuthConfig>(
      OAuthConfig{std::string(issuer), std::string(client_id)});
}

BuiltInDefaults built_in_defaults() {
  return {QUORVANE_DEFAULT_API_BASE_URL, QUORVANE_DEFAULT_OAUTH_ISSUER,
          QUORVANE_DEFAULT_OAUTH_CLIENT_ID};
}

DesktopConfig load_desktop_config(const EnvironmentLookup& environment,
                                  const BuiltInDefaults& defaults, std::ostream& errors) {
  FileConfig settings;
  if (const auto path = read_env_setting(kConfigFileVariable, environment)) {
    auto file = read_config_file(*path);
    if (!file) {
      // Nothing from the environment or the defaults stands in for a named file that failed.
      report(errors, kConfigUnreadableMessage);
      return {};
    }
    settings = std::move(*file);
  }

  const auto override_with = [&](std::optional<std::string>& setting, std::string_view variable) {
    if (auto value = read_env_setting(variable, environment)) setting = std::move(value);
  };
  override_with(settings.api_base_url, kApiBaseVariable);
  override_with(settings.oauth_issuer, kOAuthIssuerVariable);
  override_with(settings.oauth_client_id, kOAuthClientIdVariable);

  // A value that is set keeps the default out even if it fails validation below.
  const std::string api_base = settings.api_base_url.value_or(defaults.api_base_url);
  const std::string issuer = settings.oauth_issuer.value_or(defaults.oauth_issuer);
  const std::string client_id = settings.oauth_client_id.value_or(defaults.oauth_client_id);

  DesktopConfig config;
  config.api_base_url = validate_api_base(api_base);
  if (!config.api_base_url) {
    report(errors, kApiAddressNotConfiguredMessage);
    return {};
  }
  config.oauth_config = validate_oauth_settings(issuer, client_id);
  return config;
}

DesktopConfig load_desktop_config() {
  return load_desktop_config(process_environment(), built_in_defaults(), std::cerr);
}

}  // namespace quorvane::shell
