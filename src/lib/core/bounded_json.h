#pragma once
// Reading JSON whose shape is bounded: how deep it nests, how wide one object or one array is,
// and how many values it holds in all.
//
// Usage:
//   constexpr bounded_json::Bounds kBounds{
//       .depth = 16, .object_members = 1000, .array_elements = 10000, .values = 100000};
//   const auto message = bounded_json::parse(text, kBounds);  // nullopt: unreadable or too big
//
// The bounds are checked while parsing, so reading stops at the first value past one: the time
// spent on a message past a bound is that of the part read up to it, and nothing later (a copy,
// the JSON writer, the destructor) meets a recursion deeper than `depth`.
//
// A member named twice in one object keeps the place of its first appearance and the value of
// its last, as a browser's JSON reader does; each appearance counts towards the bounds.
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/json.h"

namespace quorvane::bounded_json {

struct Bounds {
  std::size_t depth;           // objects and arrays open at once, the outermost one included
  std::size_t object_members;  // members of one object
  std::size_t array_elements;  // elements of one array
  std::size_t values;          // values in all, objects and arrays included
};

// One JSON value (RFC 8259; whitespace around it allowed), or nullopt when the text is not one,
// is refused by json_builder::is_json_input, or goes past a bound.
[[nodiscard]] std::optional<Json> parse(std::string_view text, const Bounds& bounds);

}  // namespace quorvane::bounded_json
