/*
 * Runs perform_api_request against a real HTTP server on the loopback address and compares what
 * the caller gets back with what the server saw. The fixture's handlers record each request on the
 * two general routes, while fixed routes play special answers: errors, a redirect, large or
 * compressed bodies and a stall. Handlers run on server threads, so they share state with the test
 * body through a mutex, a condition variable and an atomic counter. The plain TEST cases need no
 * fixture: they check the URL gate, the workspace id parser, the argument reader and a refused
 * connection directly.
 */
#include "commands/api_request.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/base64.h"
#include "loopback_http_server.h"

namespace quorvane::commands {
namespace {

using namespace std::chrono_literals;

// Compresses in a single deflate call. That works because the output buffer is sized from
// deflateBound before the call, so Z_FINISH can reach the end of the stream at once.
std::string gzip(const std::string& data) {
  z_stream zs{};
  // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its own
  // wrapper, matching the Content-Encoding the gzip route announces.
  EXPECT_EQ(deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&zs, data.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  // Cuts off the unused tail, which would otherwise be served as zero bytes after the gzip stream.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// A copy of the parts of a request the tests compare, kept after the handler has returned.
struct Seen {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // as spelled on the wire
  std::string body;
  // Tells an empty body from an absent one, since `body` is an empty string in both cases.
  bool has_content_length = false;
};

class ApiRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = server_.server();
    // Runs on a server thread, hence the lock around seen_. The fixed JSON answer lets a test that
    // cares about the request alone check for success.
    const auto record = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      Seen seen{req.method, req.path, {}, req.body, req.has_header("Content-Length")};
      for (const auto& [name, value] : req.headers) seen.headers.emplace_back(name, value);
      seen_.push_back(std::move(seen));
      res.set_content("{\"ok\":true}", "application/json");
    };
    // OPTIONS is routed here although the client must refuse it: if one were sent, it would show
    // up as an extra entry in seen_.
    for (const char* pattern : {"/api", "/api/v1/.*"}) {
      s.Get(pattern, record);
      s.Post(pattern, record);
      s.Put(pattern, record);
      s.Patch(pattern, record);
      s.Delete(pattern, record);
      s.Options(pattern, record);
    }
    s.Get("/api/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content(R"({"error":"not_found","message":"No such company."})", "application/json");
    });
    s.Get("/api/moved", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;
      res.set_header("Location", "/api/elsewhere");
    });
    // Counts visits so that a client following the redirect from /api/moved is noticed, even if it
    // reported a plausible answer.
    s.Get("/api/elsewhere", [this](const httplib::Request&, httplib::Response& res) {
      ++elsewhere_hits_;
      res.set_content("elsewhere", "text/plain");
    });
    s.Delete("/api/gone",
             [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    s.Get("/api/bytes", [](const httplib::Request&, httplib::Response& res) {
      std::string all;
      for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
      res.set_content(all, "application/octet-stream");
    });
    // The number in the path is the body length in bytes, so a test can ask for a size exactly at
    // a limit or one byte above it.
    s.Get("/api/size/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'q'), "application/octet-stream");
    });
    // Here the number is the length before compression. A run of one repeated letter shrinks to a
    // small transfer that grows back to the full length in the client.
    s.Get("/api/gzip/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("Content-Encoding", "gzip");
      res.set_content(gzip(std::string(std::stoul(req.matches[1]), 'z')), "text/plain");
    });
    s.Get("/api/headers", [](const httplib::Request& req, httplib::Response& res) {
      if (req.has_param("type")) res.set_header("Content-Type", req.get_param_value("type"));
      if (req.has_param("workspace")) {
        res.set_header("x-quorvane-workspace", req.get_param_value("workspace"));
      }
      // Assigned directly because set_content would also set a Content-Type, which has to stay
      // under the control of the query.
      res.body = "x";
    });
    s.Get("/api/stall", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // Waiting gives up mutex_, so other handlers and seen() can still take it. The handler ends
      // when TearDown sets release_, or after 10 seconds at the latest.
      released_.wait_for(lock, 10s, [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    server_.start();
    base_ = server_.url("/api");
  }

  // The stalled handler is released before the server is stopped; in the other order, stopping
  // could have to wait for the handler's 10 seconds to run out.
  void TearDown() override {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
  }

  // Uses base_ as the allowed base for each request, so a test chooses just the request and, for
  // the time limit, the settings.
  std::expected<ApiResponse, ApiRequestError> send(
      ApiRequest request, http::ClientSettings settings = api_client_settings()) {
    return perform_api_request(base_, std::move(request), settings);
  }
  ApiRequest get(const std::string& path) { return ApiRequest{"GET", base_ + path, {}, {}}; }

  // Returns a copy made under the lock, so a test can walk through it while server threads are
  // free to append.
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  testing::LoopbackHttpServer server_;
  std::string base_;
  // Guards seen_ and release_.
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::vector<Seen> seen_;
  // Atomic because its handler counts without taking mutex_.
  std::atomic<int> elsewhere_hits_{0};
};

// The fallback text contains characters outside the base64 alphabet and is unlike the expected
// bodies, so a failed decode shows up as a readable mismatch.
std::string decoded(const ApiResponse& response) {
  return base64::decode_strict(response.body_base64).value_or("<not base64>");
}

// Each URL is refused, or sent and seen by the server under `path`. Dot segments, plain or
// percent-encoded, count where they lead, not where their text starts.
TEST_F(ApiRequestTest, SendsOnlyUrlsThatAreTheBaseOrUnderIt) {
  const std::string port = std::to_string(server_.port());
  struct Case {
    std::string url;
    std::optional<std::string> path;  // nullopt: refused
  };
  const std::vector<Case> cases = {
      {base_ + "/v1/companies", "/api/v1/companies"},
      {base_, "/api"},
      {base_ + "x", std::nullopt},
      {base_ + "?q=1", std::nullopt},
      {base_ + "#top", std::nullopt},
      {server_.url("/apix/v1/companies"), std::nullopt},
      {server_.url("/"), std::nullopt},
      {"http://localhost:" + port + "/api/v1/companies", std::nullopt},
      {"http://user@127.0.0.1:" + port + "/api/v1/companies", std::nullopt},
      {"https://127.0.0.1:" + port + "/api/v1/companies", std::nullopt},
      {"", std::nullopt},
      {"/api/v1/companies", std::nullopt},
      // Leading outside the base path.
      {base_ + "/v1/../../admin", std::nullopt},
      {base_ + "/../admin", std::nullopt},
      {base_ + "/%2e%2e/admin", std::nullopt},
      {base_ + "/%2E./x", std::nullopt},
      {base_ + "/.%2E/x", std::nullopt},
      {base_ + "/v1/%2e%2e/%2E%2E/admin", std::nullopt},
      {base_ + "/..", std::nullopt},
      {base_ + "\\..\\admin", std::nullopt},
      // Staying inside it: sent as the address they lead to.
      {base_ + "/v1/../v1/companies", "/api/v1/companies"},
      {base_ + "/v1/%2e%2e/v1/companies", "/api/v1/companies"},
      {base_ + "/v1/./companies", "/api/v1/companies"},
      {base_ + "/v1/companies#part", "/api/v1/companies"},
      // The same address in other letter cases or with the default port spelt out.
      {"HTTP://127.0.0.1:" + port + "/api/v1/companies", "/api/v1/companies"},
  };
  // Filled in the order of the accepted cases. Requests go out one after another, so the server
  // records them in the same order.
  std::vector<std::string> expected_paths;
  for (const auto& c : cases) {
    auto answer = send(ApiRequest{"GET", c.url, {}, {}});
    if (c.path) {
      EXPECT_TRUE(answer.has_value()) << c.url;
      expected_paths.push_back(*c.path);
    } else {
      ASSERT_FALSE(answer.has_value()) << c.url;
      EXPECT_EQ(answer.error(), ApiRequestError::OutsideApiBase) << c.url;
    }
  }
  std::vector<std::string> seen_paths;
  for (const auto& s : seen()) seen_paths.push_back(s.path);
  // Comparing the whole list checks the refusals too: seven cases are accepted, so an eighth
  // recorded path would mean that a refused URL was sent after all.
  EXPECT_EQ(seen_paths, expected_paths);
}

// Checks the gate without a network. The result is the address to send, not the text given: the
// host is lower-cased, the default port and the fragment go, dot segments are resolved and the
// query stays.
TEST(ApiBaseGate, ComparesParsedAddresses) {
  struct Case {
    std::string base;
    std::string url;
    std::optional<std::string> sent;
  };
  // Under the base /a/b, the path /a/b/%2e%2E/c leads to /a/c and is refused, while /a/b/../b/c
  // leads to /a/b/c and passes. A base without a path accepts /%2e%2e/x, since nothing lies above
  // the root and it becomes /x. Hosts are compared whole: in the case with "@evil", the text
  // before the @ is user information and the host is evil. Path case counts, so /API is not under
  // /api.
  const std::vector<Case> cases = {
      {"https://api.example.test", "https://api.example.test/v1/x",
       "https://api.example.test/v1/x"},
      {"https://api.example.test", "https://API.example.test/v1/x",
       "https://api.example.test/v1/x"},
      {"https://api.example.test", "https://api.example.test:443/v1",
       "https://api.example.test/v1"},
      {"https://api.example.test", "https://api.example.test/%2e%2e/x",
       "https://api.example.test/x"},
      {"https://api.example.test", "https://api.example.test:444/v1", std::nullopt},
      {"https://api.example.test", "http://api.example.test/v1", std::nullopt},
      {"https://api.example.test", "https://api.example.test.evil/", std::nullopt},
      {"https://api.example.test", "https://api.example.test@evil/", std::nullopt},
      {"https://api.example.test/api", "https://api.example.test/api/v1?q=1#f",
       "https://api.example.test/api/v1?q=1"},
      {"https://api.example.test/api", "https://api.example.test/api/./v1/..",
       "https://api.example.test/api/"},
      {"https://api.example.test/api", "https://api.example.test/API/v1", std::nullopt},
      {"https://api.example.test/a/b", "https://api.example.test/a/b/%2e%2E/c", std::nullopt},
      {"https://api.example.test/a/b", "https://api.example.test/a/b/../b/c",
       "https://api.example.test/a/b/c"},
      {"https://api.example.test/v1", "https://api.example.test/v1/../admin", std::nullopt},
      {"https://api.example.test/v1", "https://api.example.test/v1/%2e%2e/admin", std::nullopt},
      {"https://api.example.test/v1", "https://api.example.test/v1/%2E./x", std::nullopt},
      {"https://api.example.test/v1", "https://api.example.test/v1/x/%2e%2E/y",
       "https://api.example.test/v1/y"},
      {"not a url", "https://api.example.test/v1", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url_under_api_base(c.base, c.url), c.sent) << c.base << " " << c.url;
  }
}

TEST_F(ApiRequestTest, UpperCasesTheFiveMethodsAndRefusesOthersBeforeConnecting) {
  const std::vector<std::pair<std::string, std::string>> sent = {
      {"get", "GET"}, {"Patch", "PATCH"}, {"pOsT", "POST"}, {"put", "PUT"}, {"delete", "DELETE"}};
  for (const auto& [given, on_wire] : sent) {
    // With a body: the test server waits for the end of a body-less POST, PUT or PATCH.
    auto answer = send(ApiRequest{given, base_ + "/v1/m", {}, ""});
    ASSERT_TRUE(answer.has_value()) << given;
    EXPECT_EQ(seen().back().method, on_wire);
  }
  // Methods are matched whole, without trimming, so "GET " fails. The explicit length 4 keeps the
  // NUL in the last string; without it the string would be a plain GET and be accepted.
  for (const std::string& refused : std::vector<std::string>{
           "HEAD", "OPTIONS", "options", "", "GET ", "TRACE", "CONNECT", std::string("GET\0", 4)}) {
    auto answer = send(ApiRequest{refused, base_ + "/v1/m", {}, {}});
    ASSERT_FALSE(answer.has_value()) << refused;
    EXPECT_EQ(answer.error(), ApiRequestError::NotSent);
  }
  // Still five after the refusals, so none of them reached a recording route.
  EXPECT_EQ(seen().size(), sent.size());
}

// Names are matched without regard to case but sent as the page spelt them. The request mixes the
// six allowed names with ones the client or server side owns, and with " accept", whose leading
// space makes it a different name.
TEST_F(ApiRequestTest, PassesSixHeadersInThePagesSpellingAndDropsTheRest) {
  ApiRequest request{"POST",
                     base_ + "/v1/h",
                     {{"Content-Type", "application/json"},
                      {"X-Quorvane-Request", "1"},
                      {"authorization", "Bearer abc"},
                      {"X-OV-Visitor", "v1"},
                      {"x-ov-session", "s1"},
                      {"ACCEPT", "application/json"},
                      {"Cookie", "session=1"},
                      {"User-Agent", "page"},
                      {"Accept-Encoding", "identity"},
                      {" accept", "text/html"},
                      {"Host", "evil.test"},
                      {"x-quorvane-workspace", "w"}},
                     "{}"};
  ASSERT_TRUE(send(request).has_value());
  const auto headers = seen().back().headers;
  // Compares the exact spelling, so a header that was passed on under a normalised name counts as
  // missing.
  const auto value_of = [&](const std::string& name) -> std::optional<std::string> {
    for (const auto& [n, v] : headers) {
      if (n == name) return v;
    }
    return std::nullopt;
  };
  // Ignores case, so a dropped header cannot slip through under another spelling. The cast to
  // unsigned char matters because std::tolower is undefined for negative values.
  const auto has_ci = [&](const std::string& lower) {
    for (const auto& [n, v] : headers) {
      std::string l = n;
      for (auto& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (l == lower) return true;
    }
    return false;
  };
  EXPECT_EQ(value_of("Content-Type"), "application/json");
  EXPECT_EQ(value_of("X-Quorvane-Request"), "1");
  EXPECT_EQ(value_of("authorization"), "Bearer abc");
  EXPECT_EQ(value_of("X-OV-Visitor"), "v1");
  EXPECT_EQ(value_of("x-ov-session"), "s1");
  EXPECT_EQ(value_of("ACCEPT"), "application/json");
  EXPECT_FALSE(has_ci("cookie"));
  EXPECT_FALSE(has_ci("x-quorvane-workspace"));
  // The HTTP client may send these three headers itself, so the test asks that the page's values
  // are gone, not that the headers are absent.
  EXPECT_NE(value_of("User-Agent"), "page");
  EXPECT_NE(value_of("Accept-Encoding"), "identity");
  EXPECT_NE(value_of("Host"), "evil.test");
}

TEST_F(ApiRequestTest, RefusesHeaderValuesHttpCannotCarry) {
  // A line break would end the header and let the rest be read as a new one, here a Cookie. The
  // length 3 keeps the NUL inside its value instead of ending the string at "a".
  for (const std::string& value :
       std::vector<std::string>{"a\r\nCookie: x", "a\nb", std::string("a\0b", 3), "a\x01"}) {
    auto answer = send(ApiRequest{"GET", base_ + "/v1/h", {{"authorization", value}}, {}});
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), ApiRequestError::NotSent);
  }
  // A dropped header is not looked at.
  EXPECT_TRUE(send(ApiRequest{"GET", base_ + "/v1/h", {{"Cookie", "a\r\nb"}}, {}}).has_value());
  // The single request is the one with the dropped Cookie; the four bad authorization values were
  // stopped before sending.
  EXPECT_EQ(seen().size(), 1u);
}

// An empty string must send a Content-Length and nullopt must not, which the two DELETE rows show
// side by side. The PUT row holds two bytes above ASCII to show that the body arrives byte for
// byte.
TEST_F(ApiRequestTest, SendsAnEmptyBodyOrNoneAsGiven) {
  struct Case {
    std::string method;
    std::optional<std::string> body;
    bool has_length;
  };
  // (Body-less POST, PUT and PATCH are left out: the test server reads their body to the end of
  // the connection.)
  for (const auto& c : std::vector<Case>{{"POST", "", true},
                                         {"DELETE", "", true},
                                         {"DELETE", std::nullopt, false},
                                         {"GET", std::nullopt, false},
                                         {"PUT", "caf\xc3\xa9", true},
                                         {"PATCH", "{\"a\":1}", true}}) {
    ASSERT_TRUE(send(ApiRequest{c.method, base_ + "/v1/b", {}, c.body}).has_value());
    const auto last = seen().back();
    EXPECT_EQ(last.method, c.method);
    EXPECT_EQ(last.has_content_length, c.has_length) << c.method;
    EXPECT_EQ(last.body, c.body.value_or(""));
  }
}

// Any status the server returns is a value for the caller; the error side is kept for requests
// that were refused or got no usable answer.
TEST_F(ApiRequestTest, ErrorAndRedirectStatusesAreAnswers) {
  auto missing = send(get("/missing"));
  ASSERT_TRUE(missing.has_value());
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->content_type, "application/json");
  EXPECT_EQ(decoded(*missing), R"({"error":"not_found","message":"No such company."})");

