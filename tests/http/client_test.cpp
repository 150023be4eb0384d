/*
 * Drives the HTTP client over real loopback connections and checks what a send gives back: a
 * response, whatever its status, or a transport error. Most tests share a fixture that registers
 * its routes and starts a new server for each test, with sizes and statuses taken from the request
 * path so that one handler serves many cases. Where a well-behaved server is no use, a raw socket
 * server, a silent server or a bound port that never listens takes its place. A test sets the
 * client's options when it constructs it, asserts that the result has the expected kind, and only
 * then reads the status, headers, body or error.
 */
#include "http/client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <thread>

#include "loopback_http_server.h"
#include "silent_server.h"

namespace quorvane::http {
namespace {

using namespace std::chrono_literals;
using quorvane::testing::LoopbackHttpServer;

// Window bits of 15 + 16 make zlib write a gzip header and trailer instead of the zlib ones, which
// is what Content-Encoding: gzip calls for.
std::string gzip(const std::string& plain) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case size for this stream, so the single deflate call with
  // Z_FINISH has room to finish. The string is cut to total_out afterwards, or padding zeros would
  // follow the gzip data.
  std::string out(deflateBound(&stream, plain.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  stream.avail_in = static_cast<uInt>(plain.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

Request get(std::string url) { return Request{"GET", std::move(url), {}, std::nullopt}; }

class HttpClientTest : public ::testing::Test {
 protected:
  // Every route is registered before start(), so no request can meet a half-filled route table.
  // GoogleTest builds a new fixture for each test, so no server state passes from one test to the
  // next.
  void SetUp() override {
    auto& s = server_.server();
    // matches[1] is the number captured from the path: /status/404 answers 404. Only 302 gets a
    // Location header, while the body is set for every status.
    s.Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      if (res.status == 302) res.set_header("Location", "/elsewhere");
      res.set_content("status body", "text/plain");
    });
    // The target of the 302 above. A client that followed the redirect would come back with the
    // body "followed" instead of the 302 itself.
    s.Get("/elsewhere", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("followed", "text/plain");
    });
    s.Get("/bytes/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "application/octet-stream");
    });
    // 5000 bytes is over the 4096-byte limit of the test that uses this route, whatever status the
    // path asks for.
    s.Get("/big/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content(std::string(5000, 'b'), "text/plain");
    });
    s.Get("/gzip/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      // The number in the path is the decoded size; a run of one letter compresses to far less.
      const std::string plain(std::stoul(req.matches[1]), 'z');
      res.set_header("Content-Encoding", "gzip");
      res.set_content(gzip(plain), "text/plain");
    });
    // Answers with the request as the server saw it: the method line, one "name=value" line per
    // header, then the body last, so that a test can match the end of the text against the body
    // alone.
    const auto echo = [](const httplib::Request& req, httplib::Response& res) {
      std::string text = req.method + "\n";
      for (const auto& [name, value] : req.headers) {
        // cpp-httplib puts these four entries among the headers itself; the client did not send
        // them.
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" &&
            name != "LOCAL_PORT") {
          text += name + "=" + value + "\n";
        }
      }
      text += "body=" + req.body;
      res.set_content(text, "text/plain");
    };
    s.Get("/echo", echo);
    s.Post("/echo", echo);
    s.Put("/echo", echo);
    s.Patch("/echo", echo);
    s.Delete("/echo", echo);
    // Five times the 300 ms limit of the timeout test, so the limit runs out well before the
    // answer.
    s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(1500ms);
      res.set_content("late", "text/plain");
    });
    // The client's source port identifies its connection: requests on the same connection report
    // the same number.
    s.Get("/port", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    server_.start();
  }

  LoopbackHttpServer server_;
};

TEST_F(HttpClientTest, StatusesAreAnswersAndRedirectsAreNotFollowed) {
  Client client({});
  for (int status : {200, 204, 302, 404, 500}) {
    const auto response = client.send(get(server_.url("/status/" + std::to_string(status))));
    ASSERT_TRUE(response) << status;
    EXPECT_EQ(response->status, status);
    if (status == 302) {
      // The Location header is handed to the caller, and the body is that of the 302, not of
      // /elsewhere.
      EXPECT_EQ(response->header("location"), "/elsewhere");
      EXPECT_EQ(response->body, "status body");
    }
  }
}

