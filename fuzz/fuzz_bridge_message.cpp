// Any text as a call to the command bridge, in a message or as a shared file, from the
// application's page or another document, with or without the caller key: every message gets
// exactly one answer, which is JSON text holding either "ok" or a non-empty "err", and nothing
// crashes. The application's commands answer with their own arguments (so the answer writer sees
// whatever the page sent), and the arguments they receive are never deeper or wider than the
// bridge's bounds; the framework's commands run for real against a toolkit-free window.
//
// Wide messages are out of reach of a fuzzer's short inputs, so an input may also describe one:
// a count near a bound and a piece of text, repeated as the elements of an array or, named by
// their index, as the members of an object.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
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

struct Shape {
  std::size_t depth = 0;
  std::size_t widest_object = 0;
  std::size_t widest_array = 0;
  std::size_t values = 0;
};

void measure(const Json& value, std::size_t depth, Shape& shape) {
  ++shape.values;
  if (!value.is_structured()) return;
  shape.depth = std::max(shape.depth, depth + 1);
  auto& widest = value.is_object() ? shape.widest_object : shape.widest_array;
  widest = std::max(widest, value.size());
  for (const auto& item : value) measure(item, depth + 1, shape);
}

// The arguments sit inside the call's object, beside its name.
bool within_bounds(const Json& args) {
  constexpr auto bounds = window::kMessageBounds;
  Shape shape;
  measure(args, 0, shape);
  return shape.depth <= bounds.depth - 1 && shape.widest_object <= bounds.object_members &&
         shape.widest_array <= bounds.array_elements && shape.values <= bounds.values - 2;
}

// `count` copies of `piece`: array elements, or object members named by their index.
std::string wide_call(std::size_t count, std::string_view piece, bool as_object) {
  std::string args(1, as_object ? '{' : '[');
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) args += ',';
    if (as_object) args += '"' + std::to_string(i) + "\":";
    args += piece;
  }
  args += as_object ? '}' : ']';
  return R"({"cmd":"wide","args":{"wide":)" + args + "}}";
}

struct World {
  QuietApp app;
  window::Identity identity = window::make_generated_context({}, {}).identity;
  window::FrameworkCommands framework{app, identity, "/nonexistent/io.quorvane.app"};
  window::Bridge bridge{[](const std::string& name, const Json& args, commands::Responder&& reply) {
                          if (name == "unknown") return false;
                          if (!within_bounds(args)) std::abort();
                          // A wide call's arguments are measured; writing them back would only
                          // slow the run.
                          std::move(reply).answer(name == "wide" ? Json(nullptr) : args);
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
  // The first byte picks the document, whether the call carries the key, whether it comes as a
  // message or as a shared file, and whether the rest is the call itself or, after a byte that
  // picks the count, the piece a wide call repeats.
  const bool own_page = (data[0] & 1) == 0;
  const bool with_key = (data[0] & 2) == 0;
  const bool as_file = (data[0] & 4) != 0;
  const bool wide = (data[0] & 0xF0) == 0xF0;  // rare: a wide call costs far more to read
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string call(rest);
  if (wide && !rest.empty()) {
    // Counts on either side of each width bound. A piece of several values reaches the bound on
    // values in all; a count past the element bound would only be refused there.
    constexpr auto b = window::kMessageBounds;
    constexpr std::array<std::size_t, 9> kCounts{0,
                                                 1,
                                                 2,
                                                 b.object_members - 1,
                                                 b.object_members,
                                                 b.object_members + 1,
                                                 b.array_elements - 1,
                                                 b.array_elements,
                                                 b.array_elements + 1};
    const std::size_t asked = kCounts[data[1] % kCounts.size()];
    rest.remove_prefix(1);
    const std::size_t count = std::min(asked, (std::size_t{512} << 10) / (rest.size() + 8));
    call = wide_call(count, rest, (data[0] & 0x08) != 0);
  }
  const std::string_view document =
      own_page ? "quorvane://localhost/index.html" : "http://127.0.0.1:9/";
  std::vector<std::string> answers;
  auto sink = [&answers](std::string text) { answers.push_back(std::move(text)); };
  if (as_file) {
    world().bridge.handle_shared(
        document, "main", with_key ? kKey : std::string_view(),
        [&call](std::size_t limit) -> std::optional<std::string> {
          if (call.size() > limit) return std::nullopt;
          return call;
        },
        std::move(sink));
  } else {
    world().bridge.handle(document, "main", with_key ? std::string(kKey) + call : call,
                          std::move(sink));
  }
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
