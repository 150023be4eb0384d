#pragma once
// The optional JSON configuration file named by QUORVANE_DESKTOP_CONFIG.
// (Free of std::expected so that the clang 14 fuzz build can compile it.)
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::shell {

// Each member: absent or null is unset; a string is kept exactly as written.
struct FileConfig {
  std::optional<std::string> api_base_url;
  std::optional<std::string> oauth_issuer;
  std::optional<std::string> oauth_client_id;
};

// The file's text: an object with the members apiBaseUrl, oauthIssuer and oauthClientId, or an
// array of exactly those three in that order. nullopt when it is not a valid FileConfig; the
// cause (parse position, file error) is deliberately not kept, since nobody is shown it.
[[nodiscard]] std::optional<FileConfig> parse_config_file(std::string_view text);
[[nodiscard]] std::optional<FileConfig> read_config_file(const std::filesystem::path& path);

}  // namespace quorvane::shell
