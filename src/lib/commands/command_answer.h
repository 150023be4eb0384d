#pragma once
// What every command body gives back: its JSON answer, or one finished user sentence.
#include <expected>
#include <string>

#include "core/json.h"

namespace quorvane::commands {
using CommandAnswer = std::expected<Json, std::string>;
}
