/*
 * Turns a request path into a complete response: lookup, decompression, content type and, for
 * documents, nonces written into both body and policy.
 */
#include "window/page_server.h"

#include "window/content_policy.h"

namespace quorvane::window {
namespace {

PageResponse failure(int status, std::string_view text) {
  return PageResponse{status, "text/plain", std::string(text), std::nullopt};
}

}  // namespace

PageResponse serve_page_file(std::span<const EmbeddedFile> files, std::string_view path) {
  const EmbeddedFile* file = find_page_file(files, path);
  if (!file) return failure(404, "Not found");
  auto data = decompress(*file);
  if (!data) return failure(500, "Damaged page file");

  PageResponse response;
  response.content_type = std::string(content_type_for(file->key, *data));
  // Tests the found file's key, not the path, since a path such as "/notes" may have fallen back
  // to "/index.html".
  if (file->key.ends_with(".html")) {
    auto script = make_nonce();
    auto style = make_nonce();
    if (!script || !style) return failure(500, "No nonce available");
    // The body and the policy must carry the same pair, or the browser would block the document's
    // own scripts and styles.
    const DocumentNonces nonces{std::move(*script), std::move(*style)};
    response.body = fill_nonces(*data, nonces);
    response.content_security_policy = page_policy(&nonces);
  } else {
    response.body = std::move(*data);
  }
  return response;
}

}  // namespace quorvane::window
