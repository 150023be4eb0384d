// The framework commands this layer answers: each provided name reaches its own handler, and every
// other granted name is answered "not provided".
#include "window/framework_commands.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "command_answer_probe.h"
#include "fake_app.h"
#include "window/generated_context.h"

namespace quorvane::window {
namespace {

using testing_support::FakeApp;

class FrameworkCommandsTest : public ::testing::Test {
 protected:
  // The window is added after framework_ is built, so queries can answer only if they look it up
  // when invoked. The directory passed here is the one the appData case expects back.
  FrameworkCommandsTest()
      : identity_(make_generated_context({}, {}).identity),
        framework_(app_, identity_, "/data/io.quorvane.app") {
    // Every field different from its neighbours, so that a query reading the wrong one shows.
    auto& main = app_.add_window("main").snap;
    main.title = "Quorvane";
    main.visible = true;
    main.focused = false;
    main.maximized = true;
    main.minimized = false;
    main.fullscreen = true;
    main.resizable = false;
    main.decorated = true;
    main.closable = false;
    main.dark_theme = true;
    // All six sizes and coordinates differ, so swapping width with height, or inner with outer,
    // changes the answer.
    main.inner_width = 801;
    main.inner_height = 602;
    main.outer_width = 803;
    main.outer_height = 604;
    main.outer_x = 5;
    main.outer_y = 6;
    main.scale_factor = 1.5;
  }

  // The answer as "ok: <json>" or "err: <text>".
  std::string invoke(std::string_view name, const Json& args = Json::object()) {
    // A fresh probe for each call keeps one command's answer from being taken for another's.
    quorvane::testing::CommandAnswerProbe probe;
    framework_.invoke(kMainWindowLabel, name, args, probe.responder());
    const auto answer = probe.wait();
    if (!answer) return "no answer";
    // There are two layers to unwrap: the outer one is empty when no answer came, the inner one
    // holds either JSON or an error text. Since dump() writes JSON, a string result keeps its
    // quotes, as in ok: "Quorvane", and an empty result reads ok: null.
    return *answer ? "ok: " + (*answer)->dump() : "err: " + answer->error();
  }

  // Members are initialised in declaration order, so app_ and identity_ must stay above
  // framework_, which is constructed from both.
  FakeApp app_;
  Identity identity_;
  FrameworkCommands framework_;
};

// Works in two passes: the table checks the provided commands and collects their names, then the
// granted list is walked and whatever the table did not cover must be refused.
TEST_F(FrameworkCommandsTest, EachProvidedCommandAnswersFromItsOwnHandler) {
  struct Case {
    std::string name;
    Json args;
    std::string answer;
  };
  // All rows run against the same fixture, so their order is the call order: listen answers 1, and
  // the unlisten after it passes that 1 as its eventId. Identity answers are built from identity_
  // rather than written out, so they follow the generated values.
  const std::vector<Case> cases = {
      {"app|identifier", {}, "ok: " + Json(identity_.identifier).dump()},
      {"app|name", {}, "ok: " + Json(identity_.product_name).dump()},
      {"app|version", {}, "ok: " + Json(identity_.version).dump()},
      {"app|framework_version", {}, "ok: \"0.1.4\""},
      {"app|supports_multiple_windows", {}, "ok: false"},
      {"event|emit", {{"event", "tick"}}, "ok: null"},
      {"event|emit_to", {{"event", "tick"}, {"target", "main"}}, "ok: null"},
      {"event|listen", {{"event", "tick"}, {"handler", 3}}, "ok: 1"},
      {"event|unlisten", {{"event", "tick"}, {"eventId", 1}}, "ok: null"},
      {"path|basename", {{"path", "/a/b.txt"}}, R"(ok: "b.txt")"},
      {"path|dirname", {{"path", "/a/b.txt"}}, R"(ok: "/a")"},
      {"path|extname", {{"path", "/a/b.txt"}}, R"(ok: "txt")"},
      {"path|is_absolute", {{"path", "/a"}}, "ok: true"},
      {"path|join", {{"paths", {"/a", "b"}}}, R"(ok: "/a/b")"},
      {"path|normalize", {{"path", "/a/./b"}}, R"(ok: "/a/b")"},
      {"path|resolve", {{"paths", {"/r"}}}, R"(ok: "/r")"},
      {"path|resolve_directory", {{"directory", "appData"}}, R"(ok: "/data/io.quorvane.app")"},
      {"webview|get_all_webviews", {}, R"(ok: [{"windowLabel":"main","label":"main"}])"},
      {"window|get_all_windows", {}, R"(ok: ["main"])"},
      {"window|title", {}, R"(ok: "Quorvane")"},
      {"window|is_visible", {}, "ok: true"},
      {"window|is_focused", {}, "ok: false"},
      {"window|is_maximized", {}, "ok: true"},
      {"window|is_minimized", {}, "ok: false"},
      {"window|is_fullscreen", {}, "ok: true"},
      {"window|is_resizable", {}, "ok: false"},
      {"window|is_decorated", {}, "ok: true"},
      {"window|is_closable", {}, "ok: false"},
      {"window|inner_size", {}, R"(ok: {"width":801,"height":602})"},
      {"window|outer_size", {}, R"(ok: {"width":803,"height":604})"},
      {"window|outer_position", {}, R"(ok: {"x":5,"y":6})"},
      {"window|scale_factor", {}, "ok: 1.5"},
      {"window|theme", {}, R"(ok: "dark")"},
      {"window|is_enabled", {}, "ok: true"},
  };
  // Holds full names, prefix included, because the second pass compares them with what
  // framework_command_name returns.
  std::set<std::string> provided;
  for (const auto& c : cases) {
    const std::string name = std::string(kFrameworkPrefix) + c.name;
    EXPECT_TRUE(is_provided(name)) << name;
    // A row's {} makes a null Json, which is turned into an empty object here so that the command
    // sees arguments without any keys.
    EXPECT_EQ(invoke(name, c.args.is_null() ? Json::object() : c.args), c.answer) << name;
    provided.insert(name);
  }
  // Every other granted command is refused, the same way.
  for (const auto& command : granted_framework_commands()) {
    const std::string name = framework_command_name(command);
    if (provided.contains(name)) continue;
    // A command that becomes provided while still granted fails here until it gets a row in the
    // table above.
    EXPECT_FALSE(is_provided(name)) << name;
    EXPECT_EQ(invoke(name), "err: " + name + " is not provided on this platform");
  }
}

// Covers the three ways a query can pick its window: a known label, an unknown label, and no label
// at all.
TEST_F(FrameworkCommandsTest, WindowQueriesNameTheirWindowOrAskAboutTheCaller) {
  EXPECT_EQ(invoke("plugin:window|title", {{"label", "main"}}), R"(ok: "Quorvane")");
  // Only "main" was added, so FakeApp::window returns nullptr for "other" and the error names the
  // label asked for.
  EXPECT_EQ(invoke("plugin:window|is_enabled", {{"label", "other"}}),
            "err: window not found: other");
  // An array cannot carry a label key, so the query falls back to the calling window, which invoke
  // sets to kMainWindowLabel, instead of failing.
  EXPECT_EQ(invoke("plugin:window|title", Json::array({1})), R"(ok: "Quorvane")");
}

}  // namespace
}  // namespace quorvane::window
