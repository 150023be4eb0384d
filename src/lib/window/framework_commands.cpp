#include "window/framework_commands.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "shell/identity.h"
#include "window/engine.h"
#include "window/generated_context.h"

namespace quorvane::window {
namespace {

using commands::CommandAnswer;

constexpr std::array<FrameworkCommand, 92> kGrant{{
    {"app", "bundle_type"},
    {"app", "identifier"},
    {"app", "name"},
    {"app", "register_listener"},
    {"app", "remove_listener"},
    {"app", "supports_multiple_windows"},
    {"app", "version"},
    {"app", "framework_version"},
    {"event", "emit"},
    {"event", "emit_to"},
    {"event", "listen"},
    {"event", "unlisten"},
    {"image", "from_bytes"},
    {"image", "from_path"},
    {"image", "new"},
    {"image", "rgba"},
    {"image", "size"},
    {"menu", "append"},
    {"menu", "create_default"},
    {"menu", "get"},
    {"menu", "insert"},
    {"menu", "is_checked"},
    {"menu", "is_enabled"},
    {"menu", "items"},
    {"menu", "new"},
    {"menu", "popup"},
    {"menu", "prepend"},
    {"menu", "remove"},
    {"menu", "remove_at"},
    {"menu", "set_accelerator"},
    {"menu", "set_as_app_menu"},
    {"menu", "set_as_help_menu_for_nsapp"},
    {"menu", "set_as_window_menu"},
    {"menu", "set_as_windows_menu_for_nsapp"},
    {"menu", "set_checked"},
    {"menu", "set_enabled"},
    {"menu", "set_icon"},
    {"menu", "set_text"},
    {"menu", "text"},
    {"path", "basename"},
    {"path", "dirname"},
    {"path", "extname"},
    {"path", "is_absolute"},
    {"path", "join"},
    {"path", "normalize"},
    {"path", "resolve"},
    {"path", "resolve_directory"},
    {"resources", "close"},
    {"tray", "get_by_id"},
    {"tray", "new"},
    {"tray", "remove_by_id"},
    {"tray", "set_icon"},
    {"tray", "set_icon_as_template"},
    {"tray", "set_icon_with_as_template"},
    {"tray", "set_menu"},
    {"tray", "set_show_menu_on_left_click"},
    {"tray", "set_temp_dir_path"},
    {"tray", "set_title"},
    {"tray", "set_tooltip"},
    {"tray", "set_visible"},
    {"webview", "get_all_webviews"},
    {"webview", "internal_toggle_devtools"},
    {"webview", "webview_position"},
    {"webview", "webview_size"},
    {"window", "activity_name"},
    {"window", "available_monitors"},
    {"window", "current_monitor"},
    {"window", "cursor_position"},
    {"window", "get_all_windows"},
    {"window", "inner_position"},
    {"window", "inner_size"},
    {"window", "internal_toggle_maximize"},
    {"window", "is_always_on_top"},
    {"window", "is_closable"},
    {"window", "is_decorated"},
    {"window", "is_enabled"},
    {"window", "is_focused"},
    {"window", "is_fullscreen"},
    {"window", "is_maximizable"},
    {"window", "is_maximized"},
    {"window", "is_minimizable"},
    {"window", "is_minimized"},
    {"window", "is_resizable"},
    {"window", "is_visible"},
    {"window", "monitor_from_point"},
    {"window", "outer_position"},
    {"window", "outer_size"},
    {"window", "primary_monitor"},
    {"window", "scale_factor"},
    {"window", "scene_identifier"},
    {"window", "theme"},
    {"window", "title"},
}};

// Granted commands this layer answers; every other granted one answers "not provided".
constexpr std::array<std::string_view, 34> kProvided{{
    "app|identifier",
    "app|name",
    "app|version",
    "app|framework_version",
    "app|supports_multiple_windows",
    "event|emit",
    "event|emit_to",
    "event|listen",
    "event|unlisten",
    "path|basename",
    "path|dirname",
    "path|extname",
    "path|is_absolute",
    "path|join",
    "path|normalize",
    "path|resolve",
    "path|resolve_directory",
    "webview|get_all_webviews",
    "window|get_all_windows",
    "window|title",
    "window|is_visible",
    "window|is_focused",
    "window|is_maximized",
    "window|is_minimized",
    "window|is_fullscreen",
    "window|is_resizable",
    "window|is_decorated",
    "window|is_closable",
    "window|inner_size",
    "window|outer_size",
    "window|outer_position",
    "window|scale_factor",
    "window|theme",
    "window|is_enabled",
}};

// The framework layer is part of this shell and carries its version.
constexpr std::string_view kFrameworkVersion = shell::kVersion;

struct SplitName {
  std::string_view group;
  std::string_view command;
};

std::optional<SplitName> split(std::string_view name) {
  if (!name.starts_with(kFrameworkPrefix)) return std::nullopt;
  name.remove_prefix(kFrameworkPrefix.size());
  const auto bar = name.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return SplitName{name.substr(0, bar), name.substr(bar + 1)};
}

CommandAnswer arg_error(std::string_view command, std::string_view key, std::string_view why) {
  return std::unexpected("invalid args `" + std::string(key) + "` for command `" +
                         std::string(command) + "`: " + std::string(why));
}

std::optional<std::string> string_arg(const Json& args, std::string_view key) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Event names as the framework accepts them: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

Json size_json(int width, int height) { return Json{{"width", width}, {"height", height}}; }

std::string env_or(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

}  // namespace

std::span<const FrameworkCommand> granted_framework_commands() { return kGrant; }

std::string framework_command_name(const FrameworkCommand& command) {
  return std::string(kFrameworkPrefix) + std::string(command.group) + "|" +
         std::string(command.name);
}

bool is_framework_command(std::string_view name) { return name.starts_with(kFrameworkPrefix); }

bool is_granted(std::string_view name) {
  const auto parts = split(name);
  return parts && std::ranges::any_of(kGrant, [&](const FrameworkCommand& c) {
           return c.group == parts->group && c.name == parts->command;
         });
}

bool is_provided(std::string_view name) {
  if (!is_granted(name)) return false;
  name.remove_prefix(kFrameworkPrefix.size());
  return std::ranges::find(kProvided, name) != kProvided.end();
}

FrameworkCommands::FrameworkCommands(AppHandle& app, const Identity& identity,
                                     std::filesystem::path data_folder)
    : app_(app), identity_(identity), data_folder_(std::move(data_folder)) {}

void FrameworkCommands::invoke(std::string_view window_label, std::string_view name,
                               const Json& args, commands::Responder reply) {
  if (window_label != kMainWindowLabel || !is_granted(name)) {
    std::move(reply).answer(std::unexpected(std::string(name) +
                                            " not allowed: the command is not granted to window " +
                                            std::string(window_label)));
    return;
  }
  if (!is_provided(name)) {
    std::move(reply).answer(
        std::unexpected(std::string(name) + " is not provided on this platform"));
    return;
  }
  const auto parts = *split(name);
  static const Json kNoArgs = Json::object();
  std::move(reply).answer(
      run(window_label, parts.group, parts.command, args.is_object() ? args : kNoArgs));
}

CommandAnswer FrameworkCommands::run(std::string_view window_label, std::string_view group,
                                     std::string_view command, const Json& args) {
  if (group == "event") return run_event(window_label, command, args);
  if (group == "window" || group == "webview") return run_window(window_label, command, args);
  if (group == "path") return run_path(command, args);
  if (command == "name") return Json(identity_.product_name);
  if (command == "version") return Json(identity_.version);
  if (command == "identifier") return Json(identity_.identifier);
  if (command == "framework_version") return Json(kFrameworkVersion);
  if (command == "supports_multiple_windows") return Json(false);  // this layer keeps one
  return std::unexpected(std::string(command) + " is not provided on this platform");
}

CommandAnswer FrameworkCommands::run_event(std::string_view window_label, std::string_view command,
                                           const Json& args) {
  const auto event = string_arg(args, "event");
  if (!event) return arg_error(command, "event", "a string is required");
  if (!valid_event_name(*event)) {
    return arg_error(command, "event",
                     "only letters, digits, `-`, `/`, `:` and `_` may form an event name");
  }
  if (command == "listen") {
    const auto handler = args.find("handler");
    if (handler == args.end() || !handler->is_number_integer()) {
      return arg_error(command, "handler", "an integer is required");
    }
    const std::int64_t id = next_event_id_++;
    listeners_[id] = Listener{*event, std::string(window_label), handler->get<std::int64_t>()};
    return Json(id);
  }
  if (command == "unlisten") {
    const auto id = args.find("eventId");
    if (id == args.end() || !id->is_number_integer()) {
      return arg_error(command, "eventId", "an integer is required");
    }
    const auto it = listeners_.find(id->get<std::int64_t>());
    if (it != listeners_.end() && it->second.event == *event) listeners_.erase(it);
    return Json(nullptr);
  }
  const auto payload = args.find("payload");
  const Json value = payload == args.end() ? Json(nullptr) : *payload;
  if (command == "emit_to") {
    const auto target = string_arg(args, "target");
    if (!target) return arg_error(command, "target", "a window label is required");
    emit(*event, value, &*target);
  } else {
    emit(*event, value);
  }
  return Json(nullptr);
}

void FrameworkCommands::emit(std::string_view event, const Json& payload,
                             const std::string* target) {
  // Collect first: a handler may unlisten while events are being delivered.
  std::vector<std::pair<std::int64_t, Listener>> receivers;
  for (const auto& [id, listener] : listeners_) {
    if (listener.event == event && (!target || listener.window_label == *target)) {
      receivers.emplace_back(id, listener);
    }
  }
  for (const auto& [id, listener] : receivers) {
    Window* window = app_.window(listener.window_label);
    if (!window) continue;
    const Json message{{"event", event}, {"id", id}, {"payload", payload}};
    window->run_script("window.__QUORVANE_EVENT__ && window.__QUORVANE_EVENT__(" +
                       std::to_string(listener.handler) + "," +
                       message.dump(-1, ' ', false, Json::error_handler_t::replace) + ")");
  }
}

CommandAnswer FrameworkCommands::run_window(std::string_view window_label, std::string_view command,
                                            const Json& args) {
  if (command == "get_all_windows") return Json(app_.window_labels());
  if (command == "get_all_webviews") {
    Json all = Json::array();
    for (const auto& label : app_.window_labels()) {
      all.push_back(Json{{"windowLabel", label}, {"label", label}});
    }
    return all;
  }
  // Queries name their window with "label"; without it they ask about the caller's.
  const std::string label = string_arg(args, "label").value_or(std::string(window_label));
  Window* window = app_.window(label);
  if (!window) return std::unexpected("window not found: " + label);
  const WindowSnapshot s = window->snapshot();
  if (command == "title") return Json(s.title);
  if (command == "is_visible") return Json(s.visible);
  if (command == "is_focused") return Json(s.focused);
  if (command == "is_maximized") return Json(s.maximized);
  if (command == "is_minimized") return Json(s.minimized);
  if (command == "is_fullscreen") return Json(s.fullscreen);
  if (command == "is_resizable") return Json(s.resizable);
  if (command == "is_decorated") return Json(s.decorated);
  if (command == "is_closable") return Json(s.closable);
  if (command == "is_enabled") return Json(true);
  if (command == "inner_size") return size_json(s.inner_width, s.inner_height);
  if (command == "outer_size") return size_json(s.outer_width, s.outer_height);
  if (command == "outer_position") return Json{{"x", s.outer_x}, {"y", s.outer_y}};
  if (command == "scale_factor") return Json(s.scale_factor);
  if (command == "theme") return Json(s.dark_theme ? "dark" : "light");
  return std::unexpected(std::string(command) + " is not provided on this platform");
}

CommandAnswer FrameworkCommands::run_path(std::string_view command, const Json& args) {
  namespace fs = std::filesystem;
  if (command == "join") {
    const auto paths = args.find("paths");
    if (paths == args.end() || !paths->is_array()) {
      return arg_error(command, "paths", "an array of strings is required");
    }
    fs::path joined;
    for (const auto& part : *paths) {
      if (!part.is_string()) return arg_error(command, "paths", "an array of strings is required");
      joined /= part.get<std::string>();
    }
    return Json(joined.lexically_normal().string());
  }
  if (command == "resolve_directory") {
    const auto directory = string_arg(args, "directory");
    if (!directory) return arg_error(command, "directory", "a directory name is required");
    std::optional<fs::path> base;
    if (*directory == "home") base = env_or("HOME", ".");
    if (*directory == "temp") {
      std::error_code ec;
      base = fs::temp_directory_path(ec);
      if (ec) return std::unexpected(std::string("the temporary folder could not be found"));
    }
    if (*directory == "appData" || *directory == "appLocalData") base = data_folder_;
    if (!base) return std::unexpected("unknown directory: " + *directory);
    const auto sub = string_arg(args, "path");
    return Json((sub && !sub->empty() ? *base / *sub : *base).lexically_normal().string());
  }
  if (command == "resolve") {
    const auto paths = args.find("paths");
    if (paths == args.end() || !paths->is_array()) {
      return arg_error(command, "paths", "an array of strings is required");
    }
    std::error_code ec;
    fs::path resolved = fs::current_path(ec);
    if (ec) return std::unexpected(std::string("the working folder could not be found"));
    for (const auto& part : *paths) {
      if (!part.is_string()) return arg_error(command, "paths", "an array of strings is required");
      resolved /= part.get<std::string>();
    }
    return Json(resolved.lexically_normal().string());
  }
  const auto path = string_arg(args, "path");
  if (!path) return arg_error(command, "path", "a string is required");
  const fs::path p(*path);
  if (command == "basename") {
    const auto ext = string_arg(args, "ext");
    std::string name =
        p.has_filename() ? p.filename().string() : p.parent_path().filename().string();
    if (ext && !ext->empty() && name.ends_with(*ext) && name.size() > ext->size()) {
      name.resize(name.size() - ext->size());
    }
    return Json(name);
  }
  if (command == "dirname") {
    const fs::path parent = p.has_filename() ? p.parent_path() : p.parent_path().parent_path();
    return Json(parent.empty() ? std::string(".") : parent.string());
  }
  if (command == "extname") {
    const auto ext = p.extension().string();
    if (ext.empty()) return std::unexpected(std::string("the path has no extension"));
    return Json(ext.substr(1));
  }
  if (command == "is_absolute") return Json(p.is_absolute());
  if (command == "normalize") {
    const auto normal = p.lexically_normal().string();
    return Json(normal.empty() ? std::string(".") : normal);
  }
  return std::unexpected(std::string(command) + " is not provided on this platform");
}

}  // namespace quorvane::window
