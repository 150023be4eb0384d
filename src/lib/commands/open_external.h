#pragma once
// open_external: ordinary web addresses only (http or https, no credentials, not this computer:
// no loopback or unspecified address in any spelling, no localhost name), handed to the default
// browser in their normalised form.
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_answer.h"
#include "commands/responder.h"
#include "shell/browser_launcher.h"

namespace quorvane::commands {

inline constexpr const char* kLinkNotOpened = "The link could not be opened.";

// The text to hand to the browser, or nullopt when the link is refused.
[[nodiscard]] std::optional<std::string> external_link_target(std::string_view url);

// Answers null once the browser has accepted the address, or the refusal. The address is handed
// over before this returns; the answer may come later, from the launcher's own thread, so that
// the caller never waits for the browser. `launcher` may be null (no browser available): the link
// is then refused.
void open_external(shell::BrowserLauncher* launcher, std::string_view url, Responder responder);

}  // namespace quorvane::commands
