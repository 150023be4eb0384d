/*
 * Looks up a command's arguments by key, converts them to typed values, and words the refusals.
 * Each typed reader first fetches the member, then checks its type, so an absent key and a wrong
 * type give different messages. The reader copies neither the command name nor the arguments, so
 * both must outlive it.
 */
#include "commands/arguments.h"

#include "core/text.h"

namespace quorvane::commands {
namespace {

std::string quoted(std::string_view text) { return "`" + std::string(text) + "`"; }

}  // namespace

std::string unknown_command_message(std::string_view command) {
  // The name is the page's own text, of any length: only its start is given back.
  const std::string shown = excerpt(command, kEchoedNameBytes);
  return "Command " + quoted(std::string_view(shown)) + " was not found.";
}

std::string missing_argument_message(std::string_view command, std::string_view key) {
  return "Command " + quoted(command) + " is missing its required argument " + quoted(key) + ".";
}

std::string invalid_argument_message(std::string_view command, std::string_view key,
                                     std::string_view reason) {
  return "Invalid argument " + quoted(key) + " for command " + quoted(command) + ": " +
         std::string(reason) + ".";
}

// No conversion takes place: 1 or "true" is refused, not read as true.
std::expected<bool, std::string> ArgumentReader::boolean(std::string_view key) const {
  auto value = member(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_boolean()) return invalid(key, "expected a boolean", **value);
  return (*value)->get<bool>();
}

std::expected<std::string, std::string> ArgumentReader::text(std::string_view key) const {
  auto value = member(key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return invalid(key, "expected a string", **value);
  return (*value)->get<std::string>();
}

std::expected<ApiRequest, std::string> ArgumentReader::api_request(std::string_view key) const {
  auto value = member(key);
  if (!value) return std::unexpected(value.error());
  auto request = read_api_request(**value);
  // The parser's reason is wrapped with the command and key, as in "Invalid argument `request` for
  // command `c`: expected an array of 4 elements, found 3."
  if (!request) return std::unexpected(invalid_argument_message(command_, key, request.error()));
  return request;
}

// The pointer leads into the caller's JSON. Arguments that are not an object make every key count
// as missing, while a member holding null is found and left to the type checks.
std::expected<const Json*, std::string> ArgumentReader::member(std::string_view key) const {
  if (args_.is_object()) {
    const auto it = args_.find(key);
    if (it != args_.end()) return &*it;
  }
  return std::unexpected(missing_argument_message(command_, key));
}

// Adds the type actually found, never the value, so page data is not repeated in the message.
std::unexpected<std::string> ArgumentReader::invalid(std::string_view key,
                                                     std::string_view expected,
                                                     const Json& found) const {
  return std::unexpected(invalid_argument_message(
      command_, key, std::string(expected) + ", found " + found.type_name()));
}

}  // namespace quorvane::commands
