#pragma once
// Which URLs belong to the application: the navigation guard of the main window and the
// bridge's test for the application's own documents.
#include <string_view>

namespace quorvane::window {

// The scheme under which the embedded page is served, and the page itself.
inline constexpr std::string_view kInternalScheme = "quorvane";
inline constexpr std::string_view kInternalHost = "quorvane.localhost";  // the http(s) form
inline constexpr std::string_view kPageUrl = "quorvane://localhost/index.html";

// True for the page's own origins (the internal scheme, "asset", and their http(s) host forms)
// and for loopback servers, never with credentials in the URL. Text that is no URL: false.
[[nodiscard]] bool is_app_origin(std::string_view url);

// The main window's navigation hook: true lets the navigation proceed.
[[nodiscard]] bool allow_navigation(std::string_view url);

// True when the document at `document_uri` is served from the internal scheme. Only such
// documents may call commands; a loopback page that the guard admits may not.
[[nodiscard]] bool is_internal_document(std::string_view document_uri);

}  // namespace quorvane::window
