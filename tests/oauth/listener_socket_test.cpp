// The callback listener over real loopback sockets.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>

#include "loopback_client.h"
#include "quorvane/oauth/callback_request.h"
#include "quorvane/oauth/listener.h"

namespace quorvane::oauth {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackClient;
using testing::round_trip;

// The state that every listener in these tests expects.
constexpr std::string_view kState = "pW3mZl8Qx_kR-2vNqA0bY7cT5sJ1hF9eG4dU6iO8oLe";

std::string get(std::string_view target) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}
// The code goes into the query as it stands, so a test that needs percent-encoding writes it out,
// as in "a%2Bb".
std::string callback(std::string_view code) {
  return get("/callback?code=" + std::string(code) + "&state=" + std::string(kState));
}

// A listener on its own thread, as the browser sign-in runs it.
struct RunningListener {
  // The socket is opened here, on the test's thread, so the port is known and connections can
  // queue before the listener thread runs. The default limit of 20 s replaces the usual 180 s, so
  // a wait that wrongly goes on ends sooner.
  explicit RunningListener(ListenerLimits limits = {.time_limit = 20s}, std::stop_token stop = {}) {
    auto opened = open_loopback_listener();
    // EXPECT, because ASSERT returns from the function and cannot be used in a constructor.
    EXPECT_TRUE(opened.has_value());
    port = opened->port;
    thread.emplace(std::move(opened->socket), std::string(kState), limits, std::move(stop));
  }
  std::uint16_t port = 0;
  // Optional because the thread can be built only once the socket has been opened.
  std::optional<ListenerThread> thread;
};

struct OutcomeCase {
  std::string name;
  std::string request;
  CallbackOutcome outcome;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class ListenerOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

// The page is the same for a code, a refusal and an invalid callback, so the browser's side does
// not show the outcome; only join() does. The request has to go first, since join() waits for the
// result.
TEST_P(ListenerOutcomeTest, EndsTheWaitAndAnswersThePage) {
  RunningListener listener;
  EXPECT_EQ(round_trip(listener.port, GetParam().request), std::string(kCallbackAnswer));
  EXPECT_EQ(listener.thread->join(), GetParam().outcome);
}

const auto kInvalid = std::unexpected(CallbackError::InvalidCallback);
const std::string kStateText(kState);

// OtherState swaps the first character for "x" and keeps the length, so the values differ in one
// byte and not in size. The limit on the code is the same over a socket: 2048 bytes pass, 2049 do
// not.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, ListenerOutcomeTest,
    ::testing::Values(
        OutcomeCase{"Code", callback("Zx81-q_9"), "Zx81-q_9"},
        OutcomeCase{"EncodedPlus", callback("a%2Bb"), "a+b"},
        OutcomeCase{"PlusIsSpace", callback("a+b"), kInvalid},
        OutcomeCase{"Refused", get("/callback?error=access_denied&code=c&state=" + kStateText),
                    std::unexpected(CallbackError::Cancelled)},
        OutcomeCase{"ErrorBeforeCode", get("/callback?error=server_error"), kInvalid},
        OutcomeCase{"NoQuery", get("/callback"), kInvalid},
        OutcomeCase{"RepeatedCode", get("/callback?code=c&code=c&state=" + kStateText), kInvalid},
        OutcomeCase{"MissingState", get("/callback?code=c"), kInvalid},
        OutcomeCase{"EmptyState", get("/callback?code=c&state="),
                    std::unexpected(CallbackError::StateMismatch)},
        OutcomeCase{"OtherState", get("/callback?code=c&state=x" + kStateText.substr(1)),
                    std::unexpected(CallbackError::StateMismatch)},
        OutcomeCase{"LongestCode", callback(std::string(2048, 'k')), std::string(2048, 'k')},
        OutcomeCase{"CodeTooLong", callback(std::string(2049, 'k')), kInvalid}),
    [](const auto& info) { return info.param.name; });

class ListenerOtherRequestTest : public ::testing::TestWithParam<std::string> {};

// The second request is a good callback with its own code. Getting "later" from join() shows that
// the first request was answered without ending the wait.
TEST_P(ListenerOtherRequestTest, AnswersThePageAndKeepsWaiting) {
  RunningListener listener;
  EXPECT_EQ(round_trip(listener.port, GetParam()), std::string(kCallbackAnswer));
  EXPECT_EQ(round_trip(listener.port, callback("later")), std::string(kCallbackAnswer));
  EXPECT_EQ(listener.thread->join(), CallbackOutcome("later"));
}

