// Any text as a message to the command bridge, from the application's page or another document,
// with or without the caller key: every message gets exactly one answer, which is JSON text
// holding either "ok" or a non-empty "err", and nothing crashes. The application's commands
// answer with their own arguments (so the answer writer sees whatever the page sent); the
// framework's commands run for real against a toolkit-free window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "window/bridge.h"
#include "window/engine.h"
#include "window/framework_commands.h"
#include "window/generated_context.h"

namespace {

using namespace quorvane;

constexpr std::string_view kKey =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

class QuietWindow final : public window::Window {
 public:
  window::WindowSnapshot snapshot() const override {
    window::WindowSnapshot s;
    s.label = "main";
    s.title = "Quorvane";
    return s;
  }
  bool hide() override { return true; }
  bool show() override { return true; }
  bool unminimize() override { return true; }
  bool set_focus() override { return true; }
  void run_script(const std::string&) override {}
};

class QuietApp final : public window::AppHandle {
 public:
  shell::AppState& state() override { return state_; }
  window::Window* window(std::string_view label) override {
    return label == "main" ? &main_ : nullptr;
  }
  std::vector<std::string> window_labels() const override { return {"main"}; }
  std::expected<void, std::string> create_window(const window::WindowSettings&,
                                                 window::NavigationHook) override {
    return std::unexpected(std::string("no windows here"));
  }
  void exit(int) override {}

 private:
  shell::AppState state_;
  QuietWindow main_;
};

struct World {
  QuietApp app;
  window::Identity identity = window::make_generated_context({}, {}).identity;
  window::FrameworkCommands framework{app, identity, "/nonexistent/io.quorvane.app"};
  window::Bridge bridge{[](const std::string& name, const Json& args, commands::Responder&& reply) {
                          if (name == "unknown") return false;
                          std::move(reply).answer(args);
                          return true;
                        },
                        framework, std::string(kKey)};
};

World& world() {
  static World* w = new World();
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the document and whether the message carries the key.
  const bool own_page = (data[0] & 1) == 0;
  const bool with_key = (data[0] & 2) == 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string message = with_key ? std::string(kKey) + std::string(rest) : std::string(rest);

  std::vector<std::string> answers;
  world().bridge.handle(own_page ? "quorvane://localhost/index.html" : "http://127.0.0.1:9/",
                        "main", message,
                        [&answers](std::string text) { answers.push_back(std::move(text)); });
  if (answers.size() != 1) std::abort();
  const Json answer = Json::parse(answers.front(), nullptr, false);
  if (answer.is_discarded() || !answer.is_object() || answer.size() != 1) std::abort();
  if (answer.contains("err")) {
    if (!answer["err"].is_string() || answer["err"].get_ref<const std::string&>().empty()) {
      std::abort();
    }
  } else if (!answer.contains("ok")) {
    std::abort();
  }
  return 0;
}
