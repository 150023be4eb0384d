#pragma once
// The one command handler: recognises the page's 13 commands, reads their arguments, queues the
// synchronous ones on the command thread and schedules `access_token` and `api_request` on the
// run time. It never waits for a command, so the event loop that calls it stays free.
#include <array>
#include <string>
#include <string_view>

#include "commands/command_thread.h"
#include "commands/responder.h"
#include "commands/runtime.h"
#include "core/json.h"
#include "shell/app_state.h"

namespace quorvane::commands {

inline constexpr std::array<std::string_view, 13> kCommandNames = {
    "sign_in",
    "sign_in_browser",
    "switch_organization",
    "sign_out",
    "set_automatic_sign_in",
    "desktop_config",
    "access_token",
    "api_request",
    "save_download",
    "open_external",
    "set_background_running",
    "native_notification_settings",
    "set_native_notifications",
};

// The error texts of the handler itself, for a name it does not know and for arguments it cannot
// read (`reason` says what was wrong with the value).
[[nodiscard]] std::string unknown_command_message(std::string_view command);
[[nodiscard]] std::string missing_argument_message(std::string_view command, std::string_view key);
[[nodiscard]] std::string invalid_argument_message(std::string_view command, std::string_view key,
                                                   std::string_view reason);

// Handles one call. `args` is the page's argument object. Returns true when `name` is one of the
// 13 commands: `responder` has then been taken and answers exactly once, from the command thread
// or from a task. Returns false for any other name and leaves `responder` untouched (not moved
// from), so that the caller can answer with `unknown_command_message`. Runs on the main thread.
bool dispatch_command(shell::AppState& state, Runtime& runtime, CommandThread& command_thread,
                      std::string_view name, const Json& args, Responder&& responder);

}  // namespace quorvane::commands
