// Any bytes as the configuration file: a configuration or a refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto config = quorvane::shell::parse_config_file(text);
  if (config) {
    // Touch every member so that a dangling or half-built value would show under ASan.
    std::size_t total = 0;
    for (const auto* member :
         {&config->api_base_url, &config->oauth_issuer, &config->oauth_client_id}) {
      if (*member) total += (*member)->size();
    }
    if (total > size) __builtin_trap();  // every text came out of the input
  }
  return 0;
}
