/*
 * Drives the bridge between the page and the application's commands, with a fake application and a
 * recording handler behind it. A call goes in with the document's address, a window label and the
 * caller key, and a JSON text holding either "ok" or "err" comes out through a sink. Most tests
 * share the BridgeTest fixture, whose handler notes the names it is given, so an empty list shows
 * that a refused call ran nothing. Two tests build their own bridge with a Handover to decide
 * where and when its tasks run, and the last compares encode_answer with the JSON library's own
 * writer.
 */
#include "window/bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/dispatcher.h"
#include "core/task_thread.h"
#include "fake_app.h"
#include "shell/identity.h"
#include "wide_json.h"
#include "window/generated_context.h"

namespace quorvane::window {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing_support::FakeApp;

constexpr std::string_view kPage = "quorvane://localhost/index.html";
// As long as a key from new_caller_key, 64 characters. It ends in f, which lets the tests below
// make a key that differs in its last character by writing e there.
constexpr std::string_view kKey =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Collects what the page would receive.
struct Answers {
  std::vector<std::string> texts;
  // The sink keeps a pointer to this object, so the object must outlive the call's answer. There
  // is no lock either: when a worker thread answers, join it before reading texts.
  ReplySink sink() {
    return [this](std::string text) { texts.push_back(std::move(text)); };
  }
};

class BridgeTest : public ::testing::Test {
 protected:
  // The handler returns true when it has taken the call and the responder with it. It returns
  // false for a name it does not know, leaving the responder alone, and the bridge then answers
  // with the unknown-command text.
  BridgeTest()
      : identity_(make_generated_context({}, {}).identity),
        framework_(app_, identity_, "/data/io.quorvane.app"),
        bridge_(
            [this](const std::string& name, const Json& args, commands::Responder&& reply) {
              // Recorded before the name is looked at, so unknown names appear here too. The
              // shape-bound test relies on this to see that a message was read.
              calls_.push_back(name);
              if (name == "desktop_config") {
                // The members are deliberately out of alphabetical order, and the large number
                // lies above 2^53, where a double can no longer hold every integer. Sorting the
                // members or passing the number through a double would change the text.
                std::move(reply).answer(
                    Json::parse(R"({"zeta":1,"alpha":2.5,"big":12345678901234567})"));
                return true;
              }
              if (name == "open_external") {
                std::move(reply).answer(
                    std::unexpected(std::string("The link could not be opened.")));
                return true;
              }
              if (name == "api_request") {
                // Answered later from another thread, as the asynchronous commands are.
                workers_.emplace_back(
                    [reply = std::move(reply), args]() mutable { std::move(reply).answer(args); });
                return true;
              }
              if (name == "drops_its_responder") {
                // The responder is destroyed unanswered at the end of this block although the
                // handler reports the call as taken. The page must still receive an answer, which
                // is then an error.
                commands::Responder dropped = std::move(reply);
                return true;
              }
              return false;
            },
            framework_, std::string(kKey)) {
    // The label matches the default one in call(), so window queries and events find a window.
    app_.add_window("main");
  }
  // A std::thread destroyed while still joinable ends the process, so whatever a test has left in
  // workers_ is joined here.
  ~BridgeTest() override {
    for (auto& worker : workers_) worker.join();
  }

  // Sends `message` as the injected script would, behind the caller key.
  std::string call(std::string_view message, std::string_view uri = kPage,
                   std::string_view label = "main") {
    // The key goes directly in front of the JSON text with nothing between them.
    return call_as_is(std::string(kKey) + std::string(message), uri, label);
  }
  std::string call_as_is(std::string_view message, std::string_view uri = kPage,
                         std::string_view label = "main") {
    Answers answers;
    bridge_.handle(uri, label, std::string(message), answers.sink());
    // The answer must have arrived by the time handle() returns, so this helper does not suit
    // api_request, which answers from another thread. The message is cut to 200 characters because
    // some tests send megabytes.
    EXPECT_EQ(answers.texts.size(), 1u) << message.substr(0, 200);
    return answers.texts.empty() ? std::string() : answers.texts.front();
  }

