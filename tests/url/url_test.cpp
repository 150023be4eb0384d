// What the shell relies on from the URL parser: normalised loopback hosts, credentials, query and
// fragment presence, the application schemes and form encoding.
#include "url/url.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::url {
namespace {

// One spelling of a host with what it must come out as. The whole href is kept beside the hostname
// because it also shows whether a default port was dropped.
struct HostCase {
  const char* input;
  const char* hostname;
  const char* href;
};
// GoogleTest finds this by argument-dependent lookup and names a failing case by its input.
// Without it the struct would be printed as raw bytes, which here are just pointer values.
void PrintTo(const HostCase& c, std::ostream* os) { *os << c.input; }

class LoopbackHostTest : public testing::TestWithParam<HostCase> {};

// The result is an optional, so the ASSERT has to stop the test before the two comparisons
// dereference it.
TEST_P(LoopbackHostTest, NormalisesToTheCanonicalHost) {
  const auto url = parse(GetParam().input);
  ASSERT_TRUE(url) << GetParam().input;
  EXPECT_EQ(url->hostname(), GetParam().hostname);
  EXPECT_EQ(url->href(), GetParam().href);
}

// A short IPv4 form lets its last number fill the remaining bytes: 0x7f.1 is 127 followed by 1 in
// three bytes, and 2130706433 is 127 * 2^24 + 1. A leading 0 means octal, so 0177 is 127. Percent
// escapes are decoded before the host is read as a number. Port 80 disappears for http and 443 for
// https, while 8080 stays.
INSTANTIATE_TEST_SUITE_P(
    Forms, LoopbackHostTest,
    testing::Values(HostCase{"http://0x7f.1/", "127.0.0.1", "http://127.0.0.1/"},
                    HostCase{"http://2130706433/", "127.0.0.1", "http://127.0.0.1/"},
                    HostCase{"http://127.1/", "127.0.0.1", "http://127.0.0.1/"},
                    HostCase{"http://0177.0.0.01:8080/x", "127.0.0.1", "http://127.0.0.1:8080/x"},
                    HostCase{"http://127.0.0.1./", "127.0.0.1", "http://127.0.0.1/"},
                    HostCase{"http://%31%32%37.0.0.1/", "127.0.0.1", "http://127.0.0.1/"},
                    HostCase{"http://[0:0::1]/", "[::1]", "http://[::1]/"},
                    HostCase{"http://[::ffff:127.0.0.1]/", "[::ffff:7f00:1]",
                             "http://[::ffff:7f00:1]/"},
                    HostCase{"http://LOCALHOST/", "localhost", "http://localhost/"},
                    HostCase{"http://LocalHost:80/", "localhost", "http://localhost/"},
                    HostCase{"http://0.0.0.0/", "0.0.0.0", "http://0.0.0.0/"},
                    HostCase{"http://0/", "0.0.0.0", "http://0.0.0.0/"},
                    HostCase{"HTTPS://Example.COM:443", "example.com", "https://example.com/"},
                    HostCase{"https://b\xC3\xBC\x63her.example/", "xn--bcher-kva.example",
                             "https://xn--bcher-kva.example/"}));

TEST(UrlParse, RefusesWhatIsNotAnAbsoluteUrl) {
  for (const char* input :
       {"", "   ", "example.com", "/relative/path", "//host/x", "1http://x/", "http://",
        "http://exa mple.com/", "http://[::1/", "http://1.2.3.4.5/", "http://0x100000000/",
        "http://256.0.0.1/", "https://host:65536/", "http://user@/", "http://a%00b/"}) {
    EXPECT_FALSE(parse(input)) << input;
  }
}

// The last at-sign ends the credentials and the first colon splits them, so p@ss:w is the password
// and its own at-sign and colon are stored escaped. An escape already present, such as %65, is
// kept as written, so callers must decode before they compare names.
TEST(UrlParse, KeepsCredentialsApartFromTheHost) {
  const auto url = parse("https://us%65r:p@ss:w@example.com/");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->username, "us%65r");
  EXPECT_EQ(url->password, "p%40ss%3Aw");
  EXPECT_EQ(url->hostname(), "example.com");

  const auto name_only = parse("https://user@example.com/");
  ASSERT_TRUE(name_only);
  EXPECT_EQ(name_only->username, "user");
  EXPECT_EQ(name_only->password, "");

  // An empty password is no password, so it disappears from the serialisation.
  const auto empty_password = parse("https://user:@example.com/");
  ASSERT_TRUE(empty_password);
  EXPECT_EQ(empty_password->href(), "https://user@example.com/");
}

// An absent query and an empty one both give an empty search(), so code that must tell them apart
// has to look at the optional query or at href(), which keeps the bare question mark.
TEST(UrlParse, TellsAnEmptyQueryFromNone) {
  const auto none = parse("https://api.example.com/v1");
  const auto empty = parse("https://api.example.com/v1?");
  const auto with = parse("https://api.example.com/v1?a=b c");
  ASSERT_TRUE(none && empty && with);
  EXPECT_FALSE(none->query);
  ASSERT_TRUE(empty->query);
  EXPECT_EQ(*empty->query, "");
  EXPECT_EQ(empty->search(), "");
  EXPECT_EQ(empty->href(), "https://api.example.com/v1?");
  // A space in a query becomes %20 here, whereas form_urlencode writes a plus sign.
  EXPECT_EQ(with->search(), "?a=b%20c");
}