  auto moved = send(get("/moved"));
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->status, 302);
  // No visit to the target means the 302 was handed back rather than followed.
  EXPECT_EQ(elsewhere_hits_.load(), 0);

  auto gone = send(ApiRequest{"DELETE", base_ + "/gone", {}, {}});
  ASSERT_TRUE(gone.has_value());
  EXPECT_EQ(gone->status, 204);
  // An answer without content gives empty strings for the type and the body, while the missing
  // workspace header gives nullopt.
  EXPECT_EQ(gone->content_type, "");
  EXPECT_EQ(gone->body_base64, "");
  EXPECT_EQ(gone->workspace_id, std::nullopt);
}

// Uses all 256 byte values, so cutting at a NUL or treating the body as text would change the
// result.
TEST_F(ApiRequestTest, CarriesEveryByteAsStandardBase64) {
  auto answer = send(get("/bytes"));
  ASSERT_TRUE(answer.has_value());
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(answer->body_base64, base64::encode(all));
  // Compares the serialised text, which fixes the key names, their order and the null written for
  // a missing workspace id.
  EXPECT_EQ(to_json(*answer).dump(),
            R"({"status":200,"contentType":"application/octet-stream","bodyBase64":")" +
                base64::encode(all) + R"(","workspaceId":null})");
}

