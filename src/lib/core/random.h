#pragma once
// The operating system's random source.
#include <cstddef>
#include <span>

namespace quorvane {
// Fills `out` from getrandom(2); false when the source fails.
[[nodiscard]] bool fill_random(std::span<std::byte> out);
}  // namespace quorvane
