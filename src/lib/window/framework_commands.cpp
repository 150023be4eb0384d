/*
 * Answers the page's framework commands from a fixed grant table and a smaller table of handlers.
 * A call enters through invoke, which refuses an ungranted name or a window other than the main
 * one, finds the handler, packs what handlers share into a FrameworkCall and gives the handler's
 * return value to the responder. Handlers check their own arguments and return either a JSON
 * answer or an error sentence. The event listeners are the state kept between calls: listen adds
 * one, unlisten and end_page remove them, and emit turns each matching one into a script run in
 * its window.
 */
#include "window/framework_commands.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "commands/arguments.h"
#include "core/text.h"
#include "shell/identity.h"
#include "window/engine.h"
#include "window/generated_context.h"

namespace quorvane::window {
namespace {

using commands::CommandAnswer;

// Being listed here only allows a name; answering it also takes an entry in kProvided. So
// image|new passes the grant check and is then answered as not provided, while a handler whose
// name is absent here could not be reached.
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

// The framework layer is part of this shell and carries its version.
constexpr std::string_view kFrameworkVersion = shell::kVersion;

// Both views point into the name given to split and are valid only as long as that text.
struct SplitName {
  std::string_view group;
  std::string_view command;
};

// Cuts at the first bar after the prefix: with "plugin:event|listen" the group is "event" and the
// command "listen". A second bar stays in the command, which then matches no granted entry.
// Without the prefix or a bar there is no result.
std::optional<SplitName> split(std::string_view name) {
  if (!name.starts_with(kFrameworkPrefix)) return std::nullopt;
  name.remove_prefix(kFrameworkPrefix.size());
  const auto bar = name.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return SplitName{name.substr(0, bar), name.substr(bar + 1)};
}

// The page's own text in an error, of any length: only its start is given back.
std::string echoed(std::string_view text) { return excerpt(text, commands::kEchoedNameBytes); }

// For example: invalid args `event` for command `listen`: a string is required. The command is
// named without its group.
std::string arg_error_text(std::string_view command, std::string_view key, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(why);
}

// The same text as a finished answer, for handlers that return a CommandAnswer; helpers with
// another result type use arg_error_text directly.
CommandAnswer arg_error(std::string_view command, std::string_view key, std::string_view why) {
  return std::unexpected(arg_error_text(command, key, why));
}

// A missing key and a value of another type give the same nullopt. A required argument is
// therefore refused in both cases, and an optional one of the wrong type counts as not given.
std::optional<std::string> string_arg(const Json& args, std::string_view key) {
  const auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Event names as the framework accepts them: letters, digits, "-", "/", ":" and "_".
bool valid_event_name(std::string_view name) {
  // The ranges are spelled out so that the result does not depend on the C locale and bytes
  // outside ASCII are refused. all_of is true for an empty text, hence the separate check.
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

Json size_json(int width, int height) { return Json{{"width", width}, {"height", height}}; }

// A variable that is set but empty counts as unset.
std::string env_or(const char* name, std::string fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : fallback;
}

// What a provided command's handler is given.
struct FrameworkCall {
  // The references and views belong to invoke and its caller, so a handler must copy what it keeps
  // beyond the call, as event_listen does with the window label.
  AppHandle& app;
  const Identity& identity;
  const std::filesystem::path& data_folder;
  EventListeners& listeners;
  FrameworkCommands& framework;  // to emit
  std::string_view window_label;
  std::string_view command;
  const Json& args;  // an object
};

using Handler = CommandAnswer (*)(const FrameworkCall& call);

// ---- app

CommandAnswer app_name(const FrameworkCall& call) { return Json(call.identity.product_name); }
CommandAnswer app_version(const FrameworkCall& call) { return Json(call.identity.version); }
CommandAnswer app_identifier(const FrameworkCall& call) { return Json(call.identity.identifier); }
CommandAnswer framework_version(const FrameworkCall&) { return Json(kFrameworkVersion); }
// This layer keeps one window.
CommandAnswer supports_multiple_windows(const FrameworkCall&) { return Json(false); }

// ---- event

std::expected<std::string, std::string> event_arg(const FrameworkCall& call) {
  // Shared by all four event commands, so a missing name, a name of another type and a malformed
  // one are refused before any listener is touched.
  const auto event = string_arg(call.args, "event");
  if (!event) return std::unexpected(arg_error_text(call.command, "event", "a string is required"));
  if (!valid_event_name(*event)) {
    return std::unexpected(
        arg_error_text(call.command, "event",
                       "only letters, digits, `-`, `/`, `:` and `_` may form an event name"));
  }
  return *event;
}

// The handler argument is the page's own number for its callback. It is stored unread and handed
// back by emit, while the answer is the listener's id, which the page needs to unlisten.
CommandAnswer event_listen(const FrameworkCall& call) {
  const auto event = event_arg(call);
  if (!event) return std::unexpected(event.error());
  const auto handler = call.args.find("handler");
  if (handler == call.args.end() || !handler->is_number_integer()) {
    return arg_error(call.command, "handler", "an integer is required");
  }
  // The counter only moves forward, so the id of a removed listener is not given to a later one
  // and a late unlisten cannot hit the wrong entry.
  const std::int64_t id = call.listeners.next_id++;
  call.listeners.by_id[id] =
      EventListener{*event, std::string(call.window_label), handler->get<std::int64_t>()};
  return Json(id);
}

// Removing is idempotent: an unknown id, or one registered for another event, leaves the listeners
// as they are and is still answered with null. Only malformed arguments give an error.
CommandAnswer event_unlisten(const FrameworkCall& call) {
  const auto event = event_arg(call);
  if (!event) return std::unexpected(event.error());
  const auto id = call.args.find("eventId");
  if (id == call.args.end() || !id->is_number_integer()) {
    return arg_error(call.command, "eventId", "an integer is required");
  }
  const auto it = call.listeners.by_id.find(id->get<std::int64_t>());
  if (it != call.listeners.by_id.end() && it->second.event == *event) {
    call.listeners.by_id.erase(it);
  }
  return Json(nullptr);
}

// A missing payload becomes null, so listeners find the payload member in every message.
Json payload_arg(const FrameworkCall& call) {
  const auto payload = call.args.find("payload");
  return payload == call.args.end() ? Json(nullptr) : *payload;
}

// Without a target the event reaches the listeners of every window, the caller's own included. The
// scripts are handed to the windows before this command is answered.
CommandAnswer event_emit(const FrameworkCall& call) {
  const auto event = event_arg(call);
  if (!event) return std::unexpected(event.error());
  call.framework.emit(*event, payload_arg(call));
  return Json(nullptr);
}

// The target is compared with the label of the window that registered the listener. A label
// without listeners is no error: nothing is delivered and the answer is null.
CommandAnswer event_emit_to(const FrameworkCall& call) {
  const auto event = event_arg(call);
  if (!event) return std::unexpected(event.error());
  const Json payload = payload_arg(call);
  const auto target = string_arg(call.args, "target");
  if (!target) return arg_error(call.command, "target", "a window label is required");
  // The pointer refers to the local text above, which suffices because emit uses it only until it
  // returns.
  call.framework.emit(*event, payload, &*target);
  return Json(nullptr);
}

// ---- window and webview

CommandAnswer all_windows(const FrameworkCall& call) { return Json(call.app.window_labels()); }

// Each window is reported as holding one web view that bears the window's own label.
CommandAnswer all_webviews(const FrameworkCall& call) {
  Json all = Json::array();
  for (const auto& label : call.app.window_labels()) {
    all.push_back(Json{{"windowLabel", label}, {"label", label}});
  }
  return all;
}

using SnapshotQuery = Json (*)(const WindowSnapshot& snapshot);

// Queries name their window with "label"; without it they ask about the caller's.
template <SnapshotQuery Query>
CommandAnswer window_query(const FrameworkCall& call) {
  // A label that is not a string is treated like a missing one, so the question falls back to the
  // caller's window.
  const std::string label = string_arg(call.args, "label").value_or(std::string(call.window_label));
  Window* window = call.app.window(label);
  // The label is the page's text and may be of any length, so only its start goes into the error.
  if (!window) return std::unexpected("window not found: " + echoed(label));
  return Query(window->snapshot());
}

// Taking the member pointer as a template argument makes each instance a plain function that fits
// SnapshotQuery, so a new flag of WindowSnapshot needs only a row in kProvided.
template <auto Field>
Json field(const WindowSnapshot& s) {
  return Json(s.*Field);
}
// The snapshot has no such flag, so the answer is fixed; going through window_query still gives an
// error for an unknown window.
Json always_enabled(const WindowSnapshot&) { return Json(true); }
Json inner_size(const WindowSnapshot& s) { return size_json(s.inner_width, s.inner_height); }
Json outer_size(const WindowSnapshot& s) { return size_json(s.outer_width, s.outer_height); }
Json outer_position(const WindowSnapshot& s) { return Json{{"x", s.outer_x}, {"y", s.outer_y}}; }
Json theme(const WindowSnapshot& s) { return Json(s.dark_theme ? "dark" : "light"); }

// ---- path

namespace fs = std::filesystem;

// The "paths" argument joined onto `base`, or its argument error.
std::expected<fs::path, std::string> joined_paths(const FrameworkCall& call, fs::path base) {
  // An empty array is valid and leaves the base as it was.
  const auto paths = call.args.find("paths");
  if (paths == call.args.end() || !paths->is_array()) {
    return std::unexpected(
        arg_error_text(call.command, "paths", "an array of strings is required"));
  }
  for (const auto& part : *paths) {
    if (!part.is_string()) {
      return std::unexpected(
          arg_error_text(call.command, "paths", "an array of strings is required"));
    }
    // The path operator replaces the base when the part is absolute: on a POSIX system "/a"
    // followed by "/b" gives "/b", not "/a/b".
    base /= part.get<std::string>();
  }
  return base;
}

// Normalizing works on the text alone and looks up nothing on disk, so symbolic links are not
// followed: "/a", "b" and "../c" give "/a/c".
CommandAnswer path_join(const FrameworkCall& call) {
  const auto joined = joined_paths(call, fs::path());
  if (!joined) return std::unexpected(joined.error());
  return Json(joined->lexically_normal().string());
}

CommandAnswer path_resolve(const FrameworkCall& call) {
  // The arguments are read first, as for the other path commands.
  if (auto checked = joined_paths(call, fs::path()); !checked) {
    return std::unexpected(checked.error());
  }
  // The error-code form reports a deleted or unreadable working folder as an answer instead of
  // throwing.
  std::error_code ec;
  const fs::path working = fs::current_path(ec);
  if (ec) return std::unexpected(std::string("the working folder could not be found"));
  // The second join cannot fail, since the same arguments passed the check above, so its result is
  // used without a test. An absolute part drops the working folder.
  return Json(joined_paths(call, working)->lexically_normal().string());
}

// The optional base stays empty for a name none of the comparisons knows, which is how an unknown
// directory is told apart. Both application data names lead to the same folder.
CommandAnswer path_resolve_directory(const FrameworkCall& call) {
  const auto directory = string_arg(call.args, "directory");
  if (!directory) return arg_error(call.command, "directory", "a directory name is required");
  std::optional<fs::path> base;
  // Without a usable HOME the base is the relative path ".", so the answer is relative too.
  if (*directory == "home") base = env_or("HOME", ".");
  if (*directory == "temp") {
    std::error_code ec;
    base = fs::temp_directory_path(ec);
    if (ec) return std::unexpected(std::string("the temporary folder could not be found"));
  }
  if (*directory == "appData" || *directory == "appLocalData") base = call.data_folder;
  if (!base) return std::unexpected("unknown directory: " + echoed(*directory));
  const auto sub = string_arg(call.args, "path");
  // Joining an empty path would add a trailing separator, so it is left out. An absolute sub-path
  // replaces the base, and ".." can lead above it.
  return Json((sub && !sub->empty() ? *base / *sub : *base).lexically_normal().string());
}

using PathQuery = CommandAnswer (*)(const FrameworkCall& call, const fs::path& path);

// Commands about one path, given as "path".
template <PathQuery Query>
CommandAnswer path_query(const FrameworkCall& call) {
  // The check is made here once, so the queries below receive a path that was really given, though
  // it may be empty.
  const auto path = string_arg(call.args, "path");
  if (!path) return arg_error(call.command, "path", "a string is required");
  return Query(call, fs::path(*path));
}

CommandAnswer basename(const FrameworkCall& call, const fs::path& p) {
  const auto ext = string_arg(call.args, "ext");
  // A path ending in a separator has no filename, so the last folder is taken instead: "/a/b/"
  // gives "b", as "/a/b" does.
  std::string name = p.has_filename() ? p.filename().string() : p.parent_path().filename().string();
  // The ending is compared as plain text, dot included: "a.txt" with ".txt" gives "a", with "txt"
  // it gives "a.". A name that consists of the ending alone is kept whole, so the cut does not
  // leave an empty name.
  if (ext && !ext->empty() && name.ends_with(*ext) && name.size() > ext->size()) {
    name.resize(name.size() - ext->size());
  }
  return Json(name);
}

CommandAnswer dirname(const FrameworkCall&, const fs::path& p) {
  // With a trailing separator the first parent_path only removes that separator, so a second step
  // is needed: "/a/b/" and "/a/b" both give "/a". A bare file name has no parent and is answered
  // with ".".
  const fs::path parent = p.has_filename() ? p.parent_path() : p.parent_path().parent_path();
  return Json(parent.empty() ? std::string(".") : parent.string());
}

// Only the last extension counts: "x.tar.gz" gives "gz". A name such as ".profile" has none by the
// library's rule and is an error, while "x." has the extension "." and gives an empty text.
CommandAnswer extname(const FrameworkCall&, const fs::path& p) {
  const auto ext = p.extension().string();
  if (ext.empty()) return std::unexpected(std::string("the path has no extension"));
  return Json(ext.substr(1));
}

CommandAnswer is_absolute(const FrameworkCall&, const fs::path& p) { return Json(p.is_absolute()); }

CommandAnswer normalize(const FrameworkCall&, const fs::path& p) {
  // The library already turns "a/.." into "."; the empty result replaced below comes from an empty
  // path.
  const auto normal = p.lexically_normal().string();
  return Json(normal.empty() ? std::string(".") : normal);
}

// The granted commands this layer answers, each with its handler; every other granted one
// answers "not provided".
struct Provided {
  std::string_view name;  // "<group>|<command>"
  Handler handler;
};

// The names must be spelled as in kGrant, joined by a bar and without the prefix. The array size
// must equal the number of rows: a larger one would compile and leave entries with a null handler.
constexpr std::array<Provided, 34> kProvided{{
    {"app|identifier", app_identifier},
    {"app|name", app_name},
    {"app|version", app_version},
    {"app|framework_version", framework_version},
    {"app|supports_multiple_windows", supports_multiple_windows},
    {"event|emit", event_emit},
    {"event|emit_to", event_emit_to},
    {"event|listen", event_listen},
    {"event|unlisten", event_unlisten},
    {"path|basename", path_query<basename>},
    {"path|dirname", path_query<dirname>},
    {"path|extname", path_query<extname>},
    {"path|is_absolute", path_query<is_absolute>},
    {"path|join", path_join},
    {"path|normalize", path_query<normalize>},
    {"path|resolve", path_resolve},
    {"path|resolve_directory", path_resolve_directory},
    {"webview|get_all_webviews", all_webviews},
    {"window|get_all_windows", all_windows},
    {"window|title", window_query<field<&WindowSnapshot::title>>},
    {"window|is_visible", window_query<field<&WindowSnapshot::visible>>},
    {"window|is_focused", window_query<field<&WindowSnapshot::focused>>},
    {"window|is_maximized", window_query<field<&WindowSnapshot::maximized>>},
    {"window|is_minimized", window_query<field<&WindowSnapshot::minimized>>},
    {"window|is_fullscreen", window_query<field<&WindowSnapshot::fullscreen>>},
    {"window|is_resizable", window_query<field<&WindowSnapshot::resizable>>},
    {"window|is_decorated", window_query<field<&WindowSnapshot::decorated>>},
    {"window|is_closable", window_query<field<&WindowSnapshot::closable>>},
    {"window|inner_size", window_query<inner_size>},
    {"window|outer_size", window_query<outer_size>},
    {"window|outer_position", window_query<outer_position>},
    {"window|scale_factor", window_query<field<&WindowSnapshot::scale_factor>>},
    {"window|theme", window_query<theme>},
    {"window|is_enabled", window_query<always_enabled>},
}};

// The entry of a granted name, or nullptr when the name is not granted or not provided.
const Provided* find_provided(std::string_view name) {
  // A granted name is known to start with the prefix, which is what allows cutting it off
  // unchecked in the next step.
  if (!is_granted(name)) return nullptr;
  name.remove_prefix(kFrameworkPrefix.size());
  const auto it = std::ranges::find(kProvided, name, &Provided::name);
  return it == kProvided.end() ? nullptr : &*it;
}

}  // namespace

// The span refers to a constant table and stays valid for the whole run.
std::span<const FrameworkCommand> granted_framework_commands() { return kGrant; }

// The inverse of split: the result passes is_granted for each entry of the table.
std::string framework_command_name(const FrameworkCommand& command) {
  return std::string(kFrameworkPrefix) + std::string(command.group) + "|" +
         std::string(command.name);
}

bool is_framework_command(std::string_view name) { return name.starts_with(kFrameworkPrefix); }

// Group and command must both match exactly, case included; there are no wildcards.
bool is_granted(std::string_view name) {
  const auto parts = split(name);
  return parts && std::ranges::any_of(kGrant, [&](const FrameworkCommand& c) {
           return c.group == parts->group && c.name == parts->command;
         });
}

bool is_provided(std::string_view name) { return find_provided(name) != nullptr; }

FrameworkCommands::FrameworkCommands(AppHandle& app, const Identity& identity,
                                     std::filesystem::path data_folder)
    : app_(app), identity_(identity), data_folder_(std::move(data_folder)) {}

// Every path answers the responder exactly once. The handler runs within this call, so its answer
// is ready before invoke returns.
void FrameworkCommands::invoke(std::string_view window_label, std::string_view name,
                               const Json& args, commands::Responder reply) {
  // This comes before the lookup so that an ungranted name gets the refusal and not the answer for
  // a missing handler. The name may be any text of the page here, hence the shortening.
  if (window_label != kMainWindowLabel || !is_granted(name)) {
    std::move(reply).answer(std::unexpected(echoed(name) +
                                            " not allowed: the command is not granted to window " +
                                            std::string(window_label)));
    return;
  }
  const Provided* provided = find_provided(name);
  if (provided == nullptr) {
    // The name matched the grant table, so its length is bounded and it is given back whole.
    std::move(reply).answer(
        std::unexpected(std::string(name) + " is not provided on this platform"));
    return;
  }
  // Stands in for arguments that are not an object, such as null or an array. Handlers then report
  // a missing argument in the usual way. It is static so that the call can hold a reference to it.
  static const Json kNoArgs = Json::object();
  // Taking the command from split without a test relies on the grant check above, which fails for
  // a name that cannot be split.
  const FrameworkCall call{
      app_,  identity_,    data_folder_,         listeners_,
      *this, window_label, split(name)->command, args.is_object() ? args : kNoArgs};
  std::move(reply).answer(provided->handler(call));
}

// Callback numbers mean something only in the document that registered them. Kept past a page
// change, they would make emit call numbers the new page did not hand out. Listeners of other
// windows stay.
void FrameworkCommands::end_page(std::string_view window_label) {
  std::erase_if(listeners_.by_id,
                [&](const auto& entry) { return entry.second.window_label == window_label; });
}

void FrameworkCommands::emit(std::string_view event, const Json& payload,
                             const std::string* target) {
  // Collect first: a handler may unlisten while events are being delivered.
  std::vector<std::pair<std::int64_t, EventListener>> receivers;
  // The listeners are copied, not pointed to, so a removal during delivery leaves this list
  // intact. One removed meanwhile still receives this event.
  for (const auto& [id, listener] : listeners_.by_id) {
    if (listener.event == event && (!target || listener.window_label == *target)) {
      receivers.emplace_back(id, listener);
    }
  }
  for (const auto& [id, listener] : receivers) {
    // The window is looked up anew for each receiver, because it may be gone; its listener is then
    // skipped but not removed.
    Window* window = app_.window(listener.window_label);
    if (!window) continue;
    const Json message{{"event", event}, {"id", id}, {"payload", payload}};
    // The first operand makes the script do nothing in a page that has not defined the receiving
    // function. With handler 7, id 3, event "tick" and no payload, the call's arguments are 7 and
    // {"event":"tick","id":3,"payload":null}. The replace mode matters because dump throws on
    // invalid UTF-8 by default; here such bytes become the replacement character.
    window->run_script("window.__QUORVANE_EVENT__ && window.__QUORVANE_EVENT__(" +
                       std::to_string(listener.handler) + "," +
                       message.dump(-1, ' ', false, Json::error_handler_t::replace) + ")");
  }
}

}  // namespace quorvane::window
