// libFuzzer target: the loopback listener's examination of the bytes a client sent.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quorvane/oauth/callback_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane::oauth;
  const std::string_view received(reinterpret_cast<const char*>(data), size);
  const RequestExamination examination = examine_request(received, "fuzz-state");
  // Traps in both directions: a Callback without an outcome, or an Incomplete or Other that
  // carries one.
  if ((examination.kind == RequestKind::Callback) != examination.outcome.has_value()) {
    __builtin_trap();
  }
  // The first test asks for an outcome, the second for a code in it; a CallbackError has no
  // further properties to check here.
  if (examination.outcome && examination.outcome->has_value()) {
    const auto& code = **examination.outcome;
    if (code.empty() || code.size() > kMaxCodeBytes || !is_valid_code(code)) __builtin_trap();
  }
  return 0;
}