// The limit itself is allowed and one byte more fails the whole request instead of cutting the
// body. The gzip route shows that decoded bytes are counted, as its transfer is far smaller than
// the limit.
TEST_F(ApiRequestTest, CapsTheDecodedBodyAt32MiB) {
  for (const char* kind : {"/size/", "/gzip/"}) {
    auto exact = send(get(kind + std::to_string(kMaxApiBodyBytes)));
    ASSERT_TRUE(exact.has_value()) << kind;
    // Base64 turns each started group of three bytes into four characters: 4 bytes give (4 + 2) /
    // 3 * 4 = 8 in integer arithmetic.
    EXPECT_EQ(exact->body_base64.size(), (kMaxApiBodyBytes + 2) / 3 * 4);
    auto over = send(get(kind + std::to_string(kMaxApiBodyBytes + 1)));
    ASSERT_FALSE(over.has_value()) << kind;
    EXPECT_EQ(over.error(), ApiRequestError::NotSent);
  }
}

TEST_F(ApiRequestTest, ReadsContentTypeAndWorkspaceId) {
  struct Case {
    std::string query;
    std::string content_type;
    std::optional<std::string> workspace;
  };
  // A type with a non-ASCII byte reads as empty. Workspace ids come back in lower case; braces,
  // missing hyphens and the letter g each give nullopt. The row ending in "-" has the right length
  // and the right characters, but one hyphen in the wrong place.
  const std::vector<Case> cases = {
      {"type=text/plain%3B%20charset%3Dutf-8", "text/plain; charset=utf-8", std::nullopt},
      {"type=text%2F%C3%A9", "", std::nullopt},
      {"workspace=0F8FAD5B-D9CB-469F-A165-70867728950E", "",
       "0f8fad5b-d9cb-469f-a165-70867728950e"},
      {"workspace=0f8fad5b-d9cb-469f-a165-70867728950e", "",
       "0f8fad5b-d9cb-469f-a165-70867728950e"},
      {"workspace=%7B0f8fad5b-d9cb-469f-a165-70867728950e%7D", "", std::nullopt},
      {"workspace=0f8fad5bd9cb469fa16570867728950e", "", std::nullopt},
      {"workspace=0f8fad5b-d9cb-469f-a165-70867728950g", "", std::nullopt},
      {"workspace=0f8fad5b-d9cb-469f-a16570867728950e-", "", std::nullopt},
      {"workspace=", "", std::nullopt},
  };
  for (const auto& c : cases) {
    auto answer = send(get("/headers?" + c.query));
    ASSERT_TRUE(answer.has_value()) << c.query;
    // The workspace rows set no type on the server, so the empty value in their table entry is a
    // filler and is not compared.
    if (c.query.starts_with("type=")) {
      EXPECT_EQ(answer->content_type, c.content_type) << c.query;
    }
    EXPECT_EQ(answer->workspace_id, c.workspace) << c.query;
  }
}

