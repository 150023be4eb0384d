#pragma once
// desktop_config and the commands whose answers this platform fixes.
#include "commands/command_answer.h"
#include "shell/app_state.h"

namespace quorvane::commands {

CommandAnswer desktop_config(shell::AppState& state);
CommandAnswer set_background_running(bool enabled);
CommandAnswer native_notification_settings();
CommandAnswer set_native_notifications(bool changes, bool intelligence);

}  // namespace quorvane::commands
