#pragma once
// The page files compiled into the executable (Brotli streams made by tools/embed_page), how a
// request path finds one, and what content type it is served with.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvane::window {

struct EmbeddedFile {
  std::string_view key;                   // the path it is served under, "/index.html"
  std::span<const unsigned char> brotli;  // raw Brotli stream
  std::size_t plain_size = 0;
};

// The key itself, else the key followed by "/index.html", else "/index.html"; nullptr only when
// the files hold no page document at all.
[[nodiscard]] const EmbeddedFile* find_page_file(std::span<const EmbeddedFile> files,
                                                 std::string_view key);

// The stored bytes, decompressed; nullopt when the stream is damaged or of another size.
[[nodiscard]] std::optional<std::string> decompress(const EmbeddedFile& file);

// The content type from the data's own signature where it has one, else from the extension.
[[nodiscard]] std::string_view content_type_for(std::string_view key, std::string_view data);

}  // namespace quorvane::window
