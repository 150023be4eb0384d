#pragma once
// The three settings the shell starts with (API base, OAuth issuer, OAuth client id): read once
// from the environment, an optional JSON file and the built-in defaults, then validated.
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app_state.h"
#include "shell/config_file.h"

namespace quorvane::shell {

inline constexpr std::string_view kConfigUnreadableMessage =
    "Desktop configuration could not be read.";
inline constexpr std::string_view kApiAddressNotConfiguredMessage =
    "The API address is not configured.";

inline constexpr std::string_view kConfigFileVariable = "QUORVANE_DESKTOP_CONFIG";
inline constexpr std::string_view kApiBaseVariable = "QUORVANE_API_BASE_URL";
inline constexpr std::string_view kOAuthIssuerVariable = "QUORVANE_OAUTH_ISSUER";
inline constexpr std::string_view kOAuthClientIdVariable = "QUORVANE_DESKTOP_OAUTH_CLIENT_ID";

// The raw value of an environment variable, or nullopt when it is unset. Tests pass their own.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
[[nodiscard]] EnvironmentLookup process_environment();

// The variable's value trimmed of Unicode whitespace; nullopt when unset, not UTF-8, or blank.
[[nodiscard]] std::optional<std::string> read_env_setting(std::string_view name,
                                                          const EnvironmentLookup& environment);

// The stored API base (the URL's serialisation less one trailing "/"), or nullopt when refused.
[[nodiscard]] std::optional<std::string> validate_api_base(std::string_view api_base);
// nullptr when the issuer or the client id is unusable.
[[nodiscard]] std::shared_ptr<const OAuthConfig> validate_oauth_settings(
    std::string_view issuer, std::string_view client_id);

struct BuiltInDefaults {
  std::string api_base_url;
  std::string oauth_issuer;
  std::string oauth_client_id;
};
// The values this build was configured with.
[[nodiscard]] BuiltInDefaults built_in_defaults();

struct DesktopConfig {
  std::optional<std::string> api_base_url;          // absent: API access is off
  std::shared_ptr<const OAuthConfig> oauth_config;  // null: sign-in is off
};

// Never fails; writes at most one "Quorvane desktop configuration: <message>" line to `errors`.
[[nodiscard]] DesktopConfig load_desktop_config(const EnvironmentLookup& environment,
                                                const BuiltInDefaults& defaults,
                                                std::ostream& errors);
// The process environment, the built-in defaults and standard error.
[[nodiscard]] DesktopConfig load_desktop_config();

}  // namespace quorvane::shell
