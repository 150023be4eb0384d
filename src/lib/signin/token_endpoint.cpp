#include "signin/token_endpoint.h"

#include <algorithm>
#include <chrono>

#include "core/strict_json.h"
#include "core/text.h"
#include "url/url.h"

namespace quorvane::signin {
namespace {

// WHATWG UTF-8 decoding: each maximal ill-formed subpart becomes one U+FFFD.
std::string replace_invalid_utf8(std::string text) {
  if (is_valid_utf8(text)) return text;
  constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size() + 16);
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++pos;
      continue;
    }
    std::size_t needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) lower = 0xA0;
      if (lead == 0xED) upper = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) lower = 0x90;
      if (lead == 0xF4) upper = 0x8F;
    } else {
      out += replacement;
      ++pos;
      continue;
    }
    std::size_t seen = 1;
    bool complete = true;
    for (; seen <= needed; ++seen) {
      if (pos + seen >= text.size()) {
        complete = false;
        break;
      }
      const unsigned char b = byte(pos + seen);
      if (b < lower || b > upper) {
        complete = false;
        break;
      }
      lower = 0x80;
      upper = 0xBF;
    }
    if (complete) {
      out.append(text, pos, needed + 1);
      pos += needed + 1;
    } else {
      out += replacement;
      pos += seen;
    }
  }
  return out;
}

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// Whitespace in the Unicode sense anywhere in valid UTF-8 text.
bool contains_unicode_whitespace(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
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

std::string form_url_token_request(const std::string& issuer) { return issuer + "/oauth/token"; }

std::expected<IssuedTokens, SignInError> read_grant_answer(
    std::expected<FormAnswer, SignInError> answer, std::uint64_t now, bool refresh_token_required,
    std::optional<std::string_view> fallback_refresh_token, SignInError refusal) {
  if (!answer) return std::unexpected(answer.error());
  if (answer->status != 200) return std::unexpected(parse_token_error(answer->body, refusal));
  return parse_token_response(answer->body, now, refresh_token_required, fallback_refresh_token);
}

}  // namespace

std::string token_endpoint_url(const shell::OAuthConfig& config) {
  return form_url_token_request(config.issuer);
}

std::string revocation_endpoint_url(const shell::OAuthConfig& config) {
  return config.issuer + "/oauth/token/revoke";
}

std::string encode_form(const FormFields& fields) { return url::form_urlencode(fields); }

std::expected<FormAnswer, SignInError> post_form(const http::Client& client, const std::string& url,
                                                 std::string body) {
  http::Request request;
  request.method = "POST";
  request.url = url;
  request.headers = {{"content-type", "application/x-www-form-urlencoded"},
                     {"accept", "application/json"}};
  request.body = std::move(body);
  auto response = client.send_keeping_status(request);
  if (!response) return std::unexpected(SignInError::NetworkFailed);
  FormAnswer answer;
  answer.status = static_cast<std::uint16_t>(response->status);
  // A body over the limit cannot be read: an error answer then tells nothing usable, and any
  // other answer is judged on its status with an empty body.
  if (response->body_too_large || response->body.size() > max_token_answer_bytes) {
    if (response->status >= 400) return std::unexpected(SignInError::NetworkFailed);
    return answer;
  }
  answer.body = replace_invalid_utf8(std::move(response->body));
  return answer;
}

std::expected<IssuedTokens, SignInError> exchange_code(
    const http::Client& client, const shell::OAuthConfig& config, std::string_view redirect_uri,
    std::string_view code, std::string_view code_verifier, std::uint64_t now) {
  const std::string body = encode_form({{"grant_type", "authorization_code"},
                                        {"code", std::string(code)},
                                        {"redirect_uri", std::string(redirect_uri)},
                                        {"client_id", config.client_id},
                                        {"code_verifier", std::string(code_verifier)}});
  return read_grant_answer(post_form(client, token_endpoint_url(config), body), now, true,
                           std::nullopt, SignInError::CodeExchangeFailed);
}

