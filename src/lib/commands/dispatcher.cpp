#include "commands/dispatcher.h"

#include <algorithm>
#include <expected>
#include <utility>

#include "commands/api_request.h"
#include "commands/desktop_config.h"
#include "commands/open_external.h"
#include "commands/save_download.h"
#include "signin/access_token_command.h"
#include "signin/sign_in_commands.h"

namespace quorvane::commands {
namespace {

constexpr const char* kSignInFailed = "Sign-in could not be completed.";
constexpr const char* kAutomaticSignInNotSaved = "Automatic sign-in could not be saved.";
constexpr const char* kRefreshFailed = "The saved sign-in could not be refreshed.";

std::string quoted(std::string_view text) { return "`" + std::string(text) + "`"; }

// Reads one command's page arguments from its argument object, by exact key.
class ArgumentReader {
 public:
  ArgumentReader(std::string_view command, const Json& args) : command_(command), args_(args) {}

  std::expected<bool, std::string> boolean(std::string_view key) const {
    auto value = member(key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_boolean()) return invalid(key, "expected a boolean", **value);
    return (*value)->get<bool>();
  }

  std::expected<std::string, std::string> text(std::string_view key) const {
    auto value = member(key);
    if (!value) return std::unexpected(value.error());
    if (!(*value)->is_string()) return invalid(key, "expected a string", **value);
    return (*value)->get<std::string>();
  }

  std::expected<ApiRequest, std::string> api_request(std::string_view key) const {
    auto value = member(key);
    if (!value) return std::unexpected(value.error());
    auto request = read_api_request(**value);
    if (!request) {
      return std::unexpected(invalid_argument_message(command_, key, request.error()));
    }
    return request;
  }

 private:
  std::expected<const Json*, std::string> member(std::string_view key) const {
    if (args_.is_object()) {
      const auto it = args_.find(key);
      if (it != args_.end()) return &*it;
    }
    return std::unexpected(missing_argument_message(command_, key));
  }

  std::unexpected<std::string> invalid(std::string_view key, std::string_view expected,
                                       const Json& found) const {
    return std::unexpected(invalid_argument_message(
        command_, key, std::string(expected) + ", found " + found.type_name()));
  }

