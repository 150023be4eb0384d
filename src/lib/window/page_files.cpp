/*
 * Finds an embedded page file for a request path, unpacks it and names its content type. A caller
 * looks the file up, decompresses it and only then asks for the type, because the signature tests
 * need the plain bytes, not the Brotli stream. The functions share no mutable state, and the
 * extension table is consulted only when no signature matches.
 */
#include "window/page_files.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

#include "core/text.h"

namespace quorvane::window {
namespace {

// Gives a pointer into the caller's span, valid only as long as that storage; the first of two
// equal keys wins.
const EmbeddedFile* find_exact(std::span<const EmbeddedFile> files, std::string_view key) {
  const auto it = std::ranges::find(files, key, &EmbeddedFile::key);
  return it == files.end() ? nullptr : &*it;
}

bool starts_with_bytes(std::string_view data, std::string_view prefix) {
  return data.substr(0, prefix.size()) == prefix;
}

bool starts_with_ignoring_case(std::string_view data, std::string_view prefix) {
  return equals_ascii_case_insensitive(data.substr(0, prefix.size()), prefix);
}

std::string_view skip_blank(std::string_view text) {
  while (!text.empty() && is_ascii_whitespace(text.front())) {
    text.remove_prefix(1);
  }
  return text;
}

// An SVG document begins, after an optional byte-order mark, blanks, XML declaration, comments
// and an svg doctype, with its <svg element.
bool looks_like_svg(std::string_view data) {
  if (starts_with_bytes(data, "\xEF\xBB\xBF")) data.remove_prefix(3);
  // Each round strips one declaration, comment or doctype, so at most 15 of them may stand before
  // the svg element; the limit bounds the scan.
  for (int guard = 0; guard < 16; ++guard) {
    data = skip_blank(data);
    if (starts_with_bytes(data, "<svg") && data.size() > 4 &&
        (is_ascii_whitespace(data[4]) || data[4] == '>')) {
      return true;
    }
    std::string_view end;
    if (starts_with_bytes(data, "<?")) {
      end = "?>";
    } else if (starts_with_bytes(data, "<!--")) {
      end = "-->";
    } else if (starts_with_ignoring_case(data, "<!doctype svg")) {
      end = ">";
    } else {
      return false;
    }
    // For "<?xml?>" the end mark is found at 5, so 5 + 2 = 7 characters are dropped.
    const auto close = data.find(end);
    if (close == std::string_view::npos) return false;
    data.remove_prefix(close + end.size());
  }
  return false;
}

std::string_view type_from_signature(std::string_view data) {
  if (starts_with_bytes(data, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (starts_with_bytes(data, "\xFF\xD8\xFF")) return "image/jpeg";
  if (starts_with_bytes(data, "GIF87a") || starts_with_bytes(data, "GIF89a")) return "image/gif";
  // RIFF holds other formats too, so the name after the four size bytes decides; the length test
  // comes first because substr(8) throws on data shorter than 8.
  if (data.size() >= 12 && starts_with_bytes(data, "RIFF") && data.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  // The length is given because the literal starts with a zero byte: without it the prefix would
  // be empty and match everything.
  if (starts_with_bytes(data, std::string_view("\0\0\1\0", 4))) return "image/x-icon";
  if (starts_with_bytes(data, "wOF2")) return "font/woff2";
  if (starts_with_bytes(data, "wOFF")) return "font/woff";
  if (starts_with_bytes(data, "%PDF-")) return "application/pdf";
  if (starts_with_bytes(data, std::string_view("\0asm", 4))) return "application/wasm";
  if (looks_like_svg(data)) return "image/svg+xml";
  return {};
}

std::string lower_extension(std::string_view key) {
  // Only the last path segment counts: "/v1.2/notes" has no extension, while "/a/App.JS" gives
  // "js".
  const auto slash = key.rfind('/');
  const auto name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return to_ascii_lower(name.substr(dot + 1));
}

std::string_view type_from_extension(std::string_view key) {
  struct Entry {
    std::string_view ext;
    std::string_view type;
  };
  static constexpr std::array<Entry, 19> kTypes{{
      {"html", "text/html"},        {"htm", "text/html"},     {"js", "text/javascript"},
      {"mjs", "text/javascript"},   {"css", "text/css"},      {"json", "application/json"},
      {"map", "application/json"},  {"svg", "image/svg+xml"}, {"png", "image/png"},
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},   {"gif", "image/gif"},
      {"webp", "image/webp"},       {"ico", "image/x-icon"},  {"woff2", "font/woff2"},
      {"woff", "font/woff"},        {"ttf", "font/ttf"},      {"txt", "text/plain"},
      {"wasm", "application/wasm"},
  }};
  const std::string ext = lower_extension(key);
  const auto it = std::ranges::find(kTypes, std::string_view(ext), &Entry::ext);
  return it == kTypes.end() ? std::string_view("application/octet-stream") : it->type;
}

}  // namespace

// For "/notes" this tries "/notes", "/notes/index.html" and "/index.html" in turn, so a path that
// matches nothing, even a misspelt image, gets the root document instead of nullptr when there is
// one.
const EmbeddedFile* find_page_file(std::span<const EmbeddedFile> files, std::string_view key) {
  if (const auto* file = find_exact(files, key)) return file;
  if (const auto* file = find_exact(files, std::string(key) + "/index.html")) return file;
  return find_exact(files, "/index.html");
}

std::optional<std::string> decompress(const EmbeddedFile& file) {
  std::string out(file.plain_size, '\0');
  // Holds the room on the way in and the bytes written on the way out; a stream that ends early
  // still decodes, and only the size comparison catches it.
  std::size_t decoded = out.size();
  // One extra byte of room would hide a stream longer than recorded; exact sizes only.
  const auto result = BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &decoded,
                                              reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.plain_size) return std::nullopt;
  return out;
}

std::string_view content_type_for(std::string_view key, std::string_view data) {
  const auto sniffed = type_from_signature(data);
  return sniffed.empty() ? type_from_extension(key) : sniffed;
}

}  // namespace quorvane::window
