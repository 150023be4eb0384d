/*
 * Checks the calls to the provider's token endpoint from the form they send to the error they
 * return. A local fake provider records requests and plays back the answer set before each call.
 * Separate tables feed the two parsers directly: one turns a 200 body into tokens, the other turns
 * a refusal into an error kind. The wire tests then show how status, body size and transport
 * failures choose between those parsers. Time is passed in as a number, so expected expiries are
 * exact.
 */
#include "signin/token_endpoint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>

#include "fake_identity_provider.h"

namespace quorvane::signin {
namespace {

using testing::FakeIdentityProvider;

// Stands in for the current time. An answer with expires_in 3600 must therefore expire at exactly
// 1'700'003'600.
constexpr std::uint64_t kNow = 1'700'000'000;
constexpr std::string_view kForm = "application/x-www-form-urlencoded";

// A client with default settings. Each wire test makes one and uses it for all of its rows.
http::Client token_client() { return http::Client(http::ClientSettings{}); }

// ---- the requests

TEST(TokenRequests, ExchangeSendsItsFieldsInOrderAndEncoded) {
  FakeIdentityProvider provider;
  // The answer has to be set before the call, because the fake replies as soon as the request
  // arrives.
  provider.answer_token(200, R"({"access_token":"a","refresh_token":"r","expires_in":3600})");
  const auto client = token_client();
  // The code holds a space to show that it is sent as "+", while the verifier's "-" and "_" must
  // arrive unchanged.
  const auto issued = exchange_code(client, *provider.config(), "http://127.0.0.1:50123/callback",
                                    "co de", "abc-_XYZ09", kNow);
  ASSERT_TRUE(issued.has_value());
  const auto requests = provider.requests();
  // Stops here unless exactly one request was sent, since the lines below index the first.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/oauth/token");
  EXPECT_EQ(requests[0].content_type, kForm);
  EXPECT_EQ(requests[0].accept, "application/json");
  EXPECT_EQ(requests[0].body,
            "grant_type=authorization_code&code=co+de&redirect_uri=http%3A%2F%2F127.0.0.1%3A50123%"
            "2Fcallback&client_id=QvDesktop2026Cli&code_verifier=abc-_XYZ09");
}

TEST(TokenRequests, RefreshGrantSendsItsFieldsInOrder) {
  FakeIdentityProvider provider;
  provider.answer_token(200, R"({"access_token":"new","expires_in":60})");
  const auto client = token_client();
  // "/" and "+" make the encoding visible: a bare "+" would be read back as a space, so the token
  // must travel as r%2Ft%2B1.
  const auto issued = refresh_token_grant(client, *provider.config(), "r/t+1", kNow);
  ASSERT_TRUE(issued.has_value());
  EXPECT_EQ(issued->refresh_token, "r/t+1");  // the saved one stays in force
  const auto requests = provider.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/oauth/token");
  EXPECT_EQ(requests[0].content_type, kForm);
  EXPECT_EQ(requests[0].body,
            "grant_type=refresh_token&refresh_token=r%2Ft%2B1&client_id=QvDesktop2026Cli");
}

TEST(TokenRequests, RevocationSendsItsFieldsInOrder) {
  FakeIdentityProvider provider;
  provider.answer_revocation(200);
  const auto client = token_client();
  // Success carries no value, so the recorded request is what shows that the right token was sent.
  ASSERT_TRUE(revoke_refresh_token(client, *provider.config(), "rt").has_value());
  const auto requests = provider.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/oauth/token/revoke");
  EXPECT_EQ(requests[0].content_type, kForm);
  EXPECT_EQ(requests[0].accept, "application/json");
  EXPECT_EQ(requests[0].body, "token=rt&token_type_hint=refresh_token&client_id=QvDesktop2026Cli");
}

TEST(EncodeForm, KeepsOnlyTheUnreservedCharacters) {
  // Form encoding differs from ordinary URL escaping: a space becomes "+", "*" stays and "~"
  // becomes %7E. Text is escaped byte by byte, so é gives %C3%A9, and an empty name with an empty
  // value still leaves "=".
  EXPECT_EQ(encode_form({{"a b", "*-._~"}, {"k", "&=+/\xC3\xA9"}, {"", ""}}),
            "a+b=*-._%7E&k=%26%3D%2B%2F%C3%A9&=");
}

// ---- reading a 200 answer

struct ResponseCase {
  std::string name;
  std::string body;
  // True for a code exchange, which must bring a refresh token; false for a refresh, which may
  // leave it out.
  bool refresh_required = false;
  // The saved refresh token, used when the answer does not contain a new one.
  std::optional<std::string> fallback;
  // Most rows use the fixed time. The overflow rows move it to 0 or close to the largest 64-bit
  // value.
  std::uint64_t now = kNow;
  // Expected: the tokens, or nothing for InvalidTokenResponse.
  std::optional<IssuedTokens> expected;
};

// Builds an expected result. An empty refresh argument means that no refresh token is expected,
// which differs from an empty string, and at is the absolute expiry, not a duration.
IssuedTokens tokens(std::string access, std::optional<std::string> refresh, std::uint64_t at) {
  return IssuedTokens{std::move(access), std::move(refresh), at};
}

// Whitespace around the single JSON value is fine; a second value, a byte-order mark or a trailing
// comma is not. The array form needs exactly four entries in the order access token, refresh
// token, lifetime, type. Naming access_token twice is an error, but repeats of or inside a skipped
// member do not matter.
TEST(ParseTokenResponse, Table) {
  // Carries an unknown member, scope, which must be skipped without harm to the rest.
  const std::string ok =
      R"({"access_token":"a","expires_in":3600,"token_type":"Bearer","refresh_token":"r","scope":"x y"})";
  // The lifetime is a positive plain integer, and adding it to now may not wrap. With now at
  // 18446744073709551000, a lifetime of 615 lands exactly on the largest value and passes, while
  // 1000 would wrap round to 384 and is refused. The type is compared without regard to case, yet
  // "bearer " with its space fails. An access token may not contain Unicode whitespace such as
  // U+00A0 or U+2028, but the control character U+0001 is let through.
  const std::vector<ResponseCase> cases = {
      {"object with another member", ok, true, {}, kNow, tokens("a", "r", 1'700'003'600)},
      {"array in member order",
       R"(["a","r",3600,"Bearer"])",
       true,
       {},
       kNow,
       tokens("a", "r", 1'700'003'600)},
      {"array of three", R"(["a","r",3600])", true, {}, kNow, {}},
      {"array of five", R"(["a","r",3600,"Bearer",1])", true, {}, kNow, {}},
      {"array with nulls",
       R"(["a",null,3600,null])",
       false,
       {},
       kNow,
       tokens("a", {}, 1'700'003'600)},
      {"members in any order",
       R"({"expires_in":1,"access_token":"a"})",
       false,
       {},
       kNow,
       tokens("a", {}, kNow + 1)},
      {"whitespace around",
       " \t\r\n{\"access_token\":\"a\",\"expires_in\":1}\n ",
       false,
       {},
       kNow,
       tokens("a", {}, kNow + 1)},
      {"anything after the value", R"({"access_token":"a","expires_in":1} x)", false, {}, kNow, {}},
      {"a second document", R"({"access_token":"a","expires_in":1}{})", false, {}, kNow, {}},
      {"byte-order mark",
       "\xEF\xBB\xBF{\"access_token\":\"a\",\"expires_in\":1}",
       false,
       {},
       kNow,
       {}},
      {"trailing comma", R"({"access_token":"a","expires_in":1,})", false, {}, kNow, {}},
      {"access_token twice",
       R"({"access_token":"a","access_token":"b","expires_in":1})",
       false,
       {},
       kNow,
       {}},
      {"a skipped member named twice, with repeats inside",
       R"({"access_token":"a","x":1,"x":{"k":1,"k":2},"expires_in":1})",
       false,
       {},
       kNow,
       tokens("a", {}, kNow + 1)},
      {"not JSON", "access_token=a", false, {}, kNow, {}},
      {"empty body", "", false, {}, kNow, {}},
      {"a bare string", R"("a")", false, {}, kNow, {}},
      {"skipped member of any value",
       R"({"access_token":"a","expires_in":1,"x":[{"y":[1,2.5e3,null]}]})",
       false,
       {},
       kNow,
       tokens("a", {}, kNow + 1)},
      // expires_in
      {"expires_in 0", R"({"access_token":"a","expires_in":0})", false, {}, kNow, {}},
      {"expires_in missing", R"({"access_token":"a"})", false, {}, kNow, {}},
      {"expires_in null", R"({"access_token":"a","expires_in":null})", false, {}, kNow, {}},
      {"expires_in negative", R"({"access_token":"a","expires_in":-1})", false, {}, kNow, {}},
      {"expires_in minus zero", R"({"access_token":"a","expires_in":-0})", false, {}, kNow, {}},
      {"expires_in with fraction",
       R"({"access_token":"a","expires_in":3600.0})",
       false,
       {},
       kNow,
       {}},
      {"expires_in with exponent",
       R"({"access_token":"a","expires_in":3.6e3})",
       false,
       {},
       kNow,
       {}},
      {"expires_in as text", R"({"access_token":"a","expires_in":"3600"})", false, {}, kNow, {}},
      {"expires_in largest",
       R"({"access_token":"a","expires_in":18446744073709551615})",
       false,
       {},
       0,
       tokens("a", {}, 18446744073709551615u)},
      {"expires_in above 64 bits",
       R"({"access_token":"a","expires_in":18446744073709551616})",
       false,
       {},
       0,
       {}},
      {"expiry overflows",
       R"({"access_token":"a","expires_in":1000})",
       false,
       {},
       18'446'744'073'709'551'000u,
       {}},
      {"expiry reaches the largest value",
       R"({"access_token":"a","expires_in":615})",
       false,
       {},
       18'446'744'073'709'551'000u,
       tokens("a", {}, 18446744073709551615u)},
      // token_type
      {"token_type mac",
       R"({"access_token":"a","expires_in":1,"token_type":"mac"})",
       false,
       {},
       kNow,
       {}},
      {"token_type null",
       R"({"access_token":"a","expires_in":1,"token_type":null})",
       false,
       {},
       kNow,
       tokens("a", {}, kNow + 1)},
      {"token_type BEARER",
       R"({"access_token":"a","expires_in":1,"token_type":"BEARER"})",
       false,
       {},
       kNow,
       tokens("a", {}, kNow + 1)},
      {"token_type with a space",
       R"({"access_token":"a","expires_in":1,"token_type":"bearer "})",
       false,
       {},
       kNow,
       {}},
      {"token_type a number",
       R"({"access_token":"a","expires_in":1,"token_type":1})",
       false,
       {},
       kNow,
       {}},
      // access_token
      {"access_token missing", R"({"expires_in":1})", false, {}, kNow, {}},
      {"access_token null", R"({"access_token":null,"expires_in":1})", false, {}, kNow, {}},
      {"access_token a number", R"({"access_token":1,"expires_in":1})", false, {}, kNow, {}},
      {"access_token empty", R"({"access_token":"","expires_in":1})", false, {}, kNow, {}},
      {"access_token with a space",
       R"({"access_token":"a b","expires_in":1})",
       false,
       {},
       kNow,
       {}},
      {"access_token with a line feed",
       R"({"access_token":"a\nb","expires_in":1})",
       false,
       {},
       kNow,
       {}},
      {"access_token with no-break space",
       R"({"access_token":"a\u00a0b","expires_in":1})",
       false,
       {},
       kNow,
       {}},
      {"access_token with ideographic space",
       "{\"access_token\":\"a\xE3\x80\x80\",\"expires_in\":1}",
       false,
       {},
       kNow,
       {}},
      {"access_token with U+0085",
       R"({"access_token":"a\u0085b","expires_in":1})",
       false,
       {},
       kNow,
       {}},
      {"access_token with U+2028",
       R"({"access_token":"a\u2028b","expires_in":1})",
       false,
       {},
       kNow,
       {}},
      {"access_token with U+0001",
       R"({"access_token":"a\u0001","expires_in":1})",
       false,
       {},
       kNow,
       tokens(std::string("a\x01"), {}, kNow + 1)},
      // refresh_token
      {"exchange without refresh token",
       R"({"access_token":"a","expires_in":1})",
       true,
       {},
       kNow,
       {}},
      {"exchange with empty refresh token",
       R"({"access_token":"a","expires_in":1,"refresh_token":""})",
       true,
       {},
       kNow,
       {}},
      {"refresh keeps the saved token", R"({"access_token":"a","expires_in":1})", false, "saved",
       kNow, tokens("a", "saved", kNow + 1)},
      {"refresh with an empty new token",
       R"({"access_token":"a","expires_in":1,"refresh_token":""})", false, "saved", kNow,
       tokens("a", "", kNow + 1)},
      {"refresh_token a number",
       R"({"access_token":"a","expires_in":1,"refresh_token":5})",
       false,
       "saved",
       kNow,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A view into the row's own string, which lives as long as the table. It stays empty when the
    // row has no saved token, and that is not the same as an empty saved token.
    std::optional<std::string_view> fallback;
    if (c.fallback) fallback = *c.fallback;
    const auto result = parse_token_response(c.body, c.now, c.refresh_required, fallback);
    if (c.expected) {
      ASSERT_TRUE(result.has_value());
      // Comparing member by member makes a failure name the value that differs.
      EXPECT_EQ(result->access_token, c.expected->access_token);
      EXPECT_EQ(result->refresh_token, c.expected->refresh_token);
      EXPECT_EQ(result->expires_at_unix, c.expected->expires_at_unix);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), SignInError::InvalidTokenResponse);
    }
  }
}

// ---- reading a refused answer

TEST(ParseTokenError, Table) {
  // Returned whenever the body gives no better reason. Callers pass in the kind that suits their
  // own request.
  const auto fallback = SignInError::RefreshFailed;
  // Two codes have a meaning of their own: invalid_grant asks for a new sign-in and access_denied
  // counts as cancelled. The match is exact, so other capitals, a hyphen or a trailing space miss
  // it. The code must be a string member of a single JSON object; a bare string, an array or
  // trailing text falls back as well.
  const std::pair<std::string, SignInError> cases[] = {
      {R"({"error":"invalid_grant"})", SignInError::SignInRequired},
      {R"({"error":"access_denied","error_description":"no"})", SignInError::Cancelled},
      {R"( {"error_description":1,"error":"invalid_grant"} )", SignInError::SignInRequired},
      {R"({"error":"INVALID_GRANT"})", fallback},
      {R"({"error":"invalid-grant"})", fallback},
      {R"({"error":"invalid_grant "})", fallback},
      {R"({"error":7})", fallback},
      {R"({"error":null})", fallback},
      {R"({"error":["invalid_grant"]})", fallback},
      {"{\"error\":\"" + std::string(65, 'a') + "\"}", fallback},
      {"{\"error\":\"" + std::string(64, 'a') + "\"}", fallback},  // well formed, but unknown
      {R"({"error":"server_error"})", fallback},
      {R"(["invalid_grant"])", fallback},
      {R"("invalid_grant")", fallback},
      {R"({"error":"invalid_grant"} x)", fallback},
      {"error=invalid_grant", fallback},
      {"", fallback},
  };
  for (const auto& [body, kind] : cases) {
    SCOPED_TRACE(body);
    EXPECT_EQ(parse_token_error(body, fallback), kind);
  }
  // A different default comes back unchanged, so the fallback is the caller's and not fixed to the
  // refresh error.
  EXPECT_EQ(parse_token_error("", SignInError::CodeExchangeFailed),
            SignInError::CodeExchangeFailed);
}

// ---- statuses and bodies over the wire

const std::string kGoodAnswer = R"({"access_token":"a","refresh_token":"r","expires_in":3600})";
// One byte over the limit on answer size, the smallest body that counts as unreadable.
const std::string kTooLarge(max_token_answer_bytes + 1, ' ');

// Status 200 alone leads to the token parser. Other statuses go to the error parser, so a 201 with
// perfectly good tokens still fails, and a 201 that names access_denied is reported as cancelled.
TEST(TokenAnswers, ExchangeStatusTable) {
  struct Case {
    int status;
    std::string body;
    std::optional<SignInError> error;  // nullopt: success
  };
  // The oversized body behaves like the empty one at 200 and 201, but turns a 500 into a network
  // failure. The last row pads a good answer with leading spaces to exactly the limit: it is still
  // read in full, and JSON ignores the padding.
  const Case cases[] = {
      {200, kGoodAnswer, std::nullopt},
      {201, kGoodAnswer, SignInError::CodeExchangeFailed},
      {201, R"({"error":"access_denied"})", SignInError::Cancelled},
      {201, "", SignInError::CodeExchangeFailed},
      {204, "", SignInError::CodeExchangeFailed},
      {302, "", SignInError::CodeExchangeFailed},
      {400, R"({"error":"invalid_grant"})", SignInError::SignInRequired},
      {400, R"({"error":"invalid_request"})", SignInError::CodeExchangeFailed},
      {401, "<html>", SignInError::CodeExchangeFailed},
      {500, "", SignInError::CodeExchangeFailed},
      {200, "", SignInError::InvalidTokenResponse},
      // An unreadable body: empty below 400, a network failure from 400 on.
      {200, kTooLarge, SignInError::InvalidTokenResponse},
      {201, kTooLarge, SignInError::CodeExchangeFailed},
      {500, kTooLarge, SignInError::NetworkFailed},
      {200, std::string(max_token_answer_bytes - kGoodAnswer.size(), ' ') + kGoodAnswer,
       std::nullopt},
  };
  FakeIdentityProvider provider;
  const auto client = token_client();
  for (const auto& c : cases) {
    // Shows the first 40 characters and the size, because printing the oversized body would bury
    // the message.
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body.substr(0, 40) + " (" +
                 std::to_string(c.body.size()) + " bytes)");
    // Replaces the previous row's answer; provider and client are kept for the whole table.
    provider.answer_token(c.status, c.body);
    const auto result = exchange_code(client, *provider.config(), "http://127.0.0.1:1/callback",
                                      "code", "verifier", kNow);
    if (c.error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *c.error);
    } else {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(result->access_token, "a");
    }
  }
}

TEST(TokenAnswers, RefreshRefusalsUseTheirOwnDefault) {
  FakeIdentityProvider provider;
  const auto client = token_client();
  // The same codes as in an exchange keep their meaning, while an unknown code or an empty 201 now
  // gives RefreshFailed. A 200 with a bad token, here one with a space, is InvalidTokenResponse
  // and not a refusal.
  const std::pair<std::pair<int, std::string>, SignInError> cases[] = {
      {{400, R"({"error":"invalid_grant"})"}, SignInError::SignInRequired},
      {{401, R"({"error":"access_denied"})"}, SignInError::Cancelled},
      {{400, R"({"error":"invalid_client"})"}, SignInError::RefreshFailed},
      {{201, ""}, SignInError::RefreshFailed},
      {{503, kTooLarge}, SignInError::NetworkFailed},
      {{200, R"({"access_token":"a b","expires_in":1})"}, SignInError::InvalidTokenResponse},
  };
  for (const auto& [answer, kind] : cases) {
    SCOPED_TRACE(answer.first);
    provider.answer_token(answer.first, answer.second);
    const auto result = refresh_token_grant(client, *provider.config(), "rt", kNow);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), kind);
  }
}

// Bad bytes do not make the answer unusable: the token is accepted with replacement characters in
// it. A cut-off sequence such as E2 80 counts as one fault, whereas C0 AF gives two and the
// surrogate ED A0 80 three, since none of those bytes can begin or continue a valid character
// there.
TEST(TokenAnswers, BytesThatAreNotUtf8AreReplaced) {
  // Each maximal ill-formed subpart becomes one U+FFFD.
  const std::pair<std::string, std::string> cases[] = {
      {"a\xFF", "a\xEF\xBF\xBD"},
      {"a\xE2\x80", "a\xEF\xBF\xBD"},                              // a sequence cut short
      {"a\xC0\xAF", "a\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong form
      {"a\xED\xA0\x80", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},                  // valid text stays
  };
  FakeIdentityProvider provider;
  const auto client = token_client();
  for (const auto& [raw, read] : cases) {
    SCOPED_TRACE(read);
    provider.answer_token(
        200, "{\"access_token\":\"" + raw + "\",\"expires_in\":1,\"refresh_token\":\"r\"}");
    // The form values are arbitrary, as the fake returns the prepared answer whatever they are.
    const auto result = exchange_code(client, *provider.config(), "u", "c", "v", kNow);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->access_token, read);
  }
}

TEST(TokenAnswers, RevocationStatusTable) {
  // Any tested 2xx status is a success, even with an oversized body. Refusals are not interpreted
  // here: invalid_grant gives RevocationFailed, not the request to sign in again that the other
  // two calls return. An unreadable body at 500 is a network failure, as it is for the token
  // calls.
  const std::pair<std::pair<int, std::string>, std::optional<SignInError>> cases[] = {
      {{200, ""}, std::nullopt},
      {{204, ""}, std::nullopt},
      {{299, "whatever"}, std::nullopt},
      {{200, kTooLarge}, std::nullopt},  // the body is not looked at
      {{302, ""}, SignInError::RevocationFailed},
      {{400, R"({"error":"invalid_grant"})"}, SignInError::RevocationFailed},
      {{503, ""}, SignInError::RevocationFailed},
      {{500, kTooLarge}, SignInError::NetworkFailed},
  };
  FakeIdentityProvider provider;
  const auto client = token_client();
  for (const auto& [answer, error] : cases) {
    SCOPED_TRACE(answer.first);
    provider.answer_revocation(answer.first, answer.second);
    const auto result = revoke_refresh_token(client, *provider.config(), "rt");
    // Success has no value to inspect, so its presence is the whole check.
    if (error) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), *error);
    } else {
      EXPECT_TRUE(result.has_value());
    }
  }
}

