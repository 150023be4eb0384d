#pragma once
// Answers one request of the internal scheme from the embedded page files.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "window/page_files.h"

namespace quorvane::window {

struct PageResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::optional<std::string> content_security_policy;  // documents only
};

// `path` is the request URL's path. A document gets fresh nonces and the policy carrying them;
// when no nonce can be made the document is refused rather than served without one.
[[nodiscard]] PageResponse serve_page_file(std::span<const EmbeddedFile> files,
                                           std::string_view path);

}  // namespace quorvane::window