// The "/Callback" and "/callback/" requests carry a code and the right state, so the path alone
// keeps them from being taken as the callback.
INSTANTIATE_TEST_SUITE_P(Requests, ListenerOtherRequestTest,
                         ::testing::Values(get("/favicon.ico"),
                                           "POST /callback?code=c HTTP/1.1\r\n\r\n",
                                           get("/Callback?code=c&state=" + kStateText),
                                           get("/callback/?code=c&state=" + kStateText),
                                           "GET\r\n\r\n"));

// Connections that are dropped without an answer while the wait goes on.
TEST(ListenerSocketTest, DropsIncompleteRequestsAndKeepsWaiting) {
  RunningListener listener;

  // Bytes that are not UTF-8.
  EXPECT_EQ(round_trip(listener.port, "GET /callback?code=\xff&state=x HTTP/1.1\r\n\r\n"), "");

  // A head that does not end within the buffer.
  {
    // The padding alone is as long as the request buffer, so with the text before it the head
    // cannot fit. The client keeps its side open, so it is the listener that ends the connection.
    LoopbackClient client(listener.port);
    ASSERT_TRUE(client.connected());
    client.send("GET /callback?pad=" + std::string(kRequestBufferSize, 'p'));
    EXPECT_EQ(client.read_until_closed(), "");
  }

  // The peer closes its side before the head ends.
  {
    // Only the sending side is shut down. The client could still receive a page, so the empty read
    // shows that none was sent.
    LoopbackClient client(listener.port);
    client.send("GET /callback?code=c");
    ::shutdown(client.fd_for_tests(), SHUT_WR);
    EXPECT_EQ(client.read_until_closed(), "");
  }

  // A good callback after the three dropped connections shows that none of them ended the wait.
  EXPECT_EQ(round_trip(listener.port, callback("after")), std::string(kCallbackAnswer));
  EXPECT_EQ(listener.thread->join(), CallbackOutcome("after"));
}

TEST(ListenerSocketTest, DropsASilentClientAfterTheReadTimeout) {
  RunningListener listener;
  LoopbackClient silent(listener.port);
  ASSERT_TRUE(silent.connected());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(silent.read_until_closed(10s), "");
  const auto held = std::chrono::steady_clock::now() - start;
  // The read timeout is left at its default of 2 s. The clock here starts after the connection was
  // made, perhaps later than the listener's own, so 100 ms of slack is allowed.
  EXPECT_GE(held, 1900ms);

  EXPECT_EQ(round_trip(listener.port, callback("after-silence")), std::string(kCallbackAnswer));
  EXPECT_EQ(listener.thread->join(), CallbackOutcome("after-silence"));
}