std::expected<IssuedTokens, SignInError> refresh_token_grant(const http::Client& client,
                                                             const shell::OAuthConfig& config,
                                                             std::string_view refresh_token,
                                                             std::uint64_t now) {
  const std::string body = encode_form({{"grant_type", "refresh_token"},
                                        {"refresh_token", std::string(refresh_token)},
                                        {"client_id", config.client_id}});
  return read_grant_answer(post_form(client, token_endpoint_url(config), body), now, false,
                           refresh_token, SignInError::RefreshFailed);
}

std::expected<void, SignInError> revoke_refresh_token(const http::Client& client,
                                                      const shell::OAuthConfig& config,
                                                      std::string_view refresh_token) {
  const std::string body = encode_form({{"token", std::string(refresh_token)},
                                        {"token_type_hint", "refresh_token"},
                                        {"client_id", config.client_id}});
  auto answer = post_form(client, revocation_endpoint_url(config), body);
  if (!answer) return std::unexpected(answer.error());
  if (answer->status < 200 || answer->status > 299) {
    return std::unexpected(SignInError::RevocationFailed);
  }
  return {};
}

SignInError parse_token_error(std::string_view body, SignInError fallback) {
  const auto document = strict_json::parse(body);
  if (!document || !document->is_object()) return fallback;
  const auto error = document->find("error");
  if (error == document->end() || !error->is_string()) return fallback;
  const auto& code = error->get_ref<const std::string&>();
  const bool well_formed = code.size() <= 64 && std::ranges::all_of(code, [](char c) {
                             return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                    (c >= '0' && c <= '9') || c == '_';
                           });
  if (!well_formed) return fallback;
  if (code == "invalid_grant") return SignInError::SignInRequired;
  if (code == "access_denied") return SignInError::Cancelled;
  return fallback;
}

std::expected<IssuedTokens, SignInError> parse_token_response(
    std::string_view body, std::uint64_t now, bool refresh_token_required,
    std::optional<std::string_view> fallback_refresh_token) {
  const auto invalid = std::unexpected(SignInError::InvalidTokenResponse);
  const auto document = strict_json::parse(body);
  if (!document) return invalid;
  constexpr std::string_view members[] = {"access_token", "refresh_token", "expires_in",
                                          "token_type"};
  const auto fields = strict_json::read_record(*document, members);
  if (!fields) return invalid;
  const Json* access_field = (*fields)[0];
  const Json* expires_field = (*fields)[2];
  if (access_field == nullptr || !access_field->is_string()) return invalid;
  const auto refresh_token = strict_json::optional_text((*fields)[1]);
  const auto token_type = strict_json::optional_text((*fields)[3]);
  if (!refresh_token || !token_type) return invalid;
  std::optional<std::uint64_t> expires_in;
  if (expires_field != nullptr && !expires_field->is_null()) {
    expires_in = strict_json::as_plain_unsigned(*expires_field);
    if (!expires_in) return invalid;
  }

  if (*token_type && !equals_ascii_case_insensitive(**token_type, "bearer")) return invalid;
  const auto& access_token = access_field->get_ref<const std::string&>();
  if (access_token.empty() || contains_unicode_whitespace(access_token)) return invalid;
  if (!expires_in || *expires_in == 0) return invalid;

  std::optional<std::string> refresh = *refresh_token;
  if (!refresh && fallback_refresh_token) refresh = std::string(*fallback_refresh_token);
  if (refresh_token_required && (!refresh || refresh->empty())) return invalid;

  std::uint64_t expires_at = 0;
  if (__builtin_add_overflow(now, *expires_in, &expires_at)) return invalid;
  return IssuedTokens{access_token, std::move(refresh), expires_at};
}

std::expected<std::uint64_t, SignInError> unix_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return std::unexpected(SignInError::InvalidTokenResponse);
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

}  // namespace quorvane::signin
