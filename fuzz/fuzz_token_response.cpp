// Token endpoint answers come from the network: any bytes must be read without fault, and
// whatever passes must hold the promised properties.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "signin/token_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  constexpr std::uint64_t now = 1'700'000'000;
  for (const bool required : {false, true}) {
    const auto tokens = quorvane::signin::read_token_answer(
        body, now, required, required ? std::nullopt : std::optional<std::string_view>("saved"));
    if (!tokens) continue;
    if (tokens->access_token.empty() || tokens->expires_at_unix <= now) std::abort();
    if (tokens->access_token.find_first_of(" \t\n\r\v\f") != std::string::npos) std::abort();
    if (!tokens->refresh_token) std::abort();  // required, or the fallback
    if (required && tokens->refresh_token->empty()) std::abort();
  }
  return 0;
}
