#pragma once
// Examination of the bytes a loopback client sent: no sockets here, so it can be tested and
// fuzzed directly.
#include <cstddef>
#include <optional>
#include <string_view>

#include "quorvane/oauth/callback_outcome.h"

namespace quorvane::oauth {

// The most bytes read from one connection; a head that does not end within them is dropped.
inline constexpr std::size_t kRequestBufferSize = 8192;
// Longest authorization code accepted, in bytes.
inline constexpr std::size_t kMaxCodeBytes = 2048;

enum class RequestKind {
  Incomplete,  // no complete head, or not UTF-8: closed without an answer
  Other,       // anything but a GET of /callback: answered with the page, the wait goes on
  Callback,    // a GET of /callback: answered with the page, the wait ends with `outcome`
};

struct RequestExamination {
  RequestKind kind = RequestKind::Incomplete;
  std::optional<CallbackOutcome> outcome;  // set exactly when kind is Callback
};

// True when `received` holds the end of a request head (CR LF CR LF) anywhere.
[[nodiscard]] bool has_complete_head(std::string_view received);

// Everything received on one connection, examined against the state that was sent.
[[nodiscard]] RequestExamination examine_request(std::string_view received,
                                                 std::string_view expected_state);

// The callback query's verdict alone (the text after "?").
[[nodiscard]] CallbackOutcome decide_callback(std::string_view query,
                                              std::string_view expected_state);

// No whitespace and no control character anywhere in the (UTF-8) code.
[[nodiscard]] bool is_valid_code(std::string_view code);

// Same length and same bytes, compared in time that does not depend on where they differ.
[[nodiscard]] bool state_matches(std::string_view received, std::string_view expected);

}  // namespace quorvane::oauth