  // Members are built in this order and destroyed in reverse. The framework commands need the
  // application and the identity, and the bridge needs the framework commands. With the bridge
  // last, the lists its handler writes to exist for as long as it does.
  FakeApp app_;
  Identity identity_;
  FrameworkCommands framework_;
  std::vector<std::string> calls_;
  std::vector<std::thread> workers_;
  Bridge bridge_;
};

TEST_F(BridgeTest, AnswerTravelsAsTextWithMembersAndNumbersAsWritten) {
  EXPECT_EQ(call(R"({"cmd":"desktop_config","args":{}})"),
            R"({"ok":{"zeta":1,"alpha":2.5,"big":12345678901234567}})");
  // A call without args is accepted just like one with an empty object.
  EXPECT_EQ(call(R"({"cmd":"desktop_config"})"),
            R"({"ok":{"zeta":1,"alpha":2.5,"big":12345678901234567}})");
  EXPECT_EQ(call(R"({"cmd":"open_external","args":{"url":"x"}})"),
            R"({"err":"The link could not be opened."})");
}

TEST_F(BridgeTest, UnknownNamesAreRefusedWithTheNotFoundText) {
  // The second name differs from a known command by its capital letter alone, so matching must
  // respect case.
  for (const char* name : {"no_such_command", "Desktop_config"}) {
    const Json answer = Json::parse(call(Json{{"cmd", name}, {"args", Json::object()}}.dump()));
    ASSERT_TRUE(answer.contains("err"));
    EXPECT_EQ(answer["err"], commands::unknown_command_message(name));
  }
}

TEST_F(BridgeTest, OtherDocumentsAndUnreadableMessagesRunNothing) {
  struct Case {
    std::string uri;
    std::string message;
  } cases[] = {
      {"http://127.0.0.1:5173/index.html", R"({"cmd":"desktop_config"})"},
      {"https://example.com/", R"({"cmd":"desktop_config"})"},
      {"", R"({"cmd":"desktop_config"})"},
      {std::string(kPage), "not json"},
      {std::string(kPage), R"(["desktop_config"])"},
      {std::string(kPage), R"({"cmd":7})"},
      {std::string(kPage), ""},
      {std::string(kPage), std::string(R"({"cmd":"desktop_config"})") + '\0' + "garbage"},
      {std::string(kPage),
       "\xEF\xBB\xBF"
       R"({"cmd":"desktop_config"})"},
  };
  // These calls carry the right key, so a refusal comes from the address or the text. The NUL case
  // has a complete call before the NUL, which fails if reading stops there, and the last case puts
  // a byte order mark between the key and the JSON.
  for (const auto& c : cases) {
    const Json answer = Json::parse(call(c.message, c.uri));
    EXPECT_TRUE(answer.contains("err")) << c.uri << " " << c.message;
    // For the application's own page the fault lies in the text, so the exact wording is checked.
    // The other addresses need just some error here.
    if (c.uri == kPage) EXPECT_EQ(answer["err"], kUnreadableMessage) << c.message;
  }
  EXPECT_TRUE(calls_.empty());
}

TEST_F(BridgeTest, CallsWithoutTheCallerKeyRunNothing) {
  std::string one_off(kKey);
  one_off.back() = 'e';
  const std::string call_text = R"({"cmd":"desktop_config"})";
  // The key has to stand whole at the front. Being named inside the JSON, lacking its first
  // character, differing in its last or being cut to ten characters does not count, and an empty
  // message is refused in the same way.
  for (const std::string& message : {
           call_text,
           std::string(R"({"cmd":"desktop_config","key":")") + std::string(kKey) + R"("})",
           std::string(kKey.substr(1)) + call_text,
           one_off + call_text,
           std::string(kKey.substr(0, 10)),
           std::string(),
           "not-the-key" + call_text,
       }) {
    const Json answer = Json::parse(call_as_is(message));
    EXPECT_EQ(answer["err"], "Commands are answered only for the application's own page.")
        << message;
  }
  EXPECT_TRUE(calls_.empty());
}

using quorvane::testing::array_of;
using quorvane::testing::object_of;

// A value holding `n` values in all: arrays of zeros, each within the width bound.
std::string values_in_all(std::size_t n) {
  std::string text = "[";
  // The outer array is one value, and each inner array costs one more than its zeros. With n = 5
  // and a width bound of 2, left starts at 4: the first round writes two zeros and leaves 1, the
  // second writes an empty array and leaves 0. The result [[0,0],[]] holds five values.
  for (std::size_t left = n - 1; left > 0;) {
    const std::size_t zeros = std::min(kMessageBounds.array_elements, left - 1);
    if (text.size() > 1) text += ',';
    text += array_of(zeros);
    left -= zeros + 1;
  }
  return text + "]";
}

// A message deeper or wider than any call the page makes is refused as soon as the reader
// reaches the bound, before a value is built from it; one exactly at each bound still arrives.
// The call's own object, its name and its arguments are three of the message's values.
TEST_F(BridgeTest, MessagesPastTheShapeBoundsAreRefusedUnread) {
  // nested(3, '[', ']') gives [[[]]], three levels with nothing inside.
  const auto nested = [](std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  const auto arrays = [&](std::size_t depth) { return nested(depth, '[', ']'); };
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += R"({"a":)";
  objects += "1" + std::string(100000, '}');
  // The loop runs one past the bound with the same name each time. The finished object would have
  // a single member, so this case passes only if the reader counts members as they arrive rather
  // than the distinct names it keeps.
  std::string one_name_repeated = "{";
  for (std::size_t i = 0; i <= kMessageBounds.object_members; ++i) {
    one_name_repeated += i ? R"(,"a":0)" : R"("a":0)";
  }
  one_name_repeated += "}";
  const auto request = [](const std::string& value) { return R"({"request":)" + value + "}"; };
  struct Case {
    std::string what;
    std::string args;
    bool refused;
  };
  const std::size_t room = kMessageBounds.depth - 2;  // call and args
  const std::vector<Case> cases = {
      {"as deep as allowed", request(arrays(room)), false},
      {"one level deeper", request(arrays(room + 1)), true},
      {"100,000 arrays deep", request(arrays(100000)), true},
      {"100,000 objects deep", objects, true},
      {"deep and unbalanced", R"({"request":[)" + arrays(100000), true},
      {"as many members as allowed", object_of(kMessageBounds.object_members), false},
      {"one member more", object_of(kMessageBounds.object_members + 1), true},
      {"one name more often than members are allowed", one_name_repeated, true},
      {"as many elements as allowed", request(array_of(kMessageBounds.array_elements)), false},
      {"one element more", request(array_of(kMessageBounds.array_elements + 1)), true},
      {"as many values as allowed", request(values_in_all(kMessageBounds.values - 3)), false},
      {"one value more", request(values_in_all(kMessageBounds.values - 2)), true},
  };
  for (const auto& c : cases) {
    calls_.clear();
    // The handler does not know this name, so an accepted message is answered with an error as
    // well. What separates the two outcomes is the exact refusal text and whether the name reached
    // calls_.
    const std::string answer = call(R"({"cmd":"no_such_command","args":)" + c.args + "}");
    if (c.refused) {
      EXPECT_EQ(answer, R"({"err":"The command message could not be read."})") << c.what;
      EXPECT_TRUE(calls_.empty()) << c.what;
    } else {
      EXPECT_EQ(calls_, std::vector<std::string>{"no_such_command"}) << c.what;
    }
  }
}

// Reading a wide object once cost the square of its width: a million members kept the window's
// thread busy for minutes. Past the bound the reader stops (json_builder_test counts where);
// bridge_message_bench prints what such a message costs.
TEST_F(BridgeTest, AMillionMembersAreRefused) {
  const std::string message = R"({"cmd":"no_such_command","args":)" + object_of(1000000) + "}";
  EXPECT_EQ(call(message), R"({"err":"The command message could not be read."})");
  EXPECT_TRUE(calls_.empty());
}

TEST(BridgeCallerKey, IsFreshEachRunAndReachesOnlyTheScript) {
  const std::string first = new_caller_key();
  EXPECT_EQ(first.size(), 64u);
  EXPECT_NE(first, new_caller_key());
  const std::string script = bridge_script(first);
  // The key must appear in the script as a quoted string, and none of the placeholders may remain
  // once bridge_script has filled them in.
  EXPECT_NE(script.find('"' + first + '"'), std::string::npos);
  for (const char* placeholder : {"__QUORVANE_CALLER_KEY__", "__QUORVANE_TRANSPORT_NAME__",
                                  "__QUORVANE_UNREADABLE__", "__QUORVANE_MAX_CALL_LENGTH__"}) {
    EXPECT_EQ(script.find(placeholder), std::string::npos) << placeholder;
  }
  // Held once, outside every function the page can reach (and so read the source text of).
  const auto held = script.find(first);
  EXPECT_EQ(script.find(first, held + 1), std::string::npos);
  const auto invoke = script.find("const invoke");
  ASSERT_NE(invoke, std::string::npos);
  EXPECT_LT(held, invoke);
}

TEST_F(BridgeTest, AsynchronousAndDroppedAnswersArriveExactlyOnce) {
  Answers answers;
  // Calls handle() directly, since call() expects its answer before handle() returns and this one
  // comes from a worker.
  bridge_.handle(kPage, "main",
                 std::string(kKey) +
                     Json{{"cmd", "api_request"}, {"args", {{"request", {{"a", {1, 2}}}}}}}.dump(),
                 answers.sink());
  // Joining makes the worker's write to texts visible here, so texts can be read without a lock.
  for (auto& worker : workers_) worker.join();
  // Threads that have been joined must leave the list, because the fixture's destructor joins
  // whatever is in it and a second join throws.
  workers_.clear();
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], R"({"ok":{"request":{"a":[1,2]}}})");

  const Json dropped = Json::parse(call(R"({"cmd":"drops_its_responder"})"));
  EXPECT_TRUE(dropped.contains("err"));
}

// As the page's own JSON reader would take it, whatever lies between the two.
TEST_F(BridgeTest, ARepeatedNameKeepsItsFirstPlaceAndItsLastValue) {
  Answers answers;
  bridge_.handle(
      kPage, "main",
      std::string(kKey) +
          R"({"cmd":"api_request","args":{"request":{"b":1,"a":[2],"b":{"c":[3]},"z":4}}})",
      answers.sink());
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  ASSERT_EQ(answers.texts.size(), 1u);
  // The name b is seen first with 1 and later with an object. It stays ahead of a, where it first
  // appeared, but carries the later value.
  EXPECT_EQ(answers.texts[0], R"({"ok":{"request":{"b":{"c":[3]},"a":[2],"z":4}}})");
}

TEST_F(BridgeTest, FrameworkCommandsFollowTheGrant) {
  EXPECT_EQ(call(R"({"cmd":"plugin:app|name"})"), R"({"ok":"Quorvane"})");
  EXPECT_EQ(call(R"({"cmd":"plugin:app|version"})"), (Json{{"ok", shell::kVersion}}.dump()));
  EXPECT_EQ(call(R"({"cmd":"plugin:app|identifier"})"), R"({"ok":"io.quorvane.app"})");
  // The window queries read this state from the fake window, so it is set before they are asked.
  app_.windows["main"]->snap.title = "Quorvane";
  app_.windows["main"]->snap.visible = true;
  EXPECT_EQ(call(R"({"cmd":"plugin:window|title"})"), R"({"ok":"Quorvane"})");
  EXPECT_EQ(call(R"({"cmd":"plugin:window|is_visible"})"), R"({"ok":true})");

  // Gives a marker text when the call was answered after all, so a failed expectation shows that
  // instead of throwing on a missing member.
  const auto error_of = [&](std::string_view message, std::string_view label = "main") {
    const Json answer = Json::parse(call(message, kPage, label));
    return answer.contains("err") ? answer["err"].get<std::string>() : std::string("(answered)");
  };
  EXPECT_THAT(error_of(R"({"cmd":"plugin:window|set_title","args":{"title":"x"}})"),
              HasSubstr("not allowed"));
  EXPECT_THAT(error_of(R"({"cmd":"plugin:notification|notify"})"), HasSubstr("not allowed"));
  // The same title query was answered for the window main above, so permission depends on the
  // window's label as well as the command.
  EXPECT_THAT(error_of(R"({"cmd":"plugin:window|title"})", "other"), HasSubstr("not allowed"));
  // A refusal of another kind: the menu and tray groups are part of the grant counted in
  // GrantTest, but these calls are told that the command is not provided.
  EXPECT_THAT(error_of(R"({"cmd":"plugin:menu|new"})"), HasSubstr("not provided"));
  EXPECT_THAT(error_of(R"({"cmd":"plugin:tray|new"})"), HasSubstr("not provided"));
  EXPECT_TRUE(calls_.empty());  // none of them reached the application's handler
}

TEST(GrantTest, NinetyTwoCommandsInNineGroups) {
  std::map<std::string, int> per_group;
  for (const auto& command : granted_framework_commands()) {
    ++per_group[std::string(command.group)];
    EXPECT_TRUE(is_granted(framework_command_name(command)));
  }
  EXPECT_EQ(granted_framework_commands().size(), 92u);
  // The groups add up to the 92 above, so a command moved from one group to another fails here
  // even though the total stays the same.
  EXPECT_EQ(per_group, (std::map<std::string, int>{{"app", 8},
                                                   {"event", 4},
                                                   {"image", 5},
                                                   {"menu", 22},
                                                   {"path", 8},
                                                   {"resources", 1},
                                                   {"tray", 12},
                                                   {"webview", 4},
                                                   {"window", 28}}));
  // A name has to be complete to be granted: the plugin prefix without a command fails, and so
  // does a command without the prefix.
  EXPECT_FALSE(is_granted("plugin:window|set_title"));
  EXPECT_FALSE(is_granted("plugin:window|close"));
  EXPECT_FALSE(is_granted("plugin:window"));
  EXPECT_FALSE(is_granted("window|title"));
  EXPECT_FALSE(is_provided("plugin:window|set_title"));
}

TEST_F(BridgeTest, EventsReachTheirListenersUntilUnlistened) {
  auto& main = *app_.windows["main"];
  // The answer is the listener's own id, which unlisten needs later. It is separate from 7, the
  // number by which the page knows its handler.
  const Json id = Json::parse(
      call(R"({"cmd":"plugin:event|listen","args":{"event":"tick","handler":7}})"))["ok"];
  ASSERT_TRUE(id.is_number_integer());

  EXPECT_EQ(call(R"({"cmd":"plugin:event|emit","args":{"event":"tick","payload":{"n":1}}})"),
            R"({"ok":null})");
  // An event is delivered by running a script in the window, and the fake window stores each one.
  // The length of this list therefore counts deliveries in the rest of the test.
  ASSERT_EQ(main.scripts.size(), 1u);
  EXPECT_THAT(main.scripts[0], HasSubstr("__QUORVANE_EVENT__(7,"));
  EXPECT_THAT(main.scripts[0], HasSubstr(R"("event":"tick")"));
  EXPECT_THAT(main.scripts[0], HasSubstr(R"("payload":{"n":1})"));

  // A different event name and a different target window must both leave the count at one.
  call(R"({"cmd":"plugin:event|emit","args":{"event":"other"}})");
  call(R"({"cmd":"plugin:event|emit_to","args":{"target":"elsewhere","event":"tick"}})");
  EXPECT_EQ(main.scripts.size(), 1u);
  call(R"({"cmd":"plugin:event|emit_to","args":{"target":"main","event":"tick"}})");
  EXPECT_EQ(main.scripts.size(), 2u);

  call(Json{{"cmd", "plugin:event|unlisten"}, {"args", {{"event", "tick"}, {"eventId", id}}}}
           .dump());
  call(R"({"cmd":"plugin:event|emit","args":{"event":"tick"}})");
  EXPECT_EQ(main.scripts.size(), 2u);

  // An event name with a space, a listen call without a handler number and an emit without an
  // event name.
  for (const char* bad : {R"({"cmd":"plugin:event|listen","args":{"event":"a b","handler":1}})",
                          R"({"cmd":"plugin:event|listen","args":{"event":"a"}})",
                          R"({"cmd":"plugin:event|emit","args":{}})"}) {
    EXPECT_TRUE(Json::parse(call(bad)).contains("err")) << bad;
  }
}

TEST_F(BridgeTest, PathHelpers) {
  struct Case {
    std::string message;
    std::string answer;
  } cases[] = {
      {R"({"cmd":"plugin:path|basename","args":{"path":"/a/b/file.txt"}})", R"("file.txt")"},
      {R"({"cmd":"plugin:path|basename","args":{"path":"/a/b/file.txt","ext":".txt"}})",
       R"("file")"},
      {R"({"cmd":"plugin:path|dirname","args":{"path":"/a/b/file.txt"}})", R"("/a/b")"},
      {R"({"cmd":"plugin:path|extname","args":{"path":"/a/b/file.txt"}})", R"("txt")"},
      {R"({"cmd":"plugin:path|is_absolute","args":{"path":"a/b"}})", "false"},
      {R"({"cmd":"plugin:path|join","args":{"paths":["/a","b/../c","d"]}})", R"("/a/c/d")"},
      {R"({"cmd":"plugin:path|normalize","args":{"path":"/a/./b/../c"}})", R"("/a/c")"},
      {R"({"cmd":"plugin:path|resolve_directory","args":{"directory":"appData","path":"x"}})",
       R"("/data/io.quorvane.app/x")"},
  };
  // In the join case b is cancelled by the two dots after it, so /a, b/../c and d give /a/c/d. The
  // appData answer starts with the folder the fixture handed to the framework commands.
  for (const auto& c : cases) {
    EXPECT_EQ(call(c.message), R"({"ok":)" + c.answer + "}") << c.message;
  }
  // A path without an extension is answered with an error, not with an empty string.
  EXPECT_THAT(call(R"({"cmd":"plugin:path|extname","args":{"path":"/a/b"}})"),
              StartsWith(R"({"err")"));
  EXPECT_THAT(call(R"({"cmd":"plugin:path|join","args":{"paths":"x"}})"), StartsWith(R"({"err")"));
}

// A process whose surroundings went bad answers the page with an error instead of ending.
TEST_F(BridgeTest, PathQueriesAnswerAnErrorWhenTheirFolderIsGone) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the six X characters in place, so it needs a writable string, and the path
  // below is taken from that string after the call.
  std::string dir_template = (fs::temp_directory_path() / "quorvane-bridge-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir_template.data()), nullptr);
  const fs::path dir = dir_template;
  std::ofstream(dir / "file") << "x";
  const char* old_tmpdir = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer that getenv returned. Afterwards
  // old_tmpdir serves just to tell whether the variable was set at all.
  const std::string saved_tmpdir = old_tmpdir ? old_tmpdir : "";
  const fs::path old_cwd = fs::current_path();

  struct Case {
    std::string what;
    std::function<void()> spoil;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"TMPDIR names a file", [&] { ::setenv("TMPDIR", (dir / "file").c_str(), 1); },
       R"({"cmd":"plugin:path|resolve_directory","args":{"directory":"temp"}})"},
      {"TMPDIR names nothing", [&] { ::setenv("TMPDIR", (dir / "missing").c_str(), 1); },
       R"({"cmd":"plugin:path|resolve_directory","args":{"directory":"temp","path":"x"}})"},
      {"working folder deleted",
       [&] {
         // Entering the folder and then removing it leaves the process with a working folder that
         // no longer exists, so resolving a relative path has nothing to start from.
         fs::create_directory(dir / "cwd");
         fs::current_path(dir / "cwd");
         fs::remove(dir / "cwd");
       },
       R"({"cmd":"plugin:path|resolve","args":{"paths":["a"]}})"},
  };
  for (const auto& c : cases) {
    c.spoil();
    std::string answer;
    // Catching an exception here also lets the loop go on to the clean-up below, so one failing
    // case does not spoil the next.
    EXPECT_NO_THROW(answer = call(c.message)) << c.what;
    // A variable that was unset must be unset again, since an empty TMPDIR is not the same as
    // none.
    if (old_tmpdir) {
      ::setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    // Leaves the deleted folder, using the path saved before the first case, as the current one
    // can no longer be asked for.
    fs::current_path(old_cwd);
    EXPECT_THAT(answer, StartsWith(R"({"err":)")) << c.what;
  }
  fs::remove_all(dir);
}

// A shared file as the window reads it: nullopt past the limit or when it cannot be read.
BodyReader body_of(std::optional<std::string> text, bool* read = nullptr) {
  // Setting the flag comes before the length check, so a file refused for its length still counts
  // as read. The text is returned as a copy, and the reader can be called again.
  return [text = std::move(text), read](std::size_t limit) -> std::optional<std::string> {
    if (read) *read = true;
    if (!text || text->size() > limit) return std::nullopt;
    return text;
  };
}

TEST_F(BridgeTest, ALongCallAndItsLongAnswerCrossWhole) {
  // An API request longer than any message, answered with itself.
  const std::string body(3 * kInlineTextLength + 10, 'A');
  // The characters of two and four bytes at the end would expose a body that was shortened or
  // split inside a character.
  const Json args{{"request", {{"method", "POST"}, {"body", body + "\u00e9\U0001F600"}}}};
  Answers answers;
  // For a shared call the key is an argument of its own and the text holds the JSON alone, unlike
  // a message, where the key comes first.
  bridge_.handle_shared(kPage, "main", kKey,
                        body_of(Json{{"cmd", "api_request"}, {"args", args}}.dump()),
                        answers.sink());
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  ASSERT_EQ(answers.texts.size(), 1u);
  EXPECT_EQ(answers.texts[0], encode_answer(args));
  EXPECT_EQ(calls_, std::vector<std::string>{"api_request"});
}

// A call in a shared file is read only when it comes from the application's page with the caller
// key, and only up to the longest call.
TEST_F(BridgeTest, SharedCallsAreReadOnlyFromTheOwnPageWithTheKey) {
  std::string one_off(kKey);
  one_off.back() = 'e';
  const std::string call_text = R"({"cmd":"desktop_config"})";
  const std::string not_own =
      R"({"err":"Commands are answered only for the application's own page."})";
  const std::string unreadable = R"({"err":"The command message could not be read."})";
  // The defaults describe a correct call, so each case states just what it changes. A case that
  // leaves out body_read expects the file to stay unread.
  struct Case {
    std::string what;
    std::string uri = std::string(kPage);
    std::string key = std::string(kKey);
    std::optional<std::string> body;
    std::string answer;
    bool body_read = false;
  };
  const Case cases[] = {
      {.what = "without the key", .key = "", .body = call_text, .answer = not_own},
      {.what = "a key one off", .key = one_off, .body = call_text, .answer = not_own},
      {.what = "the key and more",
       .key = std::string(kKey) + "0",
       .body = call_text,
       .answer = not_own},
      {.what = "another origin",
       .uri = "http://127.0.0.1:5173/index.html",
       .body = call_text,
       .answer = not_own},
      {.what = "no document", .uri = "", .body = call_text, .answer = not_own},
      {.what = "a file that cannot be read",
       .body = std::nullopt,
       .answer = unreadable,
       .body_read = true},
      {.what = "a call past the longest",
       .body =
           R"({"cmd":"desktop_config","args":{"x":")" + std::string(kMaxCallLength, 'A') + R"("}})",
       .answer = unreadable,
       .body_read = true},
      {.what = "not a call", .body = "[1]", .answer = unreadable, .body_read = true},
      {.what = "the call itself",
       .body = call_text,
       .answer = R"({"ok":{"zeta":1,"alpha":2.5,"big":12345678901234567}})",
       .body_read = true},
  };
  for (const auto& c : cases) {
    calls_.clear();
    bool read = false;
    Answers answers;
    bridge_.handle_shared(c.uri, "main", c.key, body_of(c.body, &read), answers.sink());
    ASSERT_EQ(answers.texts.size(), 1u) << c.what;
    EXPECT_EQ(answers.texts[0], c.answer) << c.what;
    // Shows the order of the checks: a wrong address or key is refused before the file is opened,
    // while a bad or overlong body is found out by reading it.
    EXPECT_EQ(read, c.body_read) << c.what;
    EXPECT_EQ(calls_.size(), c.answer.starts_with(R"({"ok")") ? 1u : 0u) << c.what;
  }
}

TEST_F(BridgeTest, ARefusalQuotesOnlyTheStartOfALongName) {
  // The name has 1,048,577 characters, and a refusal quoting all of it would send a megabyte back
  // to the page.
  const std::string name = "x" + std::string(1 << 20, 'y');
  const Json answer = Json::parse(call(Json{{"cmd", name}}.dump()));
  ASSERT_TRUE(answer.contains("err"));
  const auto refusal = answer["err"].get<std::string>();
  EXPECT_LT(refusal.size(), 200u);
  EXPECT_THAT(refusal, HasSubstr("`xyyy"));
  const Json framework = Json::parse(call(Json{{"cmd", "plugin:" + name}}.dump()));
  EXPECT_LT(framework["err"].get<std::string>().size(), 200u);
  // A name cut inside a character keeps whole characters only.
  const Json accented =
      Json::parse(call(Json{{"cmd", std::string(99, 'a') + "\u00e9\u00e9"}}.dump()));
  // Each accented letter takes two bytes, so a cut after 100 bytes falls in the middle of the
  // first one. That letter is dropped whole and the ellipsis follows the 99 letters.
  EXPECT_THAT(accented["err"].get<std::string>(), HasSubstr(std::string(99, 'a') + "\u2026`"));
}

// After a reload the new page numbers its handlers from 1 again; the old page's listeners, and a
// listen call it sent just before it went, must not reach the new page's handlers.
TEST(BridgePages, ListenersEndWithTheirPage) {
  FakeApp app;
  auto& main = app.add_window("main");
  const Identity identity = make_generated_context({}, {}).identity;
  FrameworkCommands framework(app, identity, "/data/io.quorvane.app");
  // Tasks bound for the window wait here until the test runs them, which lets it put a page change
  // between sending a call and running it.
  std::vector<BridgeTask> window_tasks;
  // The handler may be null because this test sends framework commands alone.
  Bridge bridge(nullptr, framework, std::string(kKey), Handover{.to_window = [&](BridgeTask task) {
                  window_tasks.push_back(std::move(task));
                }});
  Answers answers;
  const auto post = [&](const Json& call) {
    bridge.handle(kPage, "main", std::string(kKey) + call.dump(), answers.sink());
  };
  const auto run_window_tasks = [&] {
    // The queue is moved out first, so a task that queues another does not disturb the loop. The
    // new task waits for the next run.
    for (auto tasks = std::move(window_tasks); auto& task : tasks) task();
  };
  const auto listen = [](std::string_view event, int handler) {
    return Json{{"cmd", "plugin:event|listen"}, {"args", {{"event", event}, {"handler", handler}}}};
  };
  const auto emit = [](std::string_view event) {
    return Json{{"cmd", "plugin:event|emit"}, {"args", {{"event", event}}}};
  };

  post(listen("a", 1));
  run_window_tasks();
  post(listen("c", 2));  // still on its way when the page goes
  bridge.page_started("main");
  run_window_tasks();
  post(listen("b", 1));
  run_window_tasks();
  // One answer for each listen call. The middle one belongs to "c", sent before the page changed
  // but run afterwards, and it is refused.
  ASSERT_EQ(answers.texts.size(), 3u);
  EXPECT_EQ(answers.texts[1], encode_answer(std::unexpected(std::string(kNotOwnPageMessage))));

  // The old listener for "a" had number 1, the number the new page gave its handler for "b". Had
  // it survived, this event would have reached the wrong handler.
  for (const char* event : {"a", "c"}) {
    post(emit(event));
    run_window_tasks();
  }
  EXPECT_TRUE(main.scripts.empty());
  post(emit("b"));
  run_window_tasks();
  ASSERT_EQ(main.scripts.size(), 1u);
  EXPECT_THAT(main.scripts[0], HasSubstr("__QUORVANE_EVENT__(1,"));
  EXPECT_THAT(main.scripts[0], HasSubstr(R"("event":"b")"));
}

// The bridge as the window uses it: calls read on a thread of its own, run on the window's thread
// (here the test's own, draining a queue as the main loop would) and answered from other
// threads; every call gets its one answer, long ones too, whatever the interleaving.
TEST(BridgeThreads, EveryCallIsAnsweredOnceAcrossTheThreads) {
  FakeApp app;
  app.add_window("main");
  const Identity identity = make_generated_context({}, {}).identity;
  FrameworkCommands framework(app, identity, "/data/io.quorvane.app");
  // Guards window_tasks and answers, which several threads change. Each change is followed by a
  // notification on ready, so the loop below wakes for new tasks as well as for new answers.
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<BridgeTask> window_tasks;
  std::vector<std::thread> workers;  // touched on the window's thread only
  std::map<int, std::vector<std::string>> answers;
  // Held by pointer so that the test can end it at a chosen point. The bridge's to_reader goes
  // through this pointer, so nothing may be posted after the reset.
  auto reader = std::make_unique<TaskThread>();
  Bridge bridge(
      [&](const std::string&, Json args, commands::Responder&& reply) {
        workers.emplace_back([reply = std::move(reply), args = std::move(args)]() mutable {
          std::move(reply).answer(std::move(args));
        });
        return true;
      },
      framework, std::string(kKey),
      Handover{.to_reader = [&](BridgeTask task) { reader->post(std::move(task)); },
               .to_window =
                   [&](BridgeTask task) {
                     {
                       const std::lock_guard lock(mutex);
                       window_tasks.push_back(std::move(task));
                     }
                     ready.notify_one();
                   }});
  const auto sink_for = [&](int call) -> ReplySink {
    // The call number is captured by value because sink_for has returned by the time an answer
    // arrives. The rest are locals of the test and outlive the threads.
    return [&, call](std::string text) {
      {
        const std::lock_guard lock(mutex);
        // Appended rather than assigned, so a second answer to the same call shows up as a longer
        // list instead of replacing the first.
        answers[call].push_back(std::move(text));
      }
      ready.notify_one();
    };
  };

  constexpr int kCalls = 24;
  std::map<int, Json> sent;
  for (int i = 0; i < kCalls; ++i) {
    // Of the 24 calls, numbers 5, 11, 17 and 23 are framework commands. The eight divisible by 3
    // go as shared files and the remaining twelve as short messages.
    if (i % 6 == 5) {
      bridge.handle(kPage, "main", std::string(kKey) + R"({"cmd":"plugin:app|version"})",
                    sink_for(i));
      continue;
    }
    // Every third call is longer than a message, and so is its answer: it comes as a shared
    // file. The others go as messages.
    sent[i] = Json{{"n", i}, {"body", std::string(i % 3 == 0 ? kInlineTextLength + 7 : 10, 'x')}};
    // The handler ignores the name and returns the arguments. As each carries its own n, an answer
    // delivered to the wrong call would not match.
    const std::string text = Json{{"cmd", "echo"}, {"args", sent[i]}}.dump();
    if (i % 3 != 0) {
      bridge.handle(kPage, "main", std::string(kKey) + text, sink_for(i));
    } else {
      bridge.handle_shared(kPage, "main", kKey, body_of(text), sink_for(i));
    }
  }

  // The window's loop, until every call has its answer.
  const auto all_answered = [&] {
    // Reads answers, so the mutex must be held, as it is when the wait below evaluates its
    // condition. An entry comes into being with its first answer, so a smaller map means that
    // calls are still open.
    if (answers.size() != static_cast<std::size_t>(kCalls)) return false;
    return std::ranges::all_of(answers, [](const auto& entry) { return !entry.second.empty(); });
  };
  for (;;) {
    std::unique_lock lock(mutex);
    ready.wait_for(lock, std::chrono::seconds(30),
                   [&] { return all_answered() || !window_tasks.empty(); });
    // An empty queue here means either that every call has been answered or that 30 seconds passed
    // without progress. In the second case the size check below fails the test instead of letting
    // it hang.
    if (window_tasks.empty()) break;
    BridgeTask task = std::move(window_tasks.front());
    window_tasks.pop_front();
    // The task may answer at once through a sink that takes this same mutex, so running it with
    // the lock held would deadlock.
    lock.unlock();
    task();
  }
  // The workers write to answers, so they must be finished before the checks below read it without
  // the lock.
  for (auto& worker : workers) worker.join();
  reader.reset();

  ASSERT_EQ(answers.size(), static_cast<std::size_t>(kCalls));
  for (auto& [call, texts] : answers) {
    ASSERT_EQ(texts.size(), 1u) << call;
    const std::string& text = texts[0];
    if (call % 6 == 5) {
      EXPECT_EQ(text, (Json{{"ok", shell::kVersion}}.dump())) << call;
    } else {
      EXPECT_EQ(text, encode_answer(sent[call])) << call;
    }
  }
}

// Object answers are written member by member; every answer must read exactly as the plain JSON
// writer would have written it, whatever its strings hold.
TEST(EncodeAnswerTest, WritesWhatTheJsonWriterWrites) {
  const std::string long_plain(70000, 'A');
  // The inputs cover strings that need no escaping, ones that do, and one whose quote comes after
  // 70,000 plain characters, which a check of the beginning alone would miss. The broken string is
  // written in two pieces because the hex escape would otherwise take in the b.
  const Json answers[] = {
      Json::object(),
      Json{{"status", 200},
           {"contentType", "application/json; charset=utf-8"},
           {"bodyBase64", "eyJhIjoxfQ=="},
           {"workspaceId", nullptr}},
      Json{{"bodyBase64", long_plain}, {"n", 12345678901234567}, {"x", -2.5}},
      Json{{"quote", "say \"hi\""}, {"backslash", "a\\b"}, {"tab", "a\tb"}},
      Json{{"control", std::string("a\x01") + "b"}, {"del", "a\x7f"}, {"empty", ""}},
      Json{{"utf8", "caf\xc3\xa9"},
           {"broken",
            "a\xff"
            "b"},
           {"late", long_plain + "\""}},
      Json{{"ke\"y", 1}, {"nested", Json{{"a", Json::array({1, "two", nullptr})}}}},
      Json::array({1, 2}),
      Json("text"),
      Json(nullptr),
      Json(7),
  };
  for (const auto& answer : answers) {
    // Compact output with text outside ASCII left as it is. The replace handler turns the invalid
    // byte into U+FFFD, where the default handler would throw, and encode_answer has to do the
    // same.
    const auto expected = Json{{"ok", answer}}.dump(-1, ' ', false, Json::error_handler_t::replace);
    EXPECT_EQ(encode_answer(answer), expected) << expected.substr(0, 200);
  }
  EXPECT_EQ(encode_answer(std::unexpected(std::string("The link could not be opened."))),
            R"({"err":"The link could not be opened."})");
}

}  // namespace
}  // namespace quorvane::window
