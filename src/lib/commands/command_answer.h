#pragma once
// What every command body gives back: its JSON answer, or one finished user sentence.
#include <expected>
#include <string>
#include <string_view>

#include "core/json.h"

namespace quorvane::commands {
using CommandAnswer = std::expected<Json, std::string>;

// The sentence of an API request that could not be carried out, and of a call that ended without
// an answer of its own.
inline constexpr std::string_view kRequestNotSent = "The request could not be sent.";
}  // namespace quorvane::commands