TEST(UrlParse, KeepsTheFragment) {
  const auto url = parse("https://api.example.com/#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->fragment, "top");
  EXPECT_EQ(url->href(), "https://api.example.com/#top");
  const auto empty = parse("https://api.example.com/#");
  // As with the query, an empty fragment is present rather than absent, and href() keeps its bare
  // hash.
  ASSERT_TRUE(empty && empty->fragment);
  EXPECT_EQ(empty->href(), "https://api.example.com/#");
}

TEST(UrlParse, ReadsTheApplicationSchemesWithTheirHost) {
  struct Case {
    const char* input;
    const char* scheme;
    const char* hostname;
    const char* pathname;
  };
  for (const auto& c :
       {Case{"quorvane://localhost/index.html", "quorvane", "localhost", "/index.html"},
        Case{"QUORVANE://LocalHost/", "quorvane", "LocalHost", "/"},
        Case{"asset://localhost/x", "asset", "localhost", "/x"},
        Case{"http://quorvane.localhost/#/companies", "http", "quorvane.localhost", "/"},
        Case{"http://asset.localhost:1430/a?b", "http", "asset.localhost", "/a"}}) {
    const auto url = parse(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->scheme, c.scheme) << c.input;
    EXPECT_EQ(url->hostname(), c.hostname) << c.input;
    EXPECT_EQ(url->pathname(), c.pathname) << c.input;
  }
  // Schemes without authority keep an opaque path and no host.
  const auto mail = parse("mailto:someone@example.com");
  ASSERT_TRUE(mail);
  EXPECT_FALSE(mail->host);
  EXPECT_TRUE(mail->opaque_path);
  EXPECT_EQ(mail->pathname(), "someone@example.com");
}

TEST(UrlParse, ResolvesDotSegmentsAndPortDefaults) {
  // Traced through: a stays, the single dot is dropped, b is removed by the two dots after it, c
  // is removed by %2e%2E, which counts as two dots even when escaped, and d remains, giving /a/d.
  const auto url = parse("https://example.com:443/a/./b/../c/%2e%2E/d");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://example.com/a/d");
  EXPECT_FALSE(url->port);
  const auto other_port = parse("wss://example.com:8443");
  ASSERT_TRUE(other_port);
  EXPECT_EQ(other_port->port, 8443);
  EXPECT_EQ(other_port->host_and_port(), "example.com:8443");
}

// Even the tilde is escaped, and text outside ASCII goes byte by byte, so the two bytes of the
// last character become %C3%A9.
TEST(FormUrlencode, EncodesEverythingButTheUnreservedFew) {
  EXPECT_EQ(form_urlencode({{"redirect_uri", "http://127.0.0.1:50123/callback"},
                            {"scope", "profile email offline_access user:org:read"},
                            {"keep", "aZ09*-._"},
                            {"odd", "~!'()+&=\xC3\xA9"}}),
            "redirect_uri=http%3A%2F%2F127.0.0.1%3A50123%2Fcallback"
            "&scope=profile+email+offline_access+user%3Aorg%3Aread"
            "&keep=aZ09*-._"
            "&odd=%7E%21%27%28%29%2B%26%3D%C3%A9");
  EXPECT_EQ(form_urlencode({}), "");
  // One pair of empty strings still writes its equals sign, which keeps it distinct from no pairs.
  EXPECT_EQ(form_urlencode({{"", ""}}), "=");
}

TEST(PercentDecode, DecodesOnlyCompleteEscapes) {
  EXPECT_EQ(percent_decode("%41%2f%2F"), "A//");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%4"), "%4");
  EXPECT_EQ(percent_decode("%zz%41"), "%zzA");
  EXPECT_EQ(percent_decode("a+b"), "a+b");
  // The expected string is built by count, because a literal holding just a NUL would compare as
  // empty.
  EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
}

TEST(FormUrldecode, SplitsDecodesAndKeepsOrderAndRepeats) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Plus signs turn into spaces before escapes are decoded, so a%2Bb+c gives "a+b c" with its real
  // plus intact. The empty piece between two ampersands yields no pair, but "=v" yields one with
  // an empty name.
  EXPECT_EQ(form_urldecode("code=a%2Bb+c&state=x&&flag&code=2&=v&e=%zz"), (Pairs{{"code", "a+b c"},
                                                                                 {"state", "x"},
                                                                                 {"flag", ""},
                                                                                 {"code", "2"},
                                                                                 {"", "v"},
                                                                                 {"e", "%zz"}}));
  EXPECT_EQ(form_urldecode(""), Pairs{});
  EXPECT_EQ(form_urldecode("a=b=c"), (Pairs{{"a", "b=c"}}));
  // Bytes that are not UTF-8 become U+FFFD rather than reaching the caller unchecked.
  EXPECT_EQ(form_urldecode("x=%FF%C3%A9"), (Pairs{{"x", "\xEF\xBF\xBD\xC3\xA9"}}));
}

TEST(FormRoundTrip, DecodingTheEncodingGivesThePairsBack) {
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"a b", "c&d=e"}, {"\xE2\x98\x83", "+%"}, {"", ""}, {"k", "~*"}};
  EXPECT_EQ(form_urldecode(form_urlencode(pairs)), pairs);
}

}  // namespace
}  // namespace quorvane::url
