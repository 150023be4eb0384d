// perform_api_request against a bare libcurl request to the same loopback server, for 1 KiB,
// 1 MiB and 32 MiB answers, and the peak memory of one 32 MiB call. Prints figures and ratios;
// asserts nothing.
//
// The server runs in a child process so that its copies of the bodies do not count in the
// memory figures.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "commands/api_request.h"
#include "core/base64.h"
#include "window/bridge.h"

#ifdef QUORVANE_BENCH_JSC
#include <jsc/jsc.h>
#endif

namespace {

using quorvane::commands::ApiRequest;
using quorvane::commands::perform_api_request;

constexpr long kSizes[] = {1024, 1024 * 1024, 32 * 1024 * 1024};
int g_port = 0;
#ifdef QUORVANE_BENCH_JSC
JSCContext* g_jsc_context = nullptr;
#endif

std::string base_url() { return "http://127.0.0.1:" + std::to_string(g_port) + "/api"; }
std::string body_url(long size) { return base_url() + "/v1/body/" + std::to_string(size); }

// Starts the server in a child process; gives its pid and sets g_port.
pid_t start_server() {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::map<long, std::string> bodies;
    for (long size : kSizes) bodies[size] = std::string(static_cast<std::size_t>(size), 'b');
    httplib::Server server;
    server.Get("/api/v1/body/(\\d+)", [&](const httplib::Request& req, httplib::Response& res) {
      const auto it = bodies.find(std::stol(req.matches[1]));
      if (it == bodies.end()) {
        res.status = 404;
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (::write(fds[1], &port, sizeof port) != sizeof port) std::_Exit(1);
    ::close(fds[1]);
    server.listen_after_bind();
    std::_Exit(0);
  }
  ::close(fds[1]);
  if (::read(fds[0], &g_port, sizeof g_port) != sizeof g_port) std::abort();
  ::close(fds[0]);
  return pid;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// The floor: one easy handle per request, the body collected in a string.
std::string bare_curl_get(const std::string& url) {
  std::string body;
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  if (curl_easy_perform(easy) != CURLE_OK) body.clear();
  curl_easy_cleanup(easy);
  return body;
}

// The proxy's own part: the request and the answer record (what the command hands back).
std::string proxied_get(long size) {
  auto answer = perform_api_request(base_url(), ApiRequest{"GET", body_url(size), {}, {}});
  if (!answer) return {};
  const auto record = quorvane::commands::to_json(std::move(*answer));
  return record["bodyBase64"].get_ref<const std::string&>().empty() ? std::string() : "ok";
}

// The same, with the record written out by the generic JSON writer (for comparison).
std::string proxied_get_as_text(long size) {
  auto answer = perform_api_request(base_url(), ApiRequest{"GET", body_url(size), {}, {}});
  if (!answer) return {};
  return quorvane::commands::to_json(std::move(*answer)).dump();
}

// The whole path of an answer in the shell: the request, the answer record, the reply text the
// bridge writes (the record released before the text goes on).
std::string proxied_get_as_reply(long size) {
  auto answer = perform_api_request(base_url(), ApiRequest{"GET", body_url(size), {}, {}});
  if (!answer) return {};
  return quorvane::window::encode_answer(quorvane::commands::to_json(std::move(*answer)));
}

#ifdef QUORVANE_BENCH_JSC
// ... and the reply text made a JavaScriptCore string the way the page extension hands it to the
// page (in the web process, which reads it from the shared file), our text released once the
// script value holds its copy. The script context exists before any
// call in the app, so it is made before the peak is reset (its own memory is not the answer's).
std::string proxied_get_into_jsc(JSCContext* context, long size) {
  std::string text = proxied_get_as_reply(size);
  if (text.empty()) return {};
  GBytes* bytes = g_bytes_new_static(text.data(), text.size());
  JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  std::string().swap(text);
  const bool made = jsc_value_is_string(value);
  g_object_unref(value);
  return made ? "ok" : "";
}
#endif

void BM_PerformApiRequest(benchmark::State& state) {
  for (auto _ : state) {
    auto answer =
        perform_api_request(base_url(), ApiRequest{"GET", body_url(state.range(0)), {}, {}});
    if (!answer) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(answer);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_BareCurl(benchmark::State& state) {
  const std::string url = body_url(state.range(0));
  for (auto _ : state) {
    auto body = bare_curl_get(url);
    if (body.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("short body");
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The floor plus the encoding that every answer needs: what is left between this and the proxy
// is the proxy's own work.
void BM_BareCurlThenBase64(benchmark::State& state) {
  const std::string url = body_url(state.range(0));
  for (auto _ : state) {
    auto text = quorvane::base64::encode(bare_curl_get(url));
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_PerformApiRequest)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->UseRealTime();
BENCHMARK(BM_BareCurl)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->UseRealTime();
BENCHMARK(BM_BareCurlThenBase64)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->UseRealTime();

long status_kib(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  }
  return -1;
}

// Runs `work` in a fresh child process and prints how far its peak resident size rose above
// where it started, against the body size.
template <class Work, class Prepare = void (*)()>
void print_peak_memory(
    const char* label, long body_bytes, Work work, Prepare prepare = [] {}) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    prepare();
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current size
    const long before = status_kib("VmRSS:");
    const std::string result = work();
    const long peak = status_kib("VmHWM:");
    const double rise_mib = (peak - before) / 1024.0;
    std::printf("%-38s peak rise %7.1f MiB = %.2fx the %ld MiB body%s\n", label, rise_mib,
                rise_mib * 1024 * 1024 / static_cast<double>(body_bytes), body_bytes >> 20,
                result.empty() ? " (REQUEST FAILED)" : "");
    std::fflush(stdout);
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) seconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void print_ratios() const {
    std::printf(
        "\nperform_api_request against bare libcurl (real time; target within 1.1x for 1 KiB and "
        "1 MiB), and against bare libcurl followed by the Base64 encoding:\n");
    for (long size : kSizes) {
      const auto time = [&](const char* name) {
        // With repetitions the median stands for the run.
        const std::string key = std::string(name) + "/" + std::to_string(size) + "/real_time";
        auto it = seconds_.find(key + "_median");
        if (it == seconds_.end()) it = seconds_.find(key);
        return it == seconds_.end() ? 0.0 : it->second;
      };
      const double proxied = time("BM_PerformApiRequest");
      const double bare = time("BM_BareCurl");
      const double encoded = time("BM_BareCurlThenBase64");
      if (proxied == 0 || bare == 0 || encoded == 0) continue;
      std::printf("  %9ld bytes: %.2fx bare, %.2fx bare + Base64\n", size, proxied / bare,
                  proxied / encoded);
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const pid_t server = start_server();

  constexpr long kBig = kSizes[2];
  std::printf("Peak memory of one 32 MiB answer (target under 3x the body):\n");
  print_peak_memory("perform_api_request + answer record", kBig, [] { return proxied_get(kBig); });
  print_peak_memory("  ... + the record dumped as JSON text", kBig,
                    [] { return proxied_get_as_text(kBig); });
  print_peak_memory("  ... + the bridge's reply text", kBig,
                    [] { return proxied_get_as_reply(kBig); });
#ifdef QUORVANE_BENCH_JSC
  print_peak_memory(
      "  ... + the reply as a JSC string", kBig,
      [] { return proxied_get_into_jsc(g_jsc_context, kBig); },
      [] { g_jsc_context = jsc_context_new(); });
#endif
  print_peak_memory("bare libcurl (for reference)", kBig,
                    [] { return bare_curl_get(body_url(kBig)); });
  std::printf("\n");

  // One large answer first, in this process and in the server: glibc raises its mmap threshold
  // after freeing a large block, so without this whichever variant ran after the first 32 MiB
  // answer would allocate its buffers more cheaply than the one that ran before it.
  (void)proxied_get(kBig);
  (void)bare_curl_get(body_url(kBig));

  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();

  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  return 0;
}