  std::string_view command_;
  const Json& args_;
};

// Turns an argument error into the call's answer, or runs `body` with the value.
template <class T, class Body>
CommandAnswer with_argument(std::expected<T, std::string> argument, Body body) {
  if (!argument) return std::unexpected(std::move(argument.error()));
  return body(std::move(*argument));
}

// Runs on the command thread. `stop` is stopped when the application closes.
CommandAnswer run_synchronous(shell::AppState& state, std::string_view name, const Json& args,
                              std::stop_token stop) {
  const ArgumentReader read(name, args);
  const signin::SignInCommandOptions sign_in_options{.browser = {.cancel = std::move(stop)}};
  if (name == "sign_in") return signin::sign_in(state, sign_in_options);
  if (name == "sign_in_browser") return signin::sign_in_browser(state, sign_in_options);
  if (name == "switch_organization") return signin::switch_organization(state, sign_in_options);
  if (name == "sign_out") return signin::sign_out(state, sign_in_options);
  if (name == "set_automatic_sign_in") {
    return with_argument(read.boolean("enabled"), [&](bool enabled) {
      return signin::set_automatic_sign_in(state, enabled);
    });
  }
  if (name == "desktop_config") return desktop_config(state);
  if (name == "save_download") {
    auto filename = read.text("filename");
    if (!filename) return std::unexpected(std::move(filename.error()));
    return with_argument(read.text("bodyBase64"), [&](std::string body) {
      return save_download(state.download_folder.get(), *filename, body);
    });
  }
  if (name == "open_external") {
    return with_argument(read.text("url"), [&](std::string url) {
      return open_external(state.browser_launcher.get(), url);
    });
  }
  if (name == "set_background_running") {
    return with_argument(read.boolean("enabled"),
                         [](bool enabled) { return set_background_running(enabled); });
  }
  if (name == "native_notification_settings") return native_notification_settings();
  // set_native_notifications
  auto changes = read.boolean("changes");
  if (!changes) return std::unexpected(std::move(changes.error()));
  return with_argument(read.boolean("intelligence"), [&](bool intelligence) {
    return set_native_notifications(*changes, intelligence);
  });
}

// The sentence a call answers when its body cannot give one.
std::string failure_sentence(std::string_view name) {
  if (name == "sign_in" || name == "sign_in_browser" || name == "switch_organization" ||
      name == "sign_out") {
    return kSignInFailed;
  }
  if (name == "set_automatic_sign_in") return kAutomaticSignInNotSaved;
  if (name == "access_token") return kRefreshFailed;
  if (name == "save_download") return kDownloadFailed;
  if (name == "open_external") return kLinkNotOpened;
  return kRequestNotSent;
}

void spawn_api_request(shell::AppState& state, Runtime& runtime, Json args, Responder responder) {
  runtime.spawn(
      [&state, &runtime, args = std::move(args), responder = std::move(responder)]() mutable {
        auto request = ArgumentReader("api_request", args).api_request("request");
        if (!request)
          return std::move(responder).answer(std::unexpected(std::move(request.error())));
        if (!state.api_base_url) {
          return std::move(responder).answer(std::unexpected(std::string(kApiNotConfigured)));
        }
        using Result = std::expected<ApiResponse, ApiRequestError>;
        runtime.run_blocking<Result>(
            [base = *state.api_base_url, request = std::move(*request)]() mutable {
              return perform_api_request(std::move(base), std::move(request));
            },
            [responder = std::move(responder)](std::optional<Result> result) mutable {
              if (!result) {
                std::move(responder).answer(std::unexpected(std::string(kRequestNotSent)));
              } else if (!*result) {
                std::move(responder).answer(
                    std::unexpected(std::string(api_request_error_text(result->error()))));
              } else {
                std::move(responder).answer(to_json(std::move(**result)));
              }
            });
      });
}

void spawn_access_token(shell::AppState& state, Runtime& runtime, Responder responder) {
  runtime.spawn([&state, &runtime, responder = std::move(responder)]() mutable {
    if (auto answer = signin::access_token_without_refresh(state)) {
      return std::move(responder).answer(std::move(*answer));
    }
    runtime.run_blocking<CommandAnswer>(
        signin::refresh_access_token_task(state),
        [responder = std::move(responder)](std::optional<CommandAnswer> result) mutable {
          std::move(responder).answer(result ? std::move(*result)
                                             : std::unexpected(std::string(kRefreshFailed)));
        });
  });
}

}  // namespace

std::string unknown_command_message(std::string_view command) {
  return "Command " + quoted(command) + " was not found.";
}

std::string missing_argument_message(std::string_view command, std::string_view key) {
  return "Command " + quoted(command) + " is missing its required argument " + quoted(key) + ".";
}

std::string invalid_argument_message(std::string_view command, std::string_view key,
                                     std::string_view reason) {
  return "Invalid argument " + quoted(key) + " for command " + quoted(command) + ": " +
         std::string(reason) + ".";
}

bool dispatch_command(shell::AppState& state, Runtime& runtime, CommandThread& command_thread,
                      std::string_view name, const Json& args, Responder&& responder) {
  if (std::ranges::find(kCommandNames, name) == kCommandNames.end()) return false;

  Responder taken = std::move(responder);
  taken.set_unanswered_sentence(failure_sentence(name));
  if (name == "api_request") {
    spawn_api_request(state, runtime, args, std::move(taken));
    return true;
  }
  if (name == "access_token") {
    spawn_access_token(state, runtime, std::move(taken));
    return true;
  }
  command_thread.post([&state, name = std::string(name), args,
                       responder = std::move(taken)](std::stop_token stop) mutable {
    // A body that throws leaves `responder` unanswered; it then answers the command's failure
    // sentence.
    try {
      std::move(responder).answer(run_synchronous(state, name, args, std::move(stop)));
    } catch (...) {
    }
  });
  return true;
}

}  // namespace quorvane::commands
