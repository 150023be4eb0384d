// A file name and a Base64 text, split at the first NUL byte: the cleaned name is always a plain
// file name, and a save either fails or writes exactly the decoded bytes under a new name in
// the Downloads folder.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "commands/save_download.h"
#include "core/base64.h"
#include "core/text.h"

namespace {

using namespace quorvane;

const std::filesystem::path& downloads() {
  static const std::filesystem::path path = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "fuzz-download-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    return std::filesystem::path(tmpl) / "Downloads";
  }();
  return path;
}

void check_name(std::string_view name) {
  if (name.empty() || name.size() > commands::kMaxDownloadNameLength || name.front() == '.') {
    std::abort();
  }
  for (const char c : name) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!allowed) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto split = input.find('\0');
  const std::string_view filename = input.substr(0, split);
  const std::string_view body = split == std::string_view::npos ? "" : input.substr(split + 1);

  const std::string cleaned = commands::clean_download_name(filename);
  check_name(cleaned);
  for (const auto& candidate : commands::download_name_candidates(cleaned)) {
    if (candidate.size() > commands::kMaxDownloadNameLength + 3) std::abort();
  }

  // Canonical Base64 decodes to bytes that encode back to the same text.
  const auto decoded = base64::decode_strict(trim_unicode_whitespace(body));
  if (decoded && base64::encode(*decoded) != trim_unicode_whitespace(body)) std::abort();

  const auto saved = commands::save_download_into(downloads(), filename, body);
  if (saved) {
    if (!decoded || decoded->empty()) std::abort();
    if (saved->parent_path() != downloads() || saved->filename() != cleaned) std::abort();
    std::ifstream in(*saved, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    if (contents.str() != *decoded) std::abort();
  } else if (decoded && !decoded->empty() && saved.error() == commands::DownloadError::BadBody) {
    std::abort();
  }
  std::error_code ec;
  std::filesystem::remove_all(downloads(), ec);
  return 0;
}
