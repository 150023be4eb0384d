/*
 * Runs an HTTP server whose single handler serves both POST endpoints: it records the request,
 * picks the answer set for that path, waits if a delay is set, then replies. Tests change answers
 * and read the records from their own thread while the server's threads run the handler, so both
 * sides go through the mutex. An answer stays in force for later requests until it is replaced.
 */
#pragma once
// A stand-in identity provider on 127.0.0.1: records every request to its token and revocation
// endpoints and answers them with what the test set up.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "loopback_http_server.h"
#include "shell/app_state.h"

namespace quorvane::testing {

struct RecordedRequest {
  std::string path;
  std::string content_type;
  std::string accept;
  std::string body;
};

struct ProviderAnswer {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

class FakeIdentityProvider {
 public:
  FakeIdentityProvider() {
    const auto handle = [this](const httplib::Request& request, httplib::Response& response) {
      ProviderAnswer answer;
      std::chrono::milliseconds delay{};
      {
        // Recording and choosing happen under one lock, before the delay, so request_count already
        // includes requests that are still waiting for their answer.
        std::lock_guard lock(mutex_);
        requests_.push_back(RecordedRequest{request.path, request.get_header_value("content-type"),
                                            request.get_header_value("accept"), request.body});
        answer = request.path == "/oauth/token/revoke" ? revocation_answer_ : token_answer_;
        delay = delay_;
      }
      // Sleeps on copies after the lock is released; sleeping under it would make concurrent
      // requests queue and block the test's own calls.
      if (delay.count() > 0) std::this_thread::sleep_for(delay);
      response.status = answer.status;
      response.set_content(answer.body, answer.content_type);
    };
    server_.server().Post("/oauth/token", handle);
    server_.server().Post("/oauth/token/revoke", handle);
    server_.start();
  }

  // The server must stop here: server_ is declared first and so destroyed last, after the mutex
  // and records its handler uses.
  ~FakeIdentityProvider() { server_.stop(); }

  void answer_token(int status, std::string body) {
    std::lock_guard lock(mutex_);
    token_answer_ = ProviderAnswer{status, std::move(body)};
  }
  void answer_revocation(int status, std::string body = {}) {
    std::lock_guard lock(mutex_);
    revocation_answer_ = ProviderAnswer{status, std::move(body)};
  }
  // Holds every answer back, so that concurrent callers surely overlap.
  void delay_answers(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t request_count() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }

  // An empty path gives the bare origin with no trailing slash.
  std::string issuer() const { return server_.url(""); }
  std::shared_ptr<const shell::OAuthConfig> config(
      std::string client_id = "QvDesktop2026Cli") const {
    return std::make_shared<const shell::OAuthConfig>(shell::OAuthConfig{issuer(), client_id});
  }

 private:
  LoopbackHttpServer server_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  ProviderAnswer token_answer_{200, "{}"};
  ProviderAnswer revocation_answer_{200, ""};
  std::chrono::milliseconds delay_{};
};

}  // namespace quorvane::testing
