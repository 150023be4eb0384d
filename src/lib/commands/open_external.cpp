#include "commands/open_external.h"

#include <array>

#include "core/text.h"
#include "url/url.h"

namespace quorvane::commands {
namespace {

constexpr std::array<std::string_view, 4> kRefusedHosts = {"127.0.0.1", "localhost", "0.0.0.0",
                                                           "::1"};

std::string_view without_brackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

}  // namespace

std::optional<std::string> external_link_target(std::string_view url) {
  const auto parsed = url::parse(trim_unicode_whitespace(url));
  if (!parsed) return std::nullopt;
  if (parsed->scheme != "http" && parsed->scheme != "https") return std::nullopt;
  if (!parsed->username.empty() || !parsed->password.empty()) return std::nullopt;
  if (!parsed->host || parsed->host->empty()) return std::nullopt;
  const std::string_view host = without_brackets(*parsed->host);
  for (const auto refused : kRefusedHosts) {
    if (host == refused) return std::nullopt;
  }
  return parsed->href();
}

CommandAnswer open_external(shell::BrowserLauncher* launcher, std::string_view url) {
  const auto target = external_link_target(url);
  if (!target || launcher == nullptr || !launcher->open(*target)) {
    return std::unexpected(std::string(kLinkNotOpened));
  }
  return Json(nullptr);
}

}  // namespace quorvane::commands