TEST(TokenAnswers, TransportFailuresAreNetworkFailed) {
  // A port that nothing listens on: bind one, then let it go.
  int free_port = 0;
  {
    testing::LoopbackHttpServer server;
    server.start();
    // Copied out now, since the server no longer exists after this scope.
    free_port = server.port();
  }
  const auto client = token_client();
  // One issuer is well formed but refuses the connection, the other cannot be parsed at all. Both
  // give NetworkFailed here, while authorize_url reports the same unparsable issuer as
  // NotConfigured.
  for (const std::string& issuer :
       {"http://127.0.0.1:" + std::to_string(free_port), std::string("not a url")}) {
    SCOPED_TRACE(issuer);
    const shell::OAuthConfig config{issuer, "id"};
    const auto exchanged = exchange_code(client, config, "u", "c", "v", kNow);
    ASSERT_FALSE(exchanged.has_value());
    EXPECT_EQ(exchanged.error(), SignInError::NetworkFailed);
    const auto revoked = revoke_refresh_token(client, config, "rt");
    ASSERT_FALSE(revoked.has_value());
    EXPECT_EQ(revoked.error(), SignInError::NetworkFailed);
  }
}

TEST(UnixNow, ReadsTheWallClockInWholeSeconds) {
  // std::time may read a coarse clock that lags the precise one by a tick, so
  // the bounds come from the same clock that unix_now reads.
  const auto seconds = [] {
    // duration_cast drops the fraction, which gives whole seconds that can be compared with the
    // function's result.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
  };
  // Reading the clock on both sides keeps the test steady across a tick: if the second changes
  // between the first two reads, now is one larger than before and still no larger than after.
  const auto before = seconds();
  const auto now = unix_now();
  const auto after = seconds();
  ASSERT_TRUE(now.has_value());
  EXPECT_GE(*now, before);
  EXPECT_LE(*now, after);
}

}  // namespace
}  // namespace quorvane::signin
