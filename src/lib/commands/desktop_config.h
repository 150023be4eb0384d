#pragma once
// desktop_config and the commands whose answers this platform fixes.
#include "commands/command_answer.h"
#include "shell/app_state.h"

namespace quorvane::commands {

CommandAnswer desktop_config(shell::AppState& state);
// The answer once `signed_in` is known (the restore's part of it).
CommandAnswer desktop_config_with(shell::AppState& state, bool signed_in);
CommandAnswer set_background_running(bool enabled);
CommandAnswer native_notification_settings();
CommandAnswer set_native_notifications(bool changes, bool intelligence);

}  // namespace quorvane::commands
