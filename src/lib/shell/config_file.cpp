/*
 * Turns the JSON configuration text into a FileConfig, all or nothing: one unusable member makes
 * parse_config_file reject the whole text that read_config_file gave it.
 */
#include "shell/config_file.h"

#include "core/read_file.h"
#include "core/strict_json.h"

namespace quorvane::shell {

std::optional<FileConfig> parse_config_file(std::string_view text) {
  constexpr std::string_view kMembers[] = {"apiBaseUrl", "oauthIssuer", "oauthClientId"};
  const auto document = strict_json::parse(text, kMembers);
  if (!document) return std::nullopt;
  const auto fields = strict_json::read_record(*document, kMembers);
  if (!fields) return std::nullopt;
  FileConfig config;
  // Slot i takes the member named at kMembers[i], so both lists must keep the same order:
  // fields[1] is oauthIssuer and lands in oauth_issuer.
  std::optional<std::string>* targets[] = {&config.api_base_url, &config.oauth_issuer,
                                           &config.oauth_client_id};
  for (std::size_t i = 0; i < std::size(targets); ++i) {
    auto text_value = strict_json::optional_text((*fields)[i]);
    if (!text_value) return std::nullopt;
    *targets[i] = std::move(*text_value);
  }
  return config;
}

std::optional<FileConfig> read_config_file(const std::filesystem::path& path) {
  const auto text = read_whole_file(path);
  if (!text) return std::nullopt;
  return parse_config_file(*text);
}

}  // namespace quorvane::shell
