#include "http/client.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <mutex>

#include "core/text.h"

namespace quorvane::http {
namespace {

bool has_header(const Request& request, std::string_view name) {
  return std::ranges::any_of(request.headers, [&](const Header& h) {
    return equals_ascii_case_insensitive(h.name, name);
  });
}

// RFC 9110 token characters; anything else cannot be carried as a header name.
bool is_token(std::string_view name) {
  constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
  return !name.empty() && std::ranges::all_of(name, [&](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kExtra.find(c) != std::string_view::npos;
  });
}

// A value must not be able to end the header early or smuggle another one in.
bool is_carriable_value(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;
using Easy = std::unique_ptr<CURL, EasyDeleter>;

bool append(Slist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  list.release();
  list.reset(grown);
  return true;
}

struct Transfer {
  std::size_t max_body_bytes = 0;
  bool too_large = false;
  long head_status = 0;        // status of the answer whose head is being read
  bool head_complete = false;  // the final (non-1xx) answer's head has fully arrived
  Response response;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  // libcurl hands over the bytes after removing transfer and content coding, so this counts
  // the decoded body.
  if (n > transfer.max_body_bytes - transfer.response.body.size()) {
    transfer.too_large = true;
    return 0;
  }
  transfer.response.body.append(data, n);
  return n;
}

// libcurl asks this between its waits on the connection, at least once a second.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  auto& headers = transfer.response.headers;
  const std::size_t n = size * count;
  const std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new status line: whatever came before belonged to an interim (1xx) answer.
    headers.clear();
    const auto space = line.find(' ');
    transfer.head_status = 0;
    if (space != std::string_view::npos && line.size() >= space + 4) {
      std::from_chars(line.data() + space + 1, line.data() + space + 4, transfer.head_status);
    }
    return n;
  }
  if (trim_ows(line).empty()) {
    transfer.head_complete = transfer.head_status >= 200;
    return n;
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    headers.push_back(
        Header{std::string(line.substr(0, colon)), std::string(trim_ows(line.substr(colon + 1)))});
  }
  return n;
}

}  // namespace

std::optional<std::string_view> Response::header(std::string_view name) const {
  for (const auto& h : headers) {
    if (equals_ascii_case_insensitive(h.name, name)) return std::string_view(h.value);
  }
  return std::nullopt;
}

struct Client::Impl {
  // Idle handles kept for reuse. Each keeps its own open connections, and a handle serves one
  // request at a time, so a connection is never in the hands of two threads at once (libcurl
  // does not support a connection cache shared between concurrent threads).
  static constexpr std::size_t kMaxIdleHandles = 4;

  ClientSettings settings;
  // Name look-ups and TLS sessions, which libcurl can share between threads under these locks.
  CURLSH* share = nullptr;
  // One mutex per kind of shared data, as libcurl asks for.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  std::mutex idle_mutex;
  std::vector<Easy> idle;  // guarded by idle_mutex

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Impl*>(user)->locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Impl*>(user)->locks[static_cast<std::size_t>(data)].unlock();
  }

  // A handle for one request: an idle one with its connections, or a new one.
  Easy take() {
    if (settings.reuse_connections) {
      std::lock_guard guard(idle_mutex);
      if (!idle.empty()) {
        Easy easy = std::move(idle.back());
        idle.pop_back();
        return easy;
      }
    }
    Easy easy(curl_easy_init());
    if (easy && share != nullptr) curl_easy_setopt(easy.get(), CURLOPT_SHARE, share);
    return easy;
  }

  // Keeps the handle for a later request, unless enough are kept already. Its options are
  // cleared first, so that it points into no finished call; its connections and share stay.
  void give_back(Easy easy) {
    if (!settings.reuse_connections) return;
    curl_easy_reset(easy.get());
    std::lock_guard guard(idle_mutex);
    if (idle.size() < kMaxIdleHandles) idle.push_back(std::move(easy));
  }
};

Client::Client(ClientSettings settings) : impl_(std::make_unique<Impl>()) {
  global_init_once();
  impl_->settings = settings;
  if (settings.reuse_connections) {
    impl_->share = curl_share_init();
    if (impl_->share != nullptr) {
      curl_share_setopt(impl_->share, CURLSHOPT_LOCKFUNC, &Impl::lock);
      curl_share_setopt(impl_->share, CURLSHOPT_UNLOCKFUNC, &Impl::unlock);
      curl_share_setopt(impl_->share, CURLSHOPT_USERDATA, impl_.get());
      curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
      curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
  }
}

Client::~Client() {
  // The handles go before the share they use.
  impl_->idle.clear();
  if (impl_->share != nullptr) curl_share_cleanup(impl_->share);
}

const ClientSettings& Client::settings() const { return impl_->settings; }

std::expected<Response, TransportError> Client::send(const Request& request) const {
  return perform(request, false);
}

std::expected<Response, TransportError> Client::send_keeping_status(const Request& request) const {
  return perform(request, true);
}

std::expected<Response, TransportError> Client::perform(const Request& request,
                                                        bool keep_status) const {
  const ClientSettings& settings = impl_->settings;
  if (settings.stop.stop_requested()) return std::unexpected(TransportError::Failed);
  for (const auto& h : request.headers) {
    if (!is_token(h.name) || !is_carriable_value(h.value)) {
      return std::unexpected(TransportError::Failed);
    }
  }
  if (request.method.empty() || !is_token(request.method)) {
    return std::unexpected(TransportError::Failed);
  }

  Easy easy = impl_->take();
  if (!easy) return std::unexpected(TransportError::Failed);
  CURL* e = easy.get();

  Slist headers;
  bool ok = true;
  for (const auto& h : request.headers) {
    // "Name;" is libcurl's way of sending a header with an empty value.
    ok = ok && append(headers, h.value.empty() ? h.name + ";" : h.name + ": " + h.value);
  }
  if (!has_header(request, "accept")) ok = ok && append(headers, "accept: */*");
  // Keep libcurl from adding headers of its own to requests with a body.
  if (request.body && !has_header(request, "content-type"))
    ok = ok && append(headers, "Content-Type:");
  if (!has_header(request, "expect")) ok = ok && append(headers, "Expect:");
  if (!ok) return std::unexpected(TransportError::Failed);

  Transfer transfer;
  transfer.max_body_bytes = settings.max_body_bytes;

  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.overall_timeout.count()));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(settings.connect_timeout.count()));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  if (!has_header(request, "accept-encoding")) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  if (settings.stop.stop_possible()) {
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &settings.stop);
  }
  if (request.body) {
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body->data());
  }
  if (request.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (!settings.reuse_connections) {
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
  }

  const CURLcode result = curl_easy_perform(e);
  long status = 0;
  if (result == CURLE_OK) curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  impl_->give_back(std::move(easy));

  if (keep_status && transfer.head_complete && (transfer.too_large || result != CURLE_OK)) {
    transfer.response.status = transfer.head_status;
    transfer.response.body.clear();
    transfer.response.body_unreadable = true;
    return std::move(transfer.response);
  }
  if (transfer.too_large) return std::unexpected(TransportError::BodyTooLarge);
  if (result == CURLE_OPERATION_TIMEDOUT) return std::unexpected(TransportError::TimedOut);
  if (result != CURLE_OK) return std::unexpected(TransportError::Failed);
  transfer.response.status = status;
  return std::move(transfer.response);
}

}  // namespace quorvane::http
