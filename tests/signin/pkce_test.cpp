// PKCE values and the authorize request.
#include "signin/pkce.h"

#include <gtest/gtest.h>

#include <set>

#include "url/url.h"

namespace quorvane::signin {
namespace {

// 32 bytes are 256 bits, which at 6 bits a character need 43 base64url characters once the padding
// is dropped. "=" is not in the accepted set, so padded text fails.
bool is_url_safe_token(const std::string& text) {
  return text.size() == 43 && text.find_first_not_of(
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs"
                                  "tuvwxyz0123456789-_") == std::string::npos;
}

// A known pair pins the S256 transform: SHA-256 over the verifier's text, then base64url without
// padding.
TEST(PkceTest, ChallengeOfTheRfc7636AppendixBVerifier) {
  EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(PkceTest, VerifierChallengeAndStateAre43UrlSafeCharacters) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const auto token = random_token();
    ASSERT_TRUE(token.has_value());
    EXPECT_TRUE(is_url_safe_token(*token)) << *token;
    EXPECT_TRUE(is_url_safe_token(code_challenge(*token)));
    // The set drops duplicates, so a size of 20 at the end means that no two draws were equal.
    seen.insert(*token);
  }
  EXPECT_EQ(seen.size(), 20u);
}

TEST(PkceTest, AuthorizeUrlCarriesTheRequestInOrder) {
  const shell::OAuthConfig config{"https://auth.example.test", "QvDesktop2026Cli"};
  // "-" and "_" in the state and challenge must come through unescaped, while the spaces between
  // scopes become "+" and the colons become %3A.
  const auto url = authorize_url(config, loopback_redirect_uri(50123), "st_ate-1", "chal-lenge_2");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(*url,
            "https://auth.example.test/oauth/authorize?response_type=code&client_id="
            "QvDesktop2026Cli&redirect_uri=http%3A%2F%2F127.0.0.1%3A50123%2Fcallback&scope=profile+"
            "email+offline_access+user%3Aorg%3Aread&state=st_ate-1&code_challenge=chal-lenge_2&"
            "code_challenge_method=S256");
}

TEST(PkceTest, AuthorizeUrlEncodesTheClientIdAndKeepsThePort) {
  // Unescaped, this id would end at "&" and add a parameter x=1 to the query.
  const shell::OAuthConfig config{"http://127.0.0.1:8443", "id&x=1"};
  const auto url = authorize_url(config, loopback_redirect_uri(1), "s", "c");
  ASSERT_TRUE(url.has_value());
  // The compared prefix runs past the slash after the port, so port 1 cannot be confused with 10
  // or 123.
  EXPECT_TRUE(
      url->starts_with("http://127.0.0.1:8443/oauth/authorize?response_type=code&"
                       "client_id=id%26x%3D1&redirect_uri=http%3A%2F%2F127.0.0.1%3A1%2F"))
      << *url;
}

TEST(PkceTest, IssuerThatDoesNotParseIsNotConfigured) {
  const shell::OAuthConfig config{"not a url", "QvDesktop2026Cli"};
  // A bad issuer comes back as an error value before there is any URL to open.
  EXPECT_EQ(authorize_url(config, loopback_redirect_uri(1), "s", "c"),
            std::unexpected(SignInError::NotConfigured));
}

}  // namespace
}  // namespace quorvane::signin
