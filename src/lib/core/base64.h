#pragma once
// Base64 (RFC 4648): the standard alphabet with padding for bodies, the URL-safe alphabet
// without padding for PKCE values.
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::base64 {

[[nodiscard]] std::string encode(std::string_view bytes);
[[nodiscard]] std::string encode_url_unpadded(std::string_view bytes);
// Strict canonical decoding of the standard alphabet: length a multiple of 4, padding only at
// the end, unused bits zero, no other characters. nullopt otherwise.
[[nodiscard]] std::optional<std::string> decode_strict(std::string_view text);

}  // namespace quorvane::base64
