/*
 * Judges the bodies of token answers without any I/O. read_token_answer checks the shape and types
 * of the members first and their values second, and builds the result only after all checks pass,
 * turning the lifetime into an absolute expiry from the time it is given. parse_token_error reads
 * a refusal and maps two codes to kinds of their own; everything else becomes the caller's
 * fallback.
 */
#include "signin/token_answer.h"

#include <algorithm>

#include "core/strict_json.h"
#include "core/text.h"

namespace quorvane::signin {
namespace {

// Whitespace in the Unicode sense anywhere in valid UTF-8 text.
bool contains_unicode_whitespace(std::string_view text) {
  // Decodes one code point per round. The bytes C2 A0 have a lead below 0xE0, so the length is 2;
  // the lead gives 2, and 2 << 6 joined with 0x20 gives U+00A0.
  for (std::size_t pos = 0; pos < text.size();) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // Stops before a cut-off sequence would be read past the end of the view.
    if (pos + length > text.size()) return false;
    char32_t c = length == 1   ? lead
                 : length == 2 ? lead & 0x1F
                 : length == 3 ? lead & 0x0F
                               : lead & 0x07;
    for (std::size_t i = 1; i < length; ++i) {
      c = (c << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    }
    if (is_unicode_whitespace(c)) return true;
    pos += length;
  }
  return false;
}

}  // namespace

SignInError parse_token_error(std::string_view body, SignInError fallback) {
  constexpr std::string_view members[] = {"error"};
  const auto document = strict_json::parse(body, members);
  if (!document || !document->is_object()) return fallback;
  const auto error = document->find("error");
  if (error == document->end() || !error->is_string()) return fallback;
  const auto& code = error->get_ref<const std::string&>();
  const bool well_formed = code.size() <= 64 && std::ranges::all_of(code, [](char c) {
                             return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                    (c >= '0' && c <= '9') || c == '_';
                           });
  if (!well_formed) return fallback;
  // On a refresh this kind makes refresh_stored_credentials delete the saved sign-in, so mapping
  // further codes to it has lasting effects. The comparison is case-sensitive: "Invalid_Grant"
  // gives the fallback.
  if (code == "invalid_grant") return SignInError::SignInRequired;
  if (code == "access_denied") return SignInError::Cancelled;
  return fallback;
}

std::optional<IssuedTokens> read_token_answer(
    std::string_view body, std::uint64_t now, bool refresh_token_required,
    std::optional<std::string_view> fallback_refresh_token) {
  constexpr std::nullopt_t invalid = std::nullopt;
  constexpr std::string_view members[] = {"access_token", "refresh_token", "expires_in",
                                          "token_type"};
  const auto document = strict_json::parse(body, members);
  if (!document) return invalid;
  const auto fields = strict_json::read_record(*document, members);
  if (!fields) return invalid;
  const Json* access_field = (*fields)[0];
  const Json* expires_field = (*fields)[2];
  if (access_field == nullptr || !access_field->is_string()) return invalid;
  // The outer optional tells whether the member was acceptable, the inner one whether it held
  // text. Only an empty outer one rejects the answer here.
  const auto refresh_token = strict_json::optional_text((*fields)[1]);
  const auto token_type = strict_json::optional_text((*fields)[3]);
  if (!refresh_token || !token_type) return invalid;
  std::optional<std::uint64_t> expires_in;
  if (expires_field != nullptr && !expires_field->is_null()) {
    expires_in = strict_json::as_plain_unsigned(*expires_field);
    if (!expires_in) return invalid;
  }

  // A missing token_type is accepted; one that is given must be bearer, in any letter case.
  if (*token_type && !equals_ascii_case_insensitive(**token_type, "bearer")) return invalid;
  const auto& access_token = access_field->get_ref<const std::string&>();
  if (access_token.empty() || contains_unicode_whitespace(access_token)) return invalid;
  // A missing or null lifetime gets through the type check above but is refused here, since no
  // expiry could be worked out from it.
  if (!expires_in || *expires_in == 0) return invalid;

  // The answer's own refresh token wins over the fallback, so a newly issued one replaces the old.
  std::optional<std::string> refresh = *refresh_token;
  if (!refresh && fallback_refresh_token) refresh = std::string(*fallback_refresh_token);
  if (refresh_token_required && (!refresh || refresh->empty())) return invalid;

  std::uint64_t expires_at = 0;
  // With now 1000 and a lifetime of 3600 the expiry is 4600. A lifetime of 2^64 - 1 would wrap
  // round to 999, a time already past, so an overflowing sum is refused.
  if (__builtin_add_overflow(now, *expires_in, &expires_at)) return invalid;
  return IssuedTokens{access_token, std::move(refresh), expires_at};
}

}  // namespace quorvane::signin
