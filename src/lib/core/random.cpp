/*
 * Fills a buffer with random bytes from the kernel, asking again for the remainder after a short
 * or interrupted call.
 */
#include "core/random.h"

#include <sys/random.h>

#include <cerrno>

namespace quorvane {

bool fill_random(std::span<std::byte> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace quorvane
