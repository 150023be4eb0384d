#pragma once
// JSON texts as wide as a test asks: an object of `n` members named "0", "1", ... and an array of
// `n` elements, every value 0.
#include <cstddef>
#include <string>

namespace quorvane::testing {

inline std::string object_of(std::size_t n) {
  std::string text = "{";
  for (std::size_t i = 0; i < n; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  return text + "}";
}

inline std::string array_of(std::size_t n) {
  std::string text = "[";
  for (std::size_t i = 0; i < n; ++i) text += i ? ",0" : "0";
  return text + "]";
}

}  // namespace quorvane::testing
