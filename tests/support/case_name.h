#pragma once
// A test name made of a table case's description: GoogleTest takes letters, digits and '_'.
#include <cctype>
#include <string>

namespace quorvane::testing {

inline std::string case_name(std::string description) {
  for (char& ch : description) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return description;
}

}  // namespace quorvane::testing