// The refused values differ from the accepted form in one way each: 36 hex digits with no hyphens,
// a last group one digit short, and underscores where hyphens belong.
TEST(WorkspaceId, AcceptsOnlyThe36CharacterForm) {
  EXPECT_EQ(workspace_id_from_header("ABCDEF01-2345-6789-ABCD-EF0123456789"),
            "abcdef01-2345-6789-abcd-ef0123456789");
  EXPECT_EQ(workspace_id_from_header("abcdef0123456789abcdef0123456789abcd"), std::nullopt);
  EXPECT_EQ(workspace_id_from_header("abcdef01-2345-6789-abcd-ef012345678"), std::nullopt);
  EXPECT_EQ(workspace_id_from_header("abcdef01_2345_6789_abcd_ef0123456789"), std::nullopt);
}

TEST_F(ApiRequestTest, FailsWhenTheTimeLimitPasses) {
  auto settings = api_client_settings();
  // Far below the 10 seconds the stall route can wait, so the client's limit has to end the
  // request. The result is NotSent even though the server may already have the request.
  settings.overall_timeout = 300ms;
  auto answer = send(get("/stall"), settings);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), ApiRequestError::NotSent);
}

// The inner scope ends the server before the request is made, and its port number is kept as an
// address to be refused.
TEST(ApiRequestTransport, ARefusedConnectionIsNotSent) {
  int port = 0;
  {
    testing::LoopbackHttpServer closed;
    closed.start();
    port = closed.port();
  }
  // The request URL lies under this base, so it passes the URL gate and the error has to come from
  // the connection, not from OutsideApiBase.
  const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/api";
  auto answer = perform_api_request(base, ApiRequest{"GET", base + "/v1/x", {}, {}});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), ApiRequestError::NotSent);
}