TEST_F(HttpClientTest, ResponseHeadersAreLookedUpWithoutCase) {
  Client client({});
  const auto response = client.send(get(server_.url("/status/404")));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->header("CONTENT-TYPE"), "text/plain");
  // A missing header gives nullopt, which a caller can tell from a header with an empty value.
  EXPECT_EQ(response->header("x-missing"), std::nullopt);
}

TEST_F(HttpClientTest, BodyLimitCountsTheDecodedBytes) {
  constexpr std::size_t kLimit = 4096;
  Client client({.max_body_bytes = kLimit});
  struct Case {
    std::string path;
    // nullopt means that the send must succeed.
    std::optional<TransportError> error;
  };
  // The limit is inclusive: 4096 bytes pass and 4097 fail, plain or compressed alike.
  const Case cases[] = {
      {"/bytes/4096", std::nullopt},
      {"/bytes/4097", TransportError::BodyTooLarge},
      {"/gzip/4096", std::nullopt},
      // Compresses to far fewer bytes than the limit, but decodes to more.
      {"/gzip/4097", TransportError::BodyTooLarge},
      {"/gzip/1000000", TransportError::BodyTooLarge},
  };
  for (const auto& c : cases) {
    const auto response = client.send(get(server_.url(c.path)));
    if (c.error) {
      ASSERT_FALSE(response) << c.path;
      EXPECT_EQ(response.error(), *c.error) << c.path;
    } else {
      ASSERT_TRUE(response) << c.path;
      // Both cases that succeed decode to exactly the limit, so one expected size serves them.
      EXPECT_EQ(response->body.size(), kLimit) << c.path;
    }
  }
}

TEST_F(HttpClientTest, OverLimitBodyCanStillGiveTheStatus) {
  Client client({.max_body_bytes = 4096});
  for (int status : {200, 302, 500}) {
    const auto response =
        client.send_keeping_status(get(server_.url("/big/" + std::to_string(status))));
    ASSERT_TRUE(response) << status;
    EXPECT_EQ(response->status, status);
    // The 5000-byte body is dropped whole rather than cut at 4096 bytes, and the flag tells this
    // empty body from one the server really sent empty.
    EXPECT_TRUE(response->body_unreadable);
    EXPECT_EQ(response->body, "");
  }
  // A body exactly at the limit is kept whole and the flag stays clear.
  const auto fits = client.send_keeping_status(get(server_.url("/bytes/4096")));
  ASSERT_TRUE(fits);
  EXPECT_FALSE(fits->body_unreadable);
  EXPECT_EQ(fits->body.size(), 4096u);
}

// Accepts one connection on 127.0.0.1, reads the request head, writes `answer` and closes.
class OneShotRawServer {
 public:
  // The port in the zeroed address is 0, so the kernel picks a free one and getsockname reads it
  // back. The socket already listens before the thread starts, so a client may connect as soon as
  // the constructor returns, even if accept has not been reached.
  explicit OneShotRawServer(std::string answer) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 1);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this, answer = std::move(answer)] {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      std::string head;
      char buffer[1024];
      // The blank line may be split between two reads, so the search covers all the bytes gathered
      // so far. A closed or failed connection ends the loop too.
      while (head.find("\r\n\r\n") == std::string::npos) {
        const auto n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        head.append(buffer, static_cast<std::size_t>(n));
      }
      ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(connection);
    });
  }
  // The thread sits in accept until a client connects, so a server must get its one connection
  // before it is destroyed, or the join does not return. The listener is closed only after the
  // join because the thread uses it.
  ~OneShotRawServer() {
    thread_.join();
    ::close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int listener_ = -1;
  unsigned short port_ = 0;
  std::thread thread_;
};

