#pragma once
// The shell's one URL parser: absolute URLs by the WHATWG URL Standard (special schemes, IPv4 in
// all its forms, IPv6, IDNA through UTS 46), serialisation, and form encoding. Domains go through
// libidn2, whose IDNA2008 rules refuse a few names UTS 46 admits (symbols such as U+2603, labels
// starting or ending with "-" or longer than 63 bytes); such URLs fail to parse.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::url {

struct Url {
  std::string scheme;    // lower case, without ":"
  std::string username;  // percent-encoded as serialised
  std::string password;
  // Serialised host: lower-case ASCII domain, dotted IPv4, "[v6]" in shortest form, the
  // percent-encoded opaque host of a non-special scheme, or "" (file, or "foo://" with no host).
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;  // absent for none or the scheme's default port
  bool opaque_path = false;
  std::vector<std::string> path_segments;  // when !opaque_path
  std::string opaque_path_text;            // when opaque_path
  std::optional<std::string> query;        // without "?"; "" for a URL ending in "?"
  std::optional<std::string> fragment;     // without "#"

  [[nodiscard]] bool is_special() const;
  // The URL Standard's getters.
  [[nodiscard]] std::string href() const;
  [[nodiscard]] std::string protocol() const;       // "https:"
  [[nodiscard]] std::string host_and_port() const;  // the "host" getter
  [[nodiscard]] std::string hostname() const;
  [[nodiscard]] std::string port_text() const;
  [[nodiscard]] std::string pathname() const;
  [[nodiscard]] std::string search() const;  // "?q" or ""
  [[nodiscard]] std::string hash() const;    // "#f" or ""
};

// Parses `input` as an absolute URL (no base). nullopt on failure. Any bytes are accepted;
// ill-formed UTF-8 reads as U+FFFD.
[[nodiscard]] std::optional<Url> parse(std::string_view input);

// application/x-www-form-urlencoded serialisation of name/value pairs (UTF-8), joined with "&".
[[nodiscard]] std::string form_urlencode(
    const std::vector<std::pair<std::string, std::string>>& pairs);
// Percent-decodes bytes ("%41" -> "A"); a "%" not followed by two hex digits stays as it is.
[[nodiscard]] std::string percent_decode(std::string_view input);
// application/x-www-form-urlencoded parsing ("+" is a space), in order, repeats kept; decoded
// bytes that are not UTF-8 become U+FFFD.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> form_urldecode(
    std::string_view input);

}  // namespace quorvane::url
