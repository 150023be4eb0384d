#pragma once
// What the application does on exit requests, close requests and menu choices.
#include <optional>
#include <string>
#include <variant>

namespace quorvane::window {

class AppHandle;

struct ExitRequested {
  std::optional<int> code;  // none when the last window has closed
};
struct WindowCloseRequested {
  std::string label;
};
struct MenuItemChosen {
  std::string id;
};
using RunEvent = std::variant<ExitRequested, WindowCloseRequested, MenuItemChosen>;

enum class RunEventOutcome { proceed, prevent };

inline constexpr std::string_view kMainWindowLabel = "main";

RunEventOutcome handle_run_event(AppHandle& app, const RunEvent& event);

}  // namespace quorvane::window
