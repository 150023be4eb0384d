/*
 * Builds the page's content-security policy as text, draws random nonces and writes them into the
 * document. The pieces meet once per load: the same DocumentNonces must go to page_policy and
 * fill_nonces, or the nonces in the tags do not match those in the policy.
 */
#include "window/content_policy.h"

#include <array>
#include <cstddef>

#include "core/base64.h"
#include "core/random.h"

namespace quorvane::window {
namespace {

// The search resumes behind the inserted text, so a replacement that contains the placeholder is
// not replaced again. The text searched for must not be empty, or the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string page_policy(const DocumentNonces* nonces) {
  // The leading space keeps the nonce apart from the source before it.
  const auto nonce_source = [&](const std::string DocumentNonces::*member) {
    return nonces ? " 'nonce-" + nonces->*member + "'" : std::string();
  };
  std::string policy;
  policy += "default-src 'self'; ";
  policy +=
      "connect-src 'self' http://127.0.0.1:* http://localhost:* https: ws://127.0.0.1:* "
      "ws://localhost:*; ";
  policy += "img-src 'self' data: blob: asset: http://asset.localhost; ";
  policy += "style-src 'self' 'unsafe-inline'" + nonce_source(&DocumentNonces::style) + "; ";
  policy += "script-src 'self' 'unsafe-inline' " + std::string(kAnalyticsOrigin) +
            nonce_source(&DocumentNonces::script) + "; ";
  policy += "font-src 'self'";
  return policy;
}

std::optional<std::string> make_nonce() {
  std::array<std::byte, 16> bytes{};
  if (!fill_random(bytes)) return std::nullopt;
  return base64::encode(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string fill_nonces(std::string_view document, const DocumentNonces& nonces) {
  std::string out(document);
  replace_all(out, kScriptNoncePlaceholder, nonces.script);
  replace_all(out, kStyleNoncePlaceholder, nonces.style);
  return out;
}

}  // namespace quorvane::window
