/*
 * Decides which URLs count as the application's own by parsing them first, so the tests compare
 * serialised parts and not raw text; is_internal_document is the narrower test and leaves out
 * loopback and "asset".
 */
#include "window/app_origin.h"

#include "url/url.h"

namespace quorvane::window {

bool is_app_origin(std::string_view text) {
  const auto parsed = url::parse(text);
  if (!parsed) return false;
  if (!parsed->username.empty() || !parsed->password.empty()) return false;
  if (parsed->scheme == kInternalScheme || parsed->scheme == "asset") return true;
  if (parsed->scheme != "http" && parsed->scheme != "https") return false;
  if (!parsed->host) return false;
  const std::string& host = *parsed->host;
  // The port is not compared, so a loopback server matches on whichever port it listens.
  return host == kInternalHost || host == "asset.localhost" || host == "127.0.0.1" ||
         host == "localhost";
}

bool allow_navigation(std::string_view url) { return is_app_origin(url); }

bool is_internal_document(std::string_view document_uri) {
  const auto parsed = url::parse(document_uri);
  return parsed && parsed->scheme == kInternalScheme && parsed->username.empty() &&
         parsed->password.empty() && parsed->host && *parsed->host == "localhost";
}

}  // namespace quorvane::window
