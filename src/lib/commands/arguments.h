#pragma once
// Reading a command's page arguments by exact key, and the handler's own error texts for a name it
// does not know and for arguments it cannot read.
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "commands/api_request.h"
#include "core/json.h"

namespace quorvane::commands {

// How much of a name the page sent a refusal quotes: more than any command's name.
inline constexpr std::size_t kEchoedNameBytes = 100;

[[nodiscard]] std::string unknown_command_message(std::string_view command);
[[nodiscard]] std::string missing_argument_message(std::string_view command, std::string_view key);
// `reason` says what was wrong with the value.
[[nodiscard]] std::string invalid_argument_message(std::string_view command, std::string_view key,
                                                   std::string_view reason);

class ArgumentReader {
 public:
  ArgumentReader(std::string_view command, const Json& args) : command_(command), args_(args) {}

  [[nodiscard]] std::expected<bool, std::string> boolean(std::string_view key) const;
  [[nodiscard]] std::expected<std::string, std::string> text(std::string_view key) const;
  [[nodiscard]] std::expected<ApiRequest, std::string> api_request(std::string_view key) const;

 private:
  std::expected<const Json*, std::string> member(std::string_view key) const;
  std::unexpected<std::string> invalid(std::string_view key, std::string_view expected,
                                       const Json& found) const;

  std::string_view command_;
  const Json& args_;
};

}  // namespace quorvane::commands
