#include "commands/open_external.h"

#include <algorithm>
#include <cstdint>

#include "core/text.h"
#include "url/host.h"
#include "url/url.h"

namespace quorvane::commands {
namespace {

bool is_loopback_or_unspecified_ipv4(std::uint32_t address) {
  return (address >> 24) == 127 || address == 0;
}

// The host as the URL parser serialises it: a lower-case domain, a dotted IPv4 address, or a
// bracketed IPv6 address in its shortest form. Every spelling of an address of this computer has
// been reduced to one of those by then.
bool is_this_computer(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    const auto v6 = url::parse_ipv6(host.substr(1, host.size() - 2));
    if (!v6) return true;  // not an address the parser would have written: keep it out
    const auto& a = *v6;
    const bool first_five_zero = a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0 && a[4] == 0;
    if (first_five_zero && a[5] == 0 && a[6] == 0 && (a[7] == 0 || a[7] == 1)) return true;
    // IPv4-mapped (::ffff:a.b.c.d) reaches the IPv4 address.
    if (first_five_zero && a[5] == 0xffff) {
      return is_loopback_or_unspecified_ipv4((std::uint32_t{a[6]} << 16) | a[7]);
    }
    return false;
  }
  const bool dotted = !host.empty() && std::ranges::all_of(host, [](char c) {
    return (c >= '0' && c <= '9') || c == '.';
  });
  if (dotted) {
    const auto v4 = url::parse_ipv4(host);
    return !v4 || is_loopback_or_unspecified_ipv4(*v4);
  }
  std::string_view name = host;
  if (name.ends_with('.')) name.remove_suffix(1);
  return name == "localhost" || name.ends_with(".localhost");
}

}  // namespace

std::optional<std::string> external_link_target(std::string_view url) {
  const auto parsed = url::parse(trim_unicode_whitespace(url));
  if (!parsed) return std::nullopt;
  if (parsed->scheme != "http" && parsed->scheme != "https") return std::nullopt;
  if (!parsed->username.empty() || !parsed->password.empty()) return std::nullopt;
  if (!parsed->host || parsed->host->empty()) return std::nullopt;
  if (is_this_computer(*parsed->host)) return std::nullopt;
  return parsed->href();
}

void open_external(shell::BrowserLauncher* launcher, std::string_view url, Responder responder) {
  const auto target = external_link_target(url);
  if (!target || launcher == nullptr) {
    return std::move(responder).answer(std::unexpected(std::string(kLinkNotOpened)));
  }
  launcher->open_then(*target, [responder = std::move(responder)](bool accepted) mutable {
    std::move(responder).answer(accepted ? CommandAnswer(Json(nullptr))
                                         : std::unexpected(std::string(kLinkNotOpened)));
  });
}

}  // namespace quorvane::commands
