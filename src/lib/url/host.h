#pragma once
// Host parsing and serialisation: domains (UTS 46 through libidn2), IPv4, IPv6, opaque hosts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::url {

// Parses the host text of a URL (still percent-encoded, brackets included for IPv6) and answers
// its serialisation: a lower-case ASCII domain, a dotted IPv4 address, "[v6]" in its shortest
// form, or for `is_opaque` (non-special schemes) the percent-encoded opaque host.
[[nodiscard]] std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

[[nodiscard]] std::optional<std::uint32_t> parse_ipv4(std::string_view input);
[[nodiscard]] std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);
[[nodiscard]] std::string serialize_ipv4(std::uint32_t address);
[[nodiscard]] std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

// The domain-to-ASCII step for a percent-decoded UTF-8 domain; nullopt on failure.
[[nodiscard]] std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace quorvane::url
