#pragma once
// How the page's calls and their answers cross between the web process and the window's.
//
// A small extension of our own, loaded into the web process (src/platform/page_extension),
// installs the function kTransportName on the page's window before any script runs:
// transport(key, text) sends one call and gives a promise of its answer text. Each call is one
// message named kCallMessage to the window, with the parameters (key, text); a text longer than
// kInlineTextLength bytes travels instead in a sealed shared-memory file passed with the message
// (the text parameter then empty), and so does an answer longer than that: the window's thread
// only hands a descriptor on, however long the text. Copying a long text into a message costs
// the sending and the receiving thread in proportion to its length, fresh shared memory page by
// page.
#include <cstddef>
#include <string_view>

namespace quorvane::window {

inline constexpr std::string_view kTransportName = "__QUORVANE_TRANSPORT__";
inline constexpr std::string_view kCallMessage = "quorvane-call";
inline constexpr std::size_t kInlineTextLength = std::size_t{64} << 10;

}  // namespace quorvane::window
