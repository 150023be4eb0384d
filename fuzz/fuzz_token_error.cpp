// A refused token answer's body: any bytes give one of the three kinds, never a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "signin/token_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvane::signin::SignInError;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const SignInError kind = quorvane::signin::parse_token_error(body, SignInError::RefreshFailed);
  if (kind != SignInError::RefreshFailed && kind != SignInError::SignInRequired &&
      kind != SignInError::Cancelled) {
    std::abort();
  }
  return 0;
}
