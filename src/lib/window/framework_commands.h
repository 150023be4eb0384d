#pragma once
// The framework's own commands: the grant of the main window, and the ones this layer answers.
//
// Naming: a framework command is called as "plugin:<group>|<command>", for example
// "plugin:window|title" or "plugin:event|listen". Names without the "plugin:" prefix are the
// application's own commands and go to the command handler.
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "commands/responder.h"
#include "core/json.h"

namespace quorvane::window {

class AppHandle;
struct Identity;

struct FrameworkCommand {
  std::string_view group;  // app, event, image, menu, path, resources, tray, webview, window
  std::string_view name;
};

inline constexpr std::string_view kFrameworkPrefix = "plugin:";

// The 92 commands the page in the main window may call.
[[nodiscard]] std::span<const FrameworkCommand> granted_framework_commands();
// "plugin:<group>|<name>".
[[nodiscard]] std::string framework_command_name(const FrameworkCommand& command);
[[nodiscard]] bool is_framework_command(std::string_view name);
[[nodiscard]] bool is_granted(std::string_view name);
// Granted commands this layer answers on this platform; every other granted one is answered
// "not provided".
[[nodiscard]] bool is_provided(std::string_view name);

// The page's event listeners, by event id.
struct EventListener {
  std::string event;
  std::string window_label;
  std::int64_t handler = 0;  // the page's own handler number
};
struct EventListeners {
  std::map<std::int64_t, EventListener> by_id;
  std::int64_t next_id = 1;
};

class FrameworkCommands {
 public:
  FrameworkCommands(AppHandle& app, const Identity& identity, std::filesystem::path data_folder);

  // Called on the main thread for a name with the framework prefix.
  void invoke(std::string_view window_label, std::string_view name, const Json& args,
              commands::Responder reply);

  // The page shown in the window is gone (a new document replaced it): its listeners end with it.
  void end_page(std::string_view window_label);

  // Sends an event to the listeners of `event`; to those of one window when `target` is given.
  void emit(std::string_view event, const Json& payload, const std::string* target = nullptr);

 private:
  AppHandle& app_;
  const Identity& identity_;
  std::filesystem::path data_folder_;
  EventListeners listeners_;
};

}  // namespace quorvane::window
