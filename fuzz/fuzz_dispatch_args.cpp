// Any JSON as the arguments of any command: every call the handler takes gets exactly one
// answer, a value or a non-empty sentence, and nothing crashes. Nothing real happens: the home
// folder and the data folder are a temporary folder, the browser and the credential store are
// stand-ins, and the API base is a closed loopback port.
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "shell/app_state_builder.h"

namespace {

using namespace quorvane;

class NullCredentialStore : public signin::CredentialStore {
 public:
  std::expected<std::optional<std::string>, signin::StoreFailure> read(std::string_view,
                                                                       std::string_view) override {
    return std::optional<std::string>();
  }
  std::expected<void, signin::StoreFailure> write(std::string_view, std::string_view,
                                                  std::string_view) override {
    return {};
  }
  std::expected<void, signin::StoreFailure> erase(std::string_view, std::string_view) override {
    return {};
  }
};

class NullLauncher : public shell::BrowserLauncher {
 public:
  bool open(const std::string&) override { return true; }
};

struct World {
  std::filesystem::path home;
  std::unique_ptr<shell::AppState> state;
  commands::Runtime runtime{commands::RuntimeSettings{.workers = 2}};
  commands::CommandThread command_thread;

  World() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "fuzz-dispatch-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    home = tmpl;
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("USERPROFILE");
    shell::DesktopConfig config;
    config.api_base_url = "http://127.0.0.1:9/api";  // discard port: nothing listens
    state =
        shell::build_app_state(std::move(config), home / "data" / "automatic-sign-in", false,
                               shell::PlatformServices{std::make_shared<NullCredentialStore>(),
                                                       std::make_shared<NullLauncher>(), nullptr});
  }
};

World& world() {
  static World* w = new World();  // lives for the whole run, like the application's state
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto table = commands::command_table();
  const std::string name =
      data[0] < table.size() ? std::string(table[data[0]].name) : std::string("unknown_command");
  const Json args = Json::parse(data + 1, data + size, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return 0;

  World& w = world();
  auto answered = std::make_shared<std::promise<commands::CommandAnswer>>();
  auto count = std::make_shared<std::atomic<int>>(0);
  commands::Responder responder([answered, count](commands::CommandAnswer answer) {
    if (count->fetch_add(1) == 0) answered->set_value(std::move(answer));
  });
  const bool handled = commands::dispatch_command(*w.state, w.runtime, w.command_thread, name, args,
                                                  std::move(responder));
  if (!handled) {
    if (name != "unknown_command" || !responder.pending()) std::abort();
    return 0;
  }
  auto future = answered->get_future();
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) std::abort();
  const auto answer = future.get();
  if (!answer && answer.error().empty()) std::abort();
  if (answer) (void)answer->dump();  // an answer must always be writable as JSON text
  std::error_code ec;
  std::filesystem::remove_all(w.home / "Downloads", ec);
  if (count->load() != 1) std::abort();
  return 0;
}
