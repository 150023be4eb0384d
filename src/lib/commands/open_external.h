#pragma once
// open_external: ordinary web addresses only (http or https, no credentials, not this computer:
// no loopback or unspecified address in any spelling, no localhost name), handed to the default
// browser in their normalised form.
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_answer.h"
#include "shell/browser_launcher.h"

namespace quorvane::commands {

inline constexpr const char* kLinkNotOpened = "The link could not be opened.";

// The text to hand to the browser, or nullopt when the link is refused.
[[nodiscard]] std::optional<std::string> external_link_target(std::string_view url);

// `launcher` may be null (no browser available): the link is then refused.
[[nodiscard]] CommandAnswer open_external(shell::BrowserLauncher* launcher, std::string_view url);

}  // namespace quorvane::commands
