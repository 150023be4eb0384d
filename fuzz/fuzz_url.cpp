// Parses arbitrary bytes as a URL; whatever parses must serialise to text that parses back to
// the same serialisation.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto url = quorvane::url::parse(input);
  if (!url) {
    return 0;
  }
  const std::string href = url->href();
  const auto again = quorvane::url::parse(href);
  if (!again || again->href() != href) {
    std::fprintf(stderr, "href not stable: \"%s\" -> \"%s\"\n", href.c_str(),
                 again ? again->href().c_str() : "(failure)");
    std::abort();
  }
  return 0;
}
