#pragma once
// The shell's one URL parser: absolute URLs by the WHATWG URL Standard (special schemes, IPv4 in
// all its forms, IPv6, IDNA through UTS 46), serialisation, and form encoding.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::url {

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;  // percent-encoded as serialised
  std::string password;
  std::optional<std::string> host;  // serialised host: domain, dotted IPv4, "[v6]", or "" (file)
  std::optional<std::uint16_t> port;  // absent for none or the scheme's default port
  bool opaque_path = false;
  std::vector<std::string> path_segments;  // when !opaque_path
  std::string opaque_path_text;  // when opaque_path
  std::optional<std::string> query;  // without "?"; "" for a URL ending in "?"
  std::optional<std::string> fragment;  // without "#"

  [[nodiscard]] bool is_special() const;
  // The URL Standard's getters.
  [[nodiscard]] std::string href() const;
  [[nodiscard]] std::string protocol() const;  // "https:"
  [[nodiscard]] std::string host_and_port() const;  // the "host" getter
  [[nodiscard]] std::string hostname() const;
  [[nodiscard]] std::string port_text() const;
  [[nodiscard]] std::string pathname() const;
  [[nodiscard]] std::string search() const;  // "?q" or ""
  [[nodiscard]] std::string hash() const;  // "#f" or ""
};

// Parses `input` as an absolute URL (no base). nullopt on failure.
[[nodiscard]] std::optional<Url> parse(std::string_view input);

// application/x-www-form-urlencoded serialisation of name/value pairs (UTF-8), joined with "&".
[[nodiscard]] std::string form_urlencode(const std::vector<std::pair<std::string, std::string>>& pairs);
// Percent-decodes bytes ("%41" -> "A"); a "%" not followed by two hex digits stays as it is.
[[nodiscard]] std::string percent_decode(std::string_view input);
// application/x-www-form-urlencoded parsing ("+" is a space), in order, repeats kept.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> form_urldecode(std::string_view input);

}  // namespace quorvane::url
