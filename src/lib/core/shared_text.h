#pragma once
// A text in a sealed shared-memory file, to pass its descriptor to another process in place of
// the text itself. Used on both sides of the page channel (window/page_channel.h).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// A new descriptor of a sealed file holding `text` (neither side can change it any more), or -1
// when one cannot be made. The caller owns the descriptor.
[[nodiscard]] int share_text(std::string_view text);

// The text of a shared file when it is sealed against writing and changes of size and at most
// `limit` bytes long; nullopt otherwise, or when it cannot be read. Does not close `fd`.
[[nodiscard]] std::optional<std::string> read_shared_text(int fd, std::size_t limit);

}  // namespace quorvane