TEST(HttpClientBrokenBody, KeepsTheStatusOnlyWhenAskedAndOnlyOnceTheHeadArrived) {
  struct Case {
    const char* name;
    std::string answer;
    bool status_kept;  // with send_keeping_status
    // Compared only when status_kept is true.
    long status;
  };
  // The first answer promises 100 bytes and sends 10. The second delivers all 4 promised bytes,
  // but "nope" is not gzip. The third closes the connection without even a status line, so there
  // is no status to keep.
  const Case cases[] = {
      {"body broken off", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789", true, 200},
      {"bad gzip", "HTTP/1.1 503 No\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\nnope",
       true, 503},
      {"nothing at all", "", false, 0},
  };
  for (const auto& c : cases) {
    Client client({.overall_timeout = 5s});
    {
      // Each server answers a single connection, so the two sends need one each. The inner block
      // joins the first server's thread before the second starts.
      OneShotRawServer server(c.answer);
      const auto plain = client.send(get(server.url()));
      EXPECT_FALSE(plain) << c.name;
    }
    OneShotRawServer server(c.answer);
    const auto kept = client.send_keeping_status(get(server.url()));
    ASSERT_EQ(kept.has_value(), c.status_kept) << c.name;
    if (kept) {
      EXPECT_EQ(kept->status, c.status) << c.name;
      EXPECT_TRUE(kept->body_unreadable) << c.name;
      EXPECT_EQ(kept->body, "") << c.name;
    }
  }
}

TEST_F(HttpClientTest, GzipIsRequestedAndDecodedOnlyWhenTheCallerDidNotAskForAnEncoding) {
  Client client({});
  // The request names no headers, so the two that are looked for in the echo were added by the
  // client.
  const auto asked = client.send(get(server_.url("/echo")));
  ASSERT_TRUE(asked);
  EXPECT_NE(asked->body.find("Accept-Encoding=gzip\n"), std::string::npos) << asked->body;
  EXPECT_NE(asked->body.find("accept=*/*\n"), std::string::npos) << asked->body;

  const auto decoded = client.send(get(server_.url("/gzip/10")));
  ASSERT_TRUE(decoded);
  // Ten plain letters show that the caller gets the decoded body, not the gzip bytes.
  EXPECT_EQ(decoded->body, std::string(10, 'z'));
}

TEST_F(HttpClientTest, HeadersAreSentInTheGivenSpellingWithoutAddedDefaults) {
  Client client({});
  Request request{"POST",
                  server_.url("/echo"),
                  {{"Content-Type", "application/json"},
                   {"X-Quorvane-Request", "1"},
                   {"Accept", "application/json"}},
                  std::string("{}")};
  const auto response = client.send(request);
  ASSERT_TRUE(response);
  const auto& body = response->body;
  // Names are searched with their exact case, so a client that changed the spelling would fail
  // here.
  EXPECT_NE(body.find("Content-Type=application/json\n"), std::string::npos) << body;
  EXPECT_NE(body.find("X-Quorvane-Request=1\n"), std::string::npos) << body;
  EXPECT_NE(body.find("Accept=application/json\n"), std::string::npos) << body;
  EXPECT_EQ(body.find("*/*"), std::string::npos) << body;
  EXPECT_EQ(body.find("Expect"), std::string::npos) << body;
  EXPECT_NE(body.find("body={}"), std::string::npos) << body;
}

TEST_F(HttpClientTest, MethodsAndBodies) {
  Client client({});
  struct Case {
    std::string method;
    std::optional<std::string> body;
    std::string expected_content_length;  // "" when the header must be absent
  };
  // An empty string and nullopt are different bodies: POST with an empty string must send
  // Content-Length: 0, while nullopt must send no length at all.
  const Case cases[] = {
      {"POST", std::string(), "0"},
      // (POST without a body is left out: the test server waits for a body it never gets.)
      {"PUT", std::string("abc"), "3"},
      {"PATCH", std::string("x"), "1"},
      {"DELETE", std::nullopt, ""},
      {"GET", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto response = client.send(Request{c.method, server_.url("/echo"), {}, c.body});
    ASSERT_TRUE(response) << c.method;
    const auto& text = response->body;
    EXPECT_TRUE(text.starts_with(c.method + "\n")) << text;
    const bool has_length = text.find("Content-Length=") != std::string::npos;
    if (c.expected_content_length.empty()) {
      EXPECT_FALSE(has_length) << text;
    } else {
      EXPECT_NE(text.find("Content-Length=" + c.expected_content_length + "\n"), std::string::npos)
          << text;
      // The client must not make up a content type for a body that the caller gave none.
      EXPECT_EQ(text.find("Content-Type="), std::string::npos) << text;
      // Every case that expects a length has a body, so the dereference is valid here.
      EXPECT_TRUE(text.ends_with("body=" + *c.body)) << text;
    }
  }
}

TEST_F(HttpClientTest, HeadersThatHttpCannotCarryFailWithoutSending) {
  Client client({});
  // The names have a leading space, a colon or no characters; the last value holds a line break
  // that would otherwise start a second header, "Injected: 1". The route itself works, so the
  // failure comes from the header.
  for (const Header& header : std::initializer_list<Header>{
           {" Accept", "x"}, {"Bad:Name", "x"}, {"", "x"}, {"X-Ok", "a\r\nInjected: 1"}}) {
    Request request = get(server_.url("/echo"));
    request.headers.push_back(header);
    const auto response = client.send(request);
    ASSERT_FALSE(response) << header.name;
    EXPECT_EQ(response.error(), TransportError::Failed);
  }
}

TEST_F(HttpClientTest, OverallTimeoutGivesTimedOut) {
  Client client({.overall_timeout = 300ms});
  const auto response = client.send(get(server_.url("/slow")));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error(), TransportError::TimedOut);
}

// Closing the application must not wait for a service that never answers: the stop ends a request
// in flight long before its time limit, and a request after the stop is not sent at all.
TEST(HttpClientStop, TheStopEndsARequestInFlightAndRefusesLaterOnes) {
  const quorvane::testing::SilentServer silent;
  ASSERT_NE(silent.port(), 0);
  for (const bool reuse : {false, true}) {
    std::stop_source stop;
    Client client({.overall_timeout = 60s, .reuse_connections = reuse, .stop = stop.get_token()});
    // The outer optional tells "the thread stored no result" from a stored error. It is written on
    // the sender thread and read only after join, which orders the two.
    std::optional<std::expected<Response, TransportError>> in_flight;
    std::thread sender([&] { in_flight = client.send(get(silent.url("/never"))); });
    // Gives the sender time to be waiting for the answer, so that the stop meets a request in
    // flight.
    std::this_thread::sleep_for(300ms);
    const auto stopped_at = std::chrono::steady_clock::now();
    stop.request_stop();
    sender.join();
    // Ten seconds leaves room for a slow machine and is still far below the 60 s limit, so passing
    // means that the stop ended the request.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 10s) << "it waited for the limit";
    ASSERT_TRUE(in_flight.has_value());
    ASSERT_FALSE(*in_flight);
    // A stop is reported as Failed; TimedOut is kept for the time limit.
    EXPECT_EQ(in_flight->error(), TransportError::Failed);

    const auto later = client.send(get(silent.url("/never")));
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error(), TransportError::Failed);
  }
}