TEST(ListenerSocketTest, JoinsAHeadSplitAcrossReads) {
  RunningListener listener;
  LoopbackClient client(listener.port);
  ASSERT_TRUE(client.connected());
  const std::string request = callback("split");
  // A browser that sends its request a little after the connection was accepted, in pieces.
  std::this_thread::sleep_for(30ms);
  // Pieces of 7 bytes with pauses between them, so the listener has to join several reads and the
  // blank line may arrive in parts. substr shortens the last piece by itself.
  for (std::size_t at = 0; at < request.size(); at += 7) {
    client.send(std::string_view(request).substr(at, 7));
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(client.read_until_closed(), std::string(kCallbackAnswer));
  EXPECT_EQ(listener.thread->join(), CallbackOutcome("split"));
}

TEST(ListenerSocketTest, ClosesConnectionsFromOtherLocalAddressesUnread) {
  RunningListener listener;
  LoopbackClient foreign(listener.port, "127.0.0.2");
  if (!foreign.connected()) GTEST_SKIP() << "127.0.0.2 is not usable as a source address here";
  // The request is a valid callback, so a listener that read it would end with "foreign". The
  // "local" outcome below shows that the source address alone shut it out.
  foreign.send(callback("foreign"));
  EXPECT_EQ(foreign.read_until_closed(), "");

  EXPECT_EQ(round_trip(listener.port, callback("local")), std::string(kCallbackAnswer));
  EXPECT_EQ(listener.thread->join(), CallbackOutcome("local"));
}

TEST(ListenerSocketTest, TimesOutWithoutACallback) {
  RunningListener listener({.time_limit = 300ms});
  // A non-callback request does not end the wait.
  EXPECT_EQ(round_trip(listener.port, get("/")), std::string(kCallbackAnswer));
  EXPECT_EQ(listener.thread->join(), std::unexpected(CallbackError::TimedOut));
  // The listening socket is closed once the wait is over.
  EXPECT_FALSE(LoopbackClient(listener.port).connected());
}

// Each byte comes well within the read timeout, but the wait's own limit still ends it.
TEST(ListenerSocketTest, KeepsItsTimeLimitAgainstAClientThatSendsAByteNowAndThen) {
  // The read timeout stays at 2 s, forty times the 50 ms gap between bytes, so it cannot be what
  // ends this connection.
  RunningListener listener({.time_limit = 400ms});
  LoopbackClient trickler(listener.port);
  ASSERT_TRUE(trickler.connected());
  ASSERT_TRUE(trickler.send("GET /callback?code="));
  // Up to ten seconds of bytes, one every 50 ms; the head never ends.
  int sent = 0;
  // send fails some time after the listener has closed the connection, near 400 / 50 = 8 bytes.
  // The exact count depends on timing, so the test asks only that it stops before 200.
  for (; sent < 200 && trickler.send("c"); ++sent) std::this_thread::sleep_for(50ms);
  EXPECT_LT(sent, 200) << "the connection was still read after the wait's limit";
  EXPECT_EQ(listener.thread->join(), std::unexpected(CallbackError::TimedOut));
}

// The application is closing: the wait ends as cancelled, whether it waits for a connection or
// reads one.
TEST(ListenerSocketTest, AStopEndsTheWaitAsCancelled) {
  for (const bool reading : {false, true}) {
    // A stop request cannot be taken back, so each round needs its own source.
    std::stop_source stop;
    // With both limits at 20 s, neither should run out during the test, which leaves the stop as
    // the reason the wait ends.
    RunningListener listener({.time_limit = 20s, .read_timeout = 20s}, stop.get_token());
    // Declared outside the if so that the connection stays open until after join(); if the client
    // closed it, the listener would drop it and go back to waiting.
    std::optional<LoopbackClient> silent;
    if (reading) {
      silent.emplace(listener.port);
      ASSERT_TRUE(silent->connected());
      // Without a blank line the head is unfinished, so the listener goes on reading.
      ASSERT_TRUE(silent->send("GET /callback"));
      std::this_thread::sleep_for(50ms);  // accepted and being read
    }
    stop.request_stop();
    EXPECT_EQ(listener.thread->join(), std::unexpected(CallbackError::Cancelled)) << reading;
    // A refused connection shows that the listening socket was closed along with the wait.
    EXPECT_FALSE(LoopbackClient(listener.port).connected()) << reading;
  }
}

TEST(ListenerSocketTest, ReleaseRequestEndsTheWaitAsCancelled) {
  RunningListener listener;
  // Needs only the port, so the wait can be ended without a stop token; the result is Cancelled,
  // as with a stop.
  send_release_request(listener.port);
  EXPECT_EQ(listener.thread->join(), std::unexpected(CallbackError::Cancelled));
}

TEST(ListenerSocketTest, FailsWhenTheSocketIsNotListening) {
  // Runs on the test's own thread with a socket that was never opened. The result must be
  // ListenerFailed, not a TimedOut once the 1 s limit has passed.
  EXPECT_EQ(wait_for_callback(Socket(), std::string(kState), {.time_limit = 1s}),
            std::unexpected(CallbackError::ListenerFailed));
}

// Pins the defaults, so a changed value must be changed here as well. The silent-client test above
// relies on the 2 s read timeout.
TEST(ListenerSocketTest, DefaultLimitsAreTheProductionOnes) {
  const ListenerLimits limits;
  EXPECT_EQ(limits.time_limit, 180s);
  EXPECT_EQ(limits.read_timeout, 2s);
  EXPECT_EQ(limits.poll_interval, 15ms);
}

}  // namespace
}  // namespace quorvane::oauth