// The array form holds method, URL, headers and body in that order. Reading leaves the method as
// given; upper-casing belongs to sending.
TEST(ApiRequestArgument, ReadsTheObjectAndTheFourElementArray) {
  auto object = read_api_request(
      Json::parse(R"({"method":"get","url":"u","headers":[["a","b"]],"extra":1})"));
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(object->method, "get");
  EXPECT_EQ(object->headers.size(), 1u);
  // A missing body and an empty one stay distinct here, because sending treats them differently.
  EXPECT_EQ(object->body, std::nullopt);

  auto with_body =
      read_api_request(Json::parse(R"({"method":"p","url":"u","headers":[],"body":""})"));
  ASSERT_TRUE(with_body.has_value());
  EXPECT_EQ(with_body->body, "");

  auto array = read_api_request(Json::parse(R"(["POST","u",[],null])"));
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(array->body, std::nullopt);

  // An object may leave out the body, but an array needs all four elements, with null for no body.
  // Headers must be a list of string pairs, so an object, a pair of the wrong length or a number
  // as value fails the whole argument.
  for (const char* bad : {
           R"(["GET","u",[]])",
           R"(["GET","u",[],null,1])",
           R"({"method":"GET","url":"u"})",
           R"({"method":1,"url":"u","headers":[]})",
           R"({"method":"GET","url":"u","headers":[["a"]]})",
           R"({"method":"GET","url":"u","headers":[["a","b","c"]]})",
           R"({"method":"GET","url":"u","headers":[["a",1]]})",
           R"({"method":"GET","url":"u","headers":{"a":"b"}})",
           R"({"method":"GET","url":"u","headers":[],"body":1})",
           R"("GET")",
           R"(null)",
       }) {
    EXPECT_FALSE(read_api_request(Json::parse(bad)).has_value()) << bad;
  }
}

}  // namespace
}  // namespace quorvane::commands
