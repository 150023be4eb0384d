#include "window/page_calls.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"

namespace quorvane::window {
namespace {

// Records what PageCalls sends, each message named after the call it concerns: a call is named
// by its key, one letter, upper case for a call whose text is long enough to travel in a file.
class RecordingLink final : public PageCalls::Link {
 public:
  bool send_call(std::uint64_t, std::uint64_t id, std::string_view key, std::string_view) override {
    if (fail_next == "call") return failed();
    call_ids[std::string(key)] = id;
    last_named = std::string(key);
    sent.push_back("call " + std::string(key));
    return true;
  }
  bool send_fetch(std::uint64_t, std::uint64_t id, std::uint64_t ticket) override {
    if (fail_next == "fetch") return failed();
    const std::string name = ticket_names.at(ticket);
    fetch_ids[name] = id;
    last_named = "fetch " + name;
    sent.push_back("fetch " + name);
    return true;
  }
  bool send_fence(std::uint64_t, std::uint64_t id) override {
    if (fail_next == "fence") return failed();
    fence_ids[last_named] = id;
    sent.push_back("fence");
    return true;
  }

  bool failed() {
    fail_next.clear();
    sent.push_back("(failed)");
    return false;
  }

  std::vector<std::string> sent;
  std::string fail_next;  // "call", "fetch" or "fence": that send fails, once
  std::string last_named;
  std::map<std::string, std::uint64_t> call_ids;
  std::map<std::string, std::uint64_t> fetch_ids;
  std::map<std::string, std::uint64_t> fence_ids;  // by what the fence follows
  std::map<std::uint64_t, std::string> ticket_names;
};

// Steps, one per line of a case:
//   +a / +A          the page gives call a (short) or A (long)
//   fail call|fetch|fence   the next such send fails
//   reply a          the window answers call a with "a!"
//   reply a ticket   ... with a ticket for a long answer
//   reply a nothing  ... with nothing (a failed send)
//   fetched a        the fetch of a's long answer brings "a!!"
//   fetched a none   ... brings nothing
//   fence a          the window answers the fence after call a: a reached it
//   fence a lost     ... a never reached it
//   fence fetch a    the window answers the fence after the fetch of a's answer
// After each step: the messages sent, and the calls settled ("a=a!" resolved, "a=refused").
struct Step {
  std::string step;
  std::string sent;
  std::string settled;
};

struct CallsCase {
  const char* name;
  std::size_t max_files;
  std::vector<Step> steps;
};

std::string joined(std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
  items.clear();
  return text;
}

class PageCallsTest : public ::testing::TestWithParam<CallsCase> {};

TEST_P(PageCallsTest, PlacesLastWhileFilesCrossAndLostMessagesAreRefused) {
  const CallsCase& c = GetParam();
  RecordingLink link;
  std::vector<std::string> settled;
  PageCalls calls(link, 1000, c.max_files);
  std::uint64_t next_ticket = 1;

  for (const Step& step : c.steps) {
    std::istringstream words(step.step);
    std::string verb, name, detail;
    words >> verb >> name >> detail;
    if (verb.starts_with("+")) {
      const std::string key = verb.substr(1);
      const bool is_long = std::isupper(static_cast<unsigned char>(key[0])) != 0;
      auto text = std::make_shared<std::string>(is_long ? kInlineTextLength + 1 : 10, 'x');
      calls.add(7, key, PageCalls::Text{*text, text},
                [&settled, key](std::optional<std::string> answer) {
                  settled.push_back(key + "=" + answer.value_or("refused"));
                });
    } else if (verb == "fail") {
      link.fail_next = name;
    } else if (verb == "reply") {
      PageCalls::CallReply reply = name + "!";
      if (detail == "ticket") {
        link.ticket_names[next_ticket] = name;
        reply = PageCalls::Ticket{next_ticket++};
      } else if (detail == "nothing") {
        reply = std::monostate{};
      }
      calls.call_replied(link.call_ids.at(name), std::move(reply));
    } else if (verb == "fetched") {
      calls.fetch_replied(link.fetch_ids.at(name),
                          detail == "none" ? std::nullopt : std::optional(name + "!!"));
    } else if (verb == "fence" && name == "fetch") {
      calls.fence_replied(link.fence_ids.at("fetch " + detail), 0);
    } else if (verb == "fence") {
      const std::uint64_t id = link.call_ids.at(name);
      calls.fence_replied(link.fence_ids.at(name), detail == "lost" ? id - 1 : id);
    } else {
      FAIL() << "unknown step " << step.step;
    }
    EXPECT_EQ(joined(link.sent), step.sent) << c.name << ", after: " << step.step;
    EXPECT_EQ(joined(settled), step.settled) << c.name << ", after: " << step.step;
    EXPECT_LE(calls.files_in_flight(), 2 * c.max_files) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageCallsTest,
    ::testing::Values(
        CallsCase{"a long call gives its place back once read, before its command answers",
                  1,
                  {{"+A", "call A, fence", ""},
                   {"+B", "", ""},
                   {"+c", "", ""},
                   {"fence A", "call B, fence, call c", ""},
                   {"reply c", "", "c=c!"},
                   {"reply A", "", "A=A!"},
                   {"fence B", "", ""},
                   {"reply B", "", "B=B!"}}},
        CallsCase{"a place is given back once when the reply comes before the fence's answer",
                  1,
                  {{"+A", "call A, fence", ""},
                   {"reply A", "", "A=A!"},
                   {"fence A", "", ""},
                   {"+B", "call B, fence", ""},
                   {"+C", "", ""}}},
        CallsCase{"a long call that never reached the window is refused, and its late reply "
                  "ignored",
                  1,
                  {{"+A", "call A, fence", ""},
                   {"+B", "", ""},
                   {"fence A lost", "call B, fence", "A=refused"},
                   {"reply A", "", ""},
                   {"fence B", "", ""},
                   {"reply B", "", "B=B!"}}},
        CallsCase{"a fetch whose reply is lost is refused, its place given back, and its late "
                  "reply ignored",
                  1,
                  {{"+a", "call a", ""},
                   {"+b", "call b", ""},
                   {"reply a ticket", "fetch a, fence", ""},
                   {"reply b ticket", "", ""},
                   {"fence fetch a", "fetch b, fence", "a=refused"},
                   {"fetched a", "", ""},
                   {"fetched b", "", "b=b!!"},
                   {"fence fetch b", "", ""}}},
        CallsCase{"answers settle in the order their replies came, a fetched one first",
                  2,
                  {{"+a", "call a", ""},
                   {"+b", "call b", ""},
                   {"reply a ticket", "fetch a, fence", ""},
                   {"reply b", "", ""},
                   {"fetched a", "", "a=a!!, b=b!"},
                   {"fence fetch a", "", ""}}},
        CallsCase{"a fetch that brings nothing refuses its call",
                  1,
                  {{"+a", "call a", ""},
                   {"reply a ticket", "fetch a, fence", ""},
                   {"fetched a none", "", "a=refused"},
                   {"fence fetch a", "", ""}}},
        CallsCase{"a reply of nothing refuses its call",
                  1,
                  {{"+a", "call a", ""}, {"reply a nothing", "", "a=refused"}}},
        CallsCase{
            "a long call whose file cannot be made is refused at once and the next leaves",
            1,
            {{"fail call", "", ""}, {"+A", "(failed)", "A=refused"}, {"+B", "call B, fence", ""}}},
        CallsCase{"a long call whose fence cannot be sent is refused, its place given back",
                  1,
                  {{"fail fence", "", ""},
                   {"+A", "call A, (failed)", "A=refused"},
                   {"+B", "call B, fence", ""}}},
        CallsCase{"a fetch that cannot be sent refuses its call and frees its place",
                  1,
                  {{"+a", "call a", ""},
                   {"+b", "call b", ""},
                   {"fail fetch", "", ""},
                   {"reply a ticket", "(failed)", "a=refused"},
                   {"reply b ticket", "fetch b, fence", ""}}}),
    [](const auto& info) { return testing::case_name(info.param.name); });

// The page's script runs while its promises settle, and may give new calls from there.
TEST(PageCalls, ACallGivenWhileAnswersSettleTakesItsTurn) {
  RecordingLink link;
  std::vector<std::string> settled;
  PageCalls calls(link, 1, 1);
  const auto text = std::make_shared<std::string>("{}");
  calls.add(7, "a", {*text, text}, [&](std::optional<std::string> answer) {
    settled.push_back("a=" + answer.value_or("refused"));
    link.fail_next = "call";  // refused at once, from inside this settling
    calls.add(7, "b", {*text, text}, [&](std::optional<std::string> inner) {
      settled.push_back("b=" + inner.value_or("refused"));
    });
  });
  calls.call_replied(link.call_ids.at("a"), std::string("ok"));
  EXPECT_EQ(joined(settled), "a=ok, b=refused");
}

}  // namespace
}  // namespace quorvane::window
