/*
 * Turns a Base64 body and a suggested file name into a new file on disk. The command picks the
 * folder, decodes the body, reduces the name to a cleaned one and walks through numbered variants
 * of it until an exclusive create succeeds. That create is also the test for a free name, so there
 * is no separate look beforehand that another process could outrun. Whichever step reports an
 * error, save_download answers with one fixed message, and the finer error codes stop there.
 */
#include "commands/save_download.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "core/base64.h"
#include "core/text.h"

namespace quorvane::commands {
namespace {

bool is_allowed_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// Base64 of the largest body; a longer text cannot decode to an accepted size.
constexpr std::size_t kMaxBase64Length = (kMaxDownloadBytes + 2) / 3 * 4;

// The length test spares decoding a huge text but cannot replace the size test after it: 44739244
// characters without padding decode to 33554433 bytes, one over the limit. An empty body is
// refused too.
std::optional<std::string> decode_body(std::string_view body_base64) {
  const std::string_view text = trim_unicode_whitespace(body_base64);
  if (text.size() > kMaxBase64Length) return std::nullopt;
  auto bytes = base64::decode_strict(text);
  if (!bytes || bytes->empty() || bytes->size() > kMaxDownloadBytes) return std::nullopt;
  return bytes;
}

// Taken sends the caller on to the next candidate name, while Failed ends the save.
enum class CreateResult { Written, Taken, Failed };

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // One write may take only part of the bytes, so the loop goes on with what is left.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Creates `path` only when nothing is there (no file, folder or link of any kind is replaced or
// followed), then writes all bytes. A file that cannot be written completely is removed again,
// so a failed save never leaves a partial file under the download's name.
CreateResult create_and_write(const std::filesystem::path& path, std::string_view bytes) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno == EEXIST ? CreateResult::Taken : CreateResult::Failed;
  bool ok = write_all(fd, bytes);
  // A delayed write error can surface only at close, so its result counts too. EINTR is let
  // through, and close is not retried because Linux has already released the descriptor.
  if (::close(fd) != 0 && errno != EINTR) ok = false;
  if (!ok) {
    ::unlink(path.c_str());
    return CreateResult::Failed;
  }
  return CreateResult::Written;
}

}  // namespace

std::string_view last_path_component(std::string_view text) {
  const auto slash = text.find_last_of("/\\");
  return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

std::string sanitize_file_name(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (kept.size() == kMaxDownloadNameLength) break;
    if (is_allowed_name_char(c)) kept += c;
  }
  return kept;
}

std::string clean_download_name(std::string_view filename) {
  std::string name = sanitize_file_name(trim_unicode_whitespace(last_path_component(filename)));
  // Tested after the cleaning, because dropped characters can bring a dot to the front: "é.txt"
  // becomes ".txt" and so takes the fallback.
  if (name.empty() || name.front() == '.') return kFallbackDownloadName;
  return name;
}

std::vector<std::string> download_name_candidates(const std::string& cleaned) {
  std::string stem = cleaned;
  std::string extension;  // with its leading "." when there is one
  const auto dot = cleaned.rfind('.');
  // A dot at either end starts no extension. "a.tar.gz" splits at its last dot and gives
  // "a.tar-1.gz"; "name." stays whole and gives "name.-1".
  if (dot != std::string::npos && dot != 0 && dot != cleaned.size() - 1) {
    stem = cleaned.substr(0, dot);
    extension = cleaned.substr(dot);
  }
  std::vector<std::string> candidates;
  candidates.reserve(kDownloadNameAttempts);
  candidates.push_back(stem + extension);
  for (int n = 1; n < kDownloadNameAttempts; ++n) {
    candidates.push_back(stem + "-" + std::to_string(n) + extension);
  }
  return candidates;
}

std::optional<std::filesystem::path> download_home_folder() {
  for (const char* name : {"USERPROFILE", "HOME"}) {
    if (const char* value = std::getenv(name)) return std::filesystem::path(value);
  }
  return std::nullopt;
}

std::expected<std::filesystem::path, DownloadError> save_download_into(
    const std::filesystem::path& downloads, std::string_view filename,
    std::string_view body_base64) {
  const auto bytes = decode_body(body_base64);
  if (!bytes) return std::unexpected(DownloadError::BadBody);

  std::error_code ec;
  std::filesystem::create_directories(downloads, ec);
  // create_directories also returns false for a folder that already exists, so the error code and
  // the type of the path decide instead.
  if (ec || !std::filesystem::is_directory(downloads, ec)) {
    return std::unexpected(DownloadError::FolderNotCreated);
  }

  for (const auto& candidate : download_name_candidates(clean_download_name(filename))) {
    const auto path = downloads / candidate;
    switch (create_and_write(path, *bytes)) {
      case CreateResult::Written:
        return path;
      case CreateResult::Taken:
        continue;
      case CreateResult::Failed:
        return std::unexpected(DownloadError::WriteFailed);
    }
  }
  return std::unexpected(DownloadError::AllNamesTaken);
}

std::string path_to_text(const std::filesystem::path& path) {
  return to_well_formed_utf8(path.native());
}

std::optional<std::filesystem::path> download_folder(shell::DownloadFolderSetting* setting) {
  if (setting != nullptr) {
    if (auto folder = setting->folder()) return folder;
  }
  const auto home = download_home_folder();
  if (!home) return std::nullopt;
  return *home / "Downloads";
}

CommandAnswer save_download(shell::DownloadFolderSetting* setting, std::string_view filename,
                            std::string_view body_base64) {
  const auto folder = download_folder(setting);
  if (!folder) return std::unexpected(std::string(kDownloadFailed));
  auto saved = save_download_into(*folder, filename, body_base64);
  if (!saved) return std::unexpected(std::string(kDownloadFailed));
  return Json(path_to_text(*saved));
}

}  // namespace quorvane::commands
