#pragma once
// The page's content-security policy and the per-load nonces of its document.
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::window {

// The one third-party script the page document loads.
inline constexpr std::string_view kAnalyticsOrigin = "https://cdn.orvelline.com";

inline constexpr std::string_view kScriptNoncePlaceholder = "__QUORVANE_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__QUORVANE_STYLE_NONCE__";

struct DocumentNonces {
  std::string script;
  std::string style;
};

// The policy as one text; with nonces, each is added as a nonce source of its directive.
[[nodiscard]] std::string page_policy(const DocumentNonces* nonces = nullptr);

// 16 random bytes in Base64; nullopt when the system's random source fails.
[[nodiscard]] std::optional<std::string> make_nonce();

// Writes the nonces in place of every placeholder of the document.
[[nodiscard]] std::string fill_nonces(std::string_view document, const DocumentNonces& nonces);

}  // namespace quorvane::window
