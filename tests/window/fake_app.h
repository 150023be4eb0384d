/*
 * Lets tests drive window code through in-memory implementations of App and Window, then inspect
 * what was asked of them. FakeApp owns its FakeWindows by label, and both lookup and listing read
 * that one map. Windows enter it through create_window, as the code under test asks, or through
 * add_window during test setup. State, recordings and failure switches are public members, so a
 * test sets failures beforehand and reads the results afterwards.
 */
#pragma once
// A toolkit-free stand-in for the application and its windows.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "window/engine.h"

namespace quorvane::window::testing_support {

class FakeWindow final : public Window {
 public:
  explicit FakeWindow(std::string label) { snap.label = std::move(label); }
  WindowSnapshot snapshot() const override { return snap; }
  bool hide() override {
    calls.push_back("hide");
    // A failed hide is still recorded but leaves the window visible, whereas show and unminimize
    // change the snapshot even when they report failure.
    if (hide_fails) return false;
    snap.visible = false;
    return true;
  }
  bool show() override {
    calls.push_back("show");
    snap.visible = true;
    return !show_fails;
  }
  bool unminimize() override {
    calls.push_back("unminimize");
    snap.minimized = false;
    return !unminimize_fails;
  }
  bool set_focus() override {
    calls.push_back("set_focus");
    snap.focused = true;
    return true;
  }
  void run_script(const std::string& script) override { scripts.push_back(script); }

  WindowSnapshot snap;
  std::vector<std::string> calls;
  std::vector<std::string> scripts;
  bool hide_fails = false;
  bool show_fails = false;
  bool unminimize_fails = false;
};

class FakeApp final : public App {
 public:
  shell::AppState& state() override { return app_state; }
  Window* window(std::string_view label) override {
    // The map is keyed and compared by std::string, so the view has to be copied into one for the
    // lookup.
    const auto it = windows.find(std::string(label));
    return it == windows.end() ? nullptr : it->second.get();
  }
  std::vector<std::string> window_labels() const override {
    std::vector<std::string> labels;
    for (const auto& [label, _] : windows) labels.push_back(label);
    return labels;
  }
  std::expected<void, std::string> create_window(const WindowSettings& settings,
                                                 NavigationHook hook) override {
    // With create_error set, the attempt leaves no trace: no settings recorded, no hook kept, no
    // window added.
    if (create_error) return std::unexpected(*create_error);
    created.push_back(settings);
    navigation = std::move(hook);
    windows[settings.label] = std::make_unique<FakeWindow>(settings.label);
    return {};
  }
  void exit(int code) override { exit_codes.push_back(code); }
  int run(RunEventHandler) override {
    // The event handler passed in is ignored, so no run events arrive; without while_running,
    // run_status comes back at once.
    if (while_running) while_running();
    return run_status;
  }

  FakeWindow& add_window(const std::string& label) {
    // Adding a label again destroys its earlier window, so references returned before for that
    // label dangle.
    auto& slot = windows[label];
    slot = std::make_unique<FakeWindow>(label);
    return *slot;
  }

  shell::AppState app_state;
  std::map<std::string, std::unique_ptr<FakeWindow>> windows;
  std::vector<WindowSettings> created;
  NavigationHook navigation;
  std::optional<std::string> create_error;
  std::vector<int> exit_codes;
  int run_status = 0;
  // What happens while the event loop runs; run() returns (the window closed) once it is done.
  std::function<void()> while_running;
};

}  // namespace quorvane::window::testing_support
