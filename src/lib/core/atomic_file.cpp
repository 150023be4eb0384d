#include "core/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include "core/random.h"

namespace quorvane {
namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

std::expected<void, std::error_code> write_all(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

struct TemporaryFile {
  std::filesystem::path path;
  int fd;
};

// Creates a sibling of `target` under a name of its own (O_EXCL with a random suffix), so that
// writers running at the same time, in this process or another, never write into each other's
// temporary file. The mode is the usual 0666 less the umask, as for the target itself.
std::expected<TemporaryFile, std::error_code> create_temporary_sibling(
    const std::filesystem::path& target) {
  constexpr int kAttempts = 32;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::array<std::byte, 8> random{};
    if (!fill_random(random)) return std::unexpected(last_error());
    std::string suffix = ".tmp-";
    for (const std::byte b : random) {
      constexpr char kHex[] = "0123456789abcdef";
      suffix += kHex[std::to_integer<unsigned>(b) >> 4];
      suffix += kHex[std::to_integer<unsigned>(b) & 0xf];
    }
    std::filesystem::path path = target;
    path += suffix;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return TemporaryFile{std::move(path), fd};
    if (errno != EEXIST) return std::unexpected(last_error());
  }
  return std::unexpected(std::make_error_code(std::errc::file_exists));
}

}  // namespace

std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           std::string_view contents) {
  auto temporary = create_temporary_sibling(target);
  if (!temporary) return std::unexpected(temporary.error());
  const auto& [path, fd] = *temporary;
  auto written = write_all(fd, contents);
  if (written && ::fsync(fd) != 0) written = std::unexpected(last_error());
  if (::close(fd) != 0 && written) written = std::unexpected(last_error());
  if (!written) {
    ::unlink(path.c_str());
    return written;
  }
  // The target is either the old file or the new one, never a partly written one.
  if (std::rename(path.c_str(), target.c_str()) != 0) {
    const auto error = last_error();
    ::unlink(path.c_str());
    return std::unexpected(error);
  }
  return {};
}

}  // namespace quorvane
