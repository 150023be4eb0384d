// The request rules of the callback listener, examined without sockets.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "quorvane/oauth/callback_request.h"

namespace quorvane::oauth {
namespace {

// The state that the examined requests are checked against. The kind tests can send a different
// one, since the kind does not depend on it.
constexpr std::string_view kState = "s7Jq2W-_state";

// Builds a complete request head; the closing blank line is what makes it count as complete.
std::string get(std::string_view target) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

struct KindCase {
  // Also becomes the last part of the test's name, so it must be unique within the suite and hold
  // only letters, digits and underscores.
  std::string name;
  std::string received;
  RequestKind kind;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class RequestKindTest : public ::testing::TestWithParam<KindCase> {};

// Checks the kind alone. A callback with a wrong state or no query is still of kind Callback; its
// failure shows in the outcome, which the query cases cover.
TEST_P(RequestKindTest, ClassifiesTheRequest) {
  EXPECT_EQ(examine_request(GetParam().received, kState).kind, GetParam().kind);
}

// The request line is read leniently: tabs, a bare line feed and a missing version are accepted.
// The method and path are matched byte for byte, so "/%63allback" is Other although it decodes to
// "/callback". "\r\n\r\n" is a complete head without a method, hence Other, while "\r\n\r" is one
// byte short of an end and Incomplete. A byte that is not valid UTF-8 makes the request Incomplete
// wherever it stands, even after the head.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestKindTest,
    ::testing::Values(
        KindCase{"Callback", get("/callback?code=a&state=b"), RequestKind::Callback},
        KindCase{"CallbackWithoutQuery", get("/callback"), RequestKind::Callback},
        KindCase{"BareLineFeeds", "GET /callback HTTP/1.1\n\r\n\r\n", RequestKind::Callback},
        KindCase{"TabsBetweenPieces", "GET\t/callback\tHTTP/1.1\r\n\r\n", RequestKind::Callback},
        KindCase{"NoVersion", "GET /callback\r\n\r\n", RequestKind::Callback},
        KindCase{"Favicon", get("/favicon.ico"), RequestKind::Other},
        KindCase{"CapitalPath", get("/Callback"), RequestKind::Other},
        KindCase{"TrailingSlash", get("/callback/"), RequestKind::Other},
        KindCase{"EncodedPath", get("/%63allback"), RequestKind::Other},
        KindCase{"Post", "POST /callback?code=a&state=b HTTP/1.1\r\n\r\n", RequestKind::Other},
        KindCase{"LowerCaseMethod", "get /callback HTTP/1.1\r\n\r\n", RequestKind::Other},
        KindCase{"NoTarget", "GET\r\n\r\n", RequestKind::Other},
        KindCase{"EmptyLine", "\r\n\r\n", RequestKind::Other},
        KindCase{"NoHeadEnd", "GET /callback?code=a&state=b HTTP/1.1\r\n", RequestKind::Incomplete},
        KindCase{"TooShort", "\r\n\r", RequestKind::Incomplete},
        KindCase{"NotUtf8InHead", "GET /callback?code=\xff HTTP/1.1\r\n\r\n",
                 RequestKind::Incomplete},
        KindCase{"NotUtf8AfterHead", get("/callback") + "\xc3", RequestKind::Incomplete},
        KindCase{"Empty", "", RequestKind::Incomplete}),
    [](const auto& info) { return info.param.name; });

struct QueryCase {
  std::string name;
  // The part after the "?", still percent-encoded.
  std::string query;
  // Holds either the decoded code or the error that ends the sign-in.
  CallbackOutcome outcome;
};
// Names the case in test output instead of dumping its bytes.
void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

class CallbackQueryTest : public ::testing::TestWithParam<QueryCase> {};

// The error cases fix an order of precedence. A single error=access_denied gives Cancelled, even
// without a state or next to a good code; sent twice it is InvalidCallback, as is any other error
// value, an empty one included. A missing state is InvalidCallback too, but a state that is
// present and wrong, even an empty one, is StateMismatch.
TEST_P(CallbackQueryTest, DecidesTheOutcome) {
  EXPECT_EQ(decide_callback(GetParam().query, kState), GetParam().outcome);
}

// A std::string copy, since a string_view cannot be joined to a literal with +.
const std::string kState2 = std::string(kState);
// Converts to a failed CallbackOutcome in the cases below.
const auto kInvalid = std::unexpected(CallbackError::InvalidCallback);

// Names and values are decoded before they are judged: "%63ode" counts as code, "%2B" gives a plus
// that is kept, and a bare "+" becomes a space, which a code may not hold. Empty pieces and
// unknown names are skipped, but a repeated code is refused even with the same value. The limit of
// 2048 counts decoded bytes: 2046 letters and "%C3%A9" make 2048 and pass, while 2047 letters and
// the same two bytes make 2049 and fail.
INSTANTIATE_TEST_SUITE_P(
    Queries, CallbackQueryTest,
    ::testing::Values(
        QueryCase{"CodeAndState", "code=abc&state=" + kState2, "abc"},
        QueryCase{"OrderIsFree", "state=" + kState2 + "&code=abc", "abc"},
        QueryCase{"OtherNamesSkipped", "x=1&code=abc&&state=" + kState2 + "&code_x=2", "abc"},
        QueryCase{"EncodedPlus", "code=a%2Bb&state=" + kState2, "a+b"},
        QueryCase{"EncodedName", "%63ode=abc&state=" + kState2, "abc"},
        QueryCase{"LonePercentKept", "code=a%zz&state=" + kState2, "a%zz"},
        QueryCase{"InvalidBytesReplaced", "code=a%FF&state=" + kState2, "a\xef\xbf\xbd"},
        QueryCase{"PlusIsSpace", "code=a+b&state=" + kState2, kInvalid},
        QueryCase{"ControlInCode", "code=a%01&state=" + kState2, kInvalid},
        QueryCase{"C1ControlInCode", "code=a%C2%85&state=" + kState2, kInvalid},
        QueryCase{"NoBreakSpaceInCode", "code=a%C2%A0b&state=" + kState2, kInvalid},
        QueryCase{"IdeographicSpaceInCode", "code=a%E3%80%80b&state=" + kState2, kInvalid},
        QueryCase{"Refused", "error=access_denied", std::unexpected(CallbackError::Cancelled)},
        QueryCase{"RefusedBeforeCode", "code=abc&state=" + kState2 + "&error=access_denied",
                  std::unexpected(CallbackError::Cancelled)},
        QueryCase{"OtherError", "error=server_error", kInvalid},
        QueryCase{"EmptyError", "code=abc&state=" + kState2 + "&error=", kInvalid},
        QueryCase{"ErrorWithoutValue", "code=abc&state=" + kState2 + "&error", kInvalid},
        QueryCase{"NoQuery", "", kInvalid},
        QueryCase{"CodeTwiceSameValue", "code=abc&code=abc&state=" + kState2, kInvalid},
        QueryCase{"StateTwice", "code=abc&state=" + kState2 + "&state=" + kState2, kInvalid},
        QueryCase{"ErrorTwice", "error=access_denied&error=access_denied", kInvalid},
        QueryCase{"MissingState", "code=abc", kInvalid},
        QueryCase{"MissingCode", "state=" + kState2, kInvalid},
        QueryCase{"EmptyCode", "code=&state=" + kState2, kInvalid},
        QueryCase{"CodeWithoutEquals", "code&state=" + kState2, kInvalid},
        QueryCase{"OtherState", "code=abc&state=other",
                  std::unexpected(CallbackError::StateMismatch)},
        QueryCase{"StatePrefix", "code=abc&state=" + kState2.substr(0, 5),
                  std::unexpected(CallbackError::StateMismatch)},
        QueryCase{"EmptyState", "code=abc&state=", std::unexpected(CallbackError::StateMismatch)},
        QueryCase{"LongestCode", "code=" + std::string(2048, 'c') + "&state=" + kState2,
                  std::string(2048, 'c')},
        QueryCase{"CodeTooLong", "code=" + std::string(2049, 'c') + "&state=" + kState2, kInvalid},
        QueryCase{"LongestCodeCountsBytes",
                  "code=" + std::string(2046, 'c') + "%C3%A9&state=" + kState2,
                  std::string(2046, 'c') + "\xc3\xa9"},
        QueryCase{"EncodedCodeTooLong",
                  "code=" + std::string(2047, 'c') + "%C3%A9&state=" + kState2, kInvalid}),
    [](const auto& info) { return info.param.name; });

TEST(CallbackRequestTest, CallbackCarriesItsOutcome) {
  const auto examination = examine_request(get("/callback?code=xyz&state=" + kState2), kState);
  ASSERT_EQ(examination.kind, RequestKind::Callback);
  EXPECT_EQ(examination.outcome, CallbackOutcome("xyz"));
  // For a request that is not a callback the outcome holds no code, so the kind has to be looked
  // at first.
  EXPECT_FALSE(examine_request(get("/favicon.ico"), kState).outcome.has_value());
}

TEST(CallbackRequestTest, StateMatchesOnlyTheSameBytes) {
  EXPECT_TRUE(state_matches("abc", "abc"));
  EXPECT_TRUE(state_matches("", ""));
  EXPECT_FALSE(state_matches("abd", "abc"));
  // A shared prefix is not enough, whichever side is the longer.
  EXPECT_FALSE(state_matches("ab", "abc"));
  EXPECT_FALSE(state_matches("abcd", "abc"));
  // The explicit length keeps the NUL in the view. Without it the view would end at "ab" and
  // repeat an earlier case.
  EXPECT_FALSE(state_matches(std::string_view("ab\0", 3), "abc"));
}

}  // namespace
}  // namespace quorvane::oauth
