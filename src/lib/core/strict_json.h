#pragma once
// Strict reading of the small JSON records the shell accepts from outside (the configuration
// file, the saved sign-in, token answers).
//
// Usage:
//   constexpr std::string_view kMembers[] = {"access_token", "refresh_token", "expires_at_unix"};
//   const auto document = strict_json::parse(text, kMembers); // nullopt: not one clean value
//   if (!document) return fail();
//   const auto fields = strict_json::read_record(*document, kMembers);
//   if (!fields) return fail();                               // wrong form or wrong array length
//   const Json* expiry = (*fields)[2];                        // nullptr: member absent
//   if (!expiry || !strict_json::as_plain_unsigned(*expiry)) return fail();
//
// `parse` accepts exactly one JSON value (RFC 8259) with nothing but JSON whitespace (space, tab,
// line feed, carriage return) around it. It refuses a byte-order mark, bytes that are not UTF-8,
// comments, and a top-level object that names one of the record's own members twice. Members the
// record does not read are skipped whatever their valid value, so a repeated name among them or
// inside them is no error (the first one is kept). Numbers keep how they were
// written: only an integer without sign, fraction or exponent, from 0 to 2^64-1, reads as a plain
// unsigned value; "-0", "1.0", "1e9", "-1" and integers above 2^64-1 do not.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace quorvane::strict_json {

// `record_members`: the names the caller reads from a top-level object.
[[nodiscard]] std::optional<Json> parse(std::string_view text,
                                        std::span<const std::string_view> record_members = {});

// A record given either as an object or as an array in member order.
// Object: members are matched by exact name, in any order; other members are skipped whatever
// their value. Array: exactly `member_names.size()` elements. Anything else is nullopt.
// The result holds, per member name, the value, or nullptr when the object does not have it.
// The pointers point into `document`.
[[nodiscard]] std::optional<std::vector<const Json*>> read_record(
    const Json& document, std::span<const std::string_view> member_names);

// The value of an integer written without sign, fraction or exponent; nullopt for anything else
// (other numbers included, and digits inside a string).
[[nodiscard]] std::optional<std::uint64_t> as_plain_unsigned(const Json& value);

// Absent or null: an empty inner optional. A string: its text. Any other type: nullopt.
// (Not std::expected, so that the fuzz targets, built with clang 14, can use this reader too.)
[[nodiscard]] std::optional<std::optional<std::string>> optional_text(const Json* field);

}  // namespace quorvane::strict_json