TEST_F(HttpClientTest, RefusedConnectionAndUnusableUrlsFail) {
  // A bound socket that never listens: connections to it are refused, and no other process can
  // take the port while the test runs.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  const std::string dead = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

  Client client({});
  // Nobody listens, no URL at all, and a scheme other than HTTP: the caller sees the same Failed
  // for each.
  for (const auto& url : {dead, std::string("not a url"), std::string("file:///etc/hostname")}) {
    const auto response = client.send(get(url));
    ASSERT_FALSE(response) << url;
    EXPECT_EQ(response.error(), TransportError::Failed) << url;
  }
  ::close(fd);
}

TEST_F(HttpClientTest, ProxySettingsInTheEnvironmentAreIgnored) {
  // A client that honoured any of these would send its request to port 9 instead of the test
  // server. The no_proxy variables are removed as well, because they could exempt the loopback
  // address and let the test pass without proving anything.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
    ::setenv(name, "http://127.0.0.1:9", 1);
  }
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  for (bool reuse : {false, true}) {
    Client client({.reuse_connections = reuse});
    const auto response = client.send(get(server_.url("/status/200")));
    ASSERT_TRUE(response) << reuse;
    EXPECT_EQ(response->status, 200);
  }
  // The environment belongs to the whole process, so it is cleaned up for the tests that run
  // later.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
}

TEST_F(HttpClientTest, ConnectionsAreReusedOnlyWhenAskedFor) {
  // Counts the distinct source ports over three requests from one client: 1 means that they shared
  // a connection, 3 that each opened its own.
  const auto ports_of_three_requests = [&](bool reuse) {
    Client client({.reuse_connections = reuse});
    std::set<std::string> ports;
    for (int i = 0; i < 3; ++i) {
      const auto response = client.send(get(server_.url("/port")));
      // EXPECT rather than ASSERT, because ASSERT leaves with a plain return and this lambda
      // returns a value.
      EXPECT_TRUE(response);
      if (response) ports.insert(response->body);
    }
    return ports.size();
  };
  EXPECT_EQ(ports_of_three_requests(true), 1u);
  EXPECT_EQ(ports_of_three_requests(false), 3u);
}

}  // namespace
}  // namespace quorvane::http
