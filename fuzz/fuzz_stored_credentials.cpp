// The saved sign-in's text may have been damaged by anything: reading it must not fault, and a
// record that reads must survive a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "signin/stored_credentials_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane::signin;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto credentials = read_stored_credentials_json(text);
  if (!credentials) return 0;
  const auto again = read_stored_credentials_json(write_stored_credentials_json(*credentials));
  if (!again || *again != *credentials) std::abort();
  return 0;
}
