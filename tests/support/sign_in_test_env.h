#pragma once
// A complete stand-in world for the sign-in tests: an identity provider on 127.0.0.1, a browser
// that follows the authorize redirect to the loopback listener, an in-memory credential store,
// and an AppState wired to them.
#include <httplib.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake_credential_store.h"
#include "http/client.h"
#include "loopback_client.h"
#include "loopback_http_server.h"
#include "shell/app_state.h"
#include "shell/browser_launcher.h"
#include "url/url.h"

namespace quorvane::testing {

using FormParams = std::map<std::string, std::string>;

// emplace keeps the first value when a name occurs twice.
inline FormParams parse_form(std::string_view text) {
  FormParams params;
  for (auto& [name, value] : url::form_urldecode(text)) params.emplace(name, value);
  return params;
}

// The identity provider's authorize, token and revocation endpoints.
class IdentityProviderStandIn {
 public:
  struct Answer {
    int status = 200;
    std::string body;
  };

  IdentityProviderStandIn() {
    server_.server().Get(
        "/oauth/authorize", [this](const httplib::Request& req, httplib::Response& res) {
          std::lock_guard lock(mutex_);
          authorize_query = parse_form(query_of(req.target));
          const std::string redirect_uri = authorize_query["redirect_uri"];
          const std::string state = authorize_query["state"];
          // With state "abc" the default redirect carries "code=auth-code-1&state=abc", and
          // wrong_state turns the state into "not-abc". A refusal takes precedence over
          // wrong_state and returns the true state.
          const std::string query =
              refuse_consent ? "error=access_denied&state=" + state
                             : "code=" + code + "&state=" + (wrong_state ? "not-" + state : state);
          res.status = 302;
          res.set_header("Location", redirect_uri + "?" + query);
        });
    server_.server().Post(
        "/oauth/token", [this](const httplib::Request& req, httplib::Response& res) {
          std::lock_guard lock(mutex_);
          const FormParams form = parse_form(req.body);
          token_requests.push_back(form);
          // A form with no grant_type, or with another one, gets code_answer.
          const Answer& answer =
              form.count("grant_type") && form.at("grant_type") == "refresh_token" ? refresh_answer
                                                                                   : code_answer;
          res.status = answer.status;
          res.set_content(answer.body, "application/json");
        });
    server_.server().Post("/oauth/token/revoke",
                          [this](const httplib::Request& req, httplib::Response& res) {
                            std::lock_guard lock(mutex_);
                            revocation_requests.push_back(parse_form(req.body));
                            res.status = revocation_status;
                          });
    // Started last, once the handlers are registered and the fields they read are initialised.
    server_.start();
  }

  std::string issuer() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }

  // What the tests set before a run.
  std::string code = "auth-code-1";
  bool refuse_consent = false;
  bool wrong_state = false;
  Answer code_answer{200, token_body("issued-access", "issued-refresh", 3600)};
  Answer refresh_answer{200, token_body("refreshed-access", std::nullopt, 3600)};
  int revocation_status = 200;

  // What the provider saw (read after the run).
  FormParams authorize_query;
  // One entry per token request in order of arrival, code exchanges and refreshes alike.
  std::vector<FormParams> token_requests;
  std::vector<FormParams> revocation_requests;

  // Builds the JSON by joining text, so the tokens must need no escaping. With "a", nullopt and
  // 3600 it gives {"access_token":"a","token_type":"Bearer","expires_in":3600}, with no
  // refresh_token member at all.
  static std::string token_body(const std::string& access,
                                const std::optional<std::string>& refresh, int expires_in) {
    std::string body = R"({"access_token":")" + access + R"(","token_type":"Bearer")";
    if (refresh) body += R"(,"refresh_token":")" + *refresh + R"(")";
    return body + R"(,"expires_in":)" + std::to_string(expires_in) + "}";
  }

 private:
  static std::string query_of(const std::string& target) {
    const auto at = target.find('?');
    return at == std::string::npos ? std::string() : target.substr(at + 1);
  }

  std::mutex mutex_;
  // Declared last so that it is destroyed first: its destructor joins the server thread while the
  // mutex and the recorded fields still exist.
  LoopbackHttpServer server_;
};

// A browser that visits the authorize URL and follows its redirect to the loopback callback.
class FollowingBrowser : public shell::BrowserLauncher {
 public:
  // Does the whole visit on the caller's thread and returns after the callback exchange, which
  // waits up to 10 seconds for the listener to close the connection.
  bool open(const std::string& url) override {
    // Recorded before the checks, so a failed or abandoned launch is seen as well.
    opened_urls.push_back(url);
    if (!available) return false;
    if (!visit) return true;  // the user never comes back
    const auto parsed = url::parse(url);
    if (!parsed || !parsed->port) return false;
    httplib::Client provider("127.0.0.1", *parsed->port);
    // The path and query are already encoded; encoding them again could change what the provider
    // receives.
    provider.set_url_encode(false);
    const auto answer = provider.Get((parsed->pathname() + parsed->search()).c_str());
    // httplib does not follow redirects by default, so the 302 arrives here and its Location can
    // be read.
    if (!answer || answer->status != 302) return false;
    const auto callback = url::parse(answer->get_header_value("Location"));
    if (!callback || !callback->port) return false;
    page = round_trip(*callback->port, "GET " + callback->pathname() + callback->search() +
                                           " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Counts as opened even when the callback got no answer; page is then nullopt.
    return true;
  }

  bool available = true;
  bool visit = true;
  std::vector<std::string> opened_urls;
  std::optional<std::string> page;  // what the listener answered
};

// A fresh temporary folder, removed with everything in it.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-test-XXXXXX");
    // mkdtemp replaces the X characters in place, hence the writable string, and returns a pointer
    // into it that path_ copies.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    // A test may have taken rights away from the folder; without them remove_all could not list or
    // empty it. Errors go to the error_code, so the destructor does not throw on them.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct SignInWorld {
  SignInWorld() {
    state.oauth_config = std::make_shared<shell::OAuthConfig>(
        shell::OAuthConfig{provider.issuer(), "QvDesktopTest001"});
    state.http_agent = std::make_shared<http::Client>(http::ClientSettings{});
    // Just a path: neither the file nor its parent folder is created here, so a world begins
    // without them.
    state.automatic_sign_in_path = folder.path() / "io.quorvane.app" / "automatic-sign-in";
    state.credential_store = store;
    state.browser_launcher = browser;
  }

  // Seeds a saved sign-in without raising the store's write count. The values are joined into the
  // JSON unescaped, so they must hold no quotes or backslashes.
  void save(const std::string& access, const std::string& refresh, std::uint64_t expires_at) {
    store->put("Quorvane", "desktop-oauth",
               R"({"access_token":")" + access + R"(","refresh_token":")" + refresh +
                   R"(","expires_at_unix":)" + std::to_string(expires_at) + "}");
  }
  std::optional<std::string> saved() const { return store->get("Quorvane", "desktop-oauth"); }
  // Call from a thread that does not hold the lock.
  bool sign_in_lock_is_free() {
    if (!state.sign_in_lock.try_lock()) return false;
    state.sign_in_lock.unlock();
    return true;
  }

  IdentityProviderStandIn provider;
  TemporaryFolder folder;
  // The world keeps the concrete types while state shares the same objects, so a test can set
  // flags and read counters on what the code under test uses.
  std::shared_ptr<FakeCredentialStore> store = std::make_shared<FakeCredentialStore>();
  std::shared_ptr<FollowingBrowser> browser = std::make_shared<FollowingBrowser>();
  shell::AppState state;
};

}  // namespace quorvane::testing
