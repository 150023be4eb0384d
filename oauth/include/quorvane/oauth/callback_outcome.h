#pragma once
// What a wait for the browser's redirect can end with. The library keeps its own small error
// type so that it stays free of the shell; callers map it onto their own error kinds.
#include <expected>
#include <string>

namespace quorvane::oauth {

enum class CallbackError {
  TimedOut,         // no usable callback within the time limit
  ListenerFailed,   // the socket could not be set up or accepting failed
  Cancelled,        // the user refused consent ("access_denied"), or the wait was stopped
  StateMismatch,    // the callback's state is not the one that was sent
  InvalidCallback,  // repeated, missing or malformed callback parameters
};

// The authorization code, or why there is none.
using CallbackOutcome = std::expected<std::string, CallbackError>;

}  // namespace quorvane::oauth
