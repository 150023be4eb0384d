/*
 * Checks which addresses the window may navigate to and which documents may call commands. Each
 * row of the table goes through is_app_origin and allow_navigation, and both must give the row's
 * answer. The stricter is_internal_document is tested on its own, since several addresses that
 * pass the first two must fail it.
 */
#include "window/app_origin.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quorvane::window {
namespace {

struct OriginCase {
  std::string url;
  bool admitted;
};
// Names a failing row by its address and the answer expected, in place of the raw bytes GoogleTest
// would print.
void PrintTo(const OriginCase& c, std::ostream* os) {
  *os << c.url << (c.admitted ? " admitted" : " refused");
}

class IsAppOriginTest : public testing::TestWithParam<OriginCase> {};

TEST_P(IsAppOriginTest, AnswersByTheOriginRules) {
  EXPECT_EQ(is_app_origin(GetParam().url), GetParam().admitted) << GetParam().url;
  // The navigation guard must agree with the origin rule on every row, so a change to one that
  // misses the other fails here.
  EXPECT_EQ(allow_navigation(GetParam().url), GetParam().admitted) << GetParam().url;
}

// Hosts are matched whole: quorvane.localhost.example.com starts with a listed host and is still
// refused, as is localhost with a trailing dot. Credentials lead to refusal even when the host
// itself is listed.
INSTANTIATE_TEST_SUITE_P(
    Table, IsAppOriginTest,
    testing::Values(
        // The page under both of its forms, any path, query or fragment.
        OriginCase{"quorvane://localhost/index.html", true},
        OriginCase{"quorvane://localhost/app?tab=1#top", true},
        OriginCase{"quorvane://anything/else", true},
        OriginCase{"http://quorvane.localhost/index.html", true},
        OriginCase{"https://quorvane.localhost/app#x", true},
        OriginCase{"asset://localhost/picture.png", true},
        OriginCase{"http://asset.localhost/picture.png", true},
        // Loopback servers on any port.
        OriginCase{"http://127.0.0.1:8123/callback", true},
        OriginCase{"http://localhost:5173/", true}, OriginCase{"https://localhost/", true},
        OriginCase{"http://localhost.:80/", false},
        // Upper case in the host is the listed host once parsed.
        OriginCase{"http://LOCALHOST:9000/", true}, OriginCase{"HTTP://Quorvane.LocalHost/", true},
        // Other hosts.
        OriginCase{"https://example.com/", false},
        OriginCase{"https://quorvane.localhost.example.com/", false},
        OriginCase{"http://127.0.0.2/", false}, OriginCase{"http://[::1]:8080/", false},
        OriginCase{"http://0x7f.0.0.1/", true},  // parses to 127.0.0.1
        // Credentials.
        OriginCase{"http://user@localhost/", false}, OriginCase{"http://:secret@127.0.0.1/", false},
        OriginCase{"quorvane://user:pw@localhost/index.html", false},
        // Other schemes and non-URLs.
        OriginCase{"file:///etc/passwd", false}, OriginCase{"data:text/html,hi", false},
        OriginCase{"ftp://localhost/", false}, OriginCase{"mailto:someone@localhost", false},
        OriginCase{"javascript:alert(1)", false}, OriginCase{"about:blank", false},
        OriginCase{"/relative/path", false}, OriginCase{"", false}, OriginCase{"http://", false}));

TEST(IsInternalDocumentTest, OnlyThePageSchemeMayCallCommands) {
  EXPECT_TRUE(is_internal_document("quorvane://localhost/index.html"));
  EXPECT_TRUE(is_internal_document("quorvane://localhost/app"));
  // Admitted by the navigation guard, but not the application's own document.
  EXPECT_FALSE(is_internal_document("http://127.0.0.1:8080/index.html"));
  EXPECT_FALSE(is_internal_document("http://quorvane.localhost/index.html"));
  EXPECT_FALSE(is_internal_document("quorvane://evil/index.html"));
  EXPECT_FALSE(is_internal_document("about:blank"));
  EXPECT_FALSE(is_internal_document(""));
}

}  // namespace
}  // namespace quorvane::window
