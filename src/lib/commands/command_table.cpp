/*
 * Binds the page's command names to the functions that carry them out. A handler reads its
 * arguments from the call, does the work or hands it on, and leaves the one answer to its
 * Responder. Bodies that finish where they run return a CommandAnswer and go through `answered`;
 * the others take the Responder themselves, so that they can move it into a continuation that
 * answers later. The table joins each handler to its name, its place to run and its fallback
 * sentences, and the dispatcher reaches it through find_command.
 */
#include "commands/command_table.h"

#include <algorithm>
#include <array>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "commands/api_request.h"
#include "commands/arguments.h"
#include "commands/blocking_lane.h"
#include "commands/desktop_config.h"
#include "commands/open_external.h"
#include "commands/save_download.h"
#include "shell/desktop_config.h"
#include "signin/access_token_command.h"
#include "signin/automatic_sign_in.h"
#include "signin/sign_in_commands.h"
#include "signin/sign_in_error.h"

namespace quorvane::commands {
namespace {

// A handler whose body gives its answer where it runs.
template <CommandAnswer (*Body)(const CommandCall&)>
void answered(const CommandCall& call, Responder responder) {
  // If the body throws, `answer` is never entered: the responder is destroyed while still pending
  // and gives the command's failure sentence.
  std::move(responder).answer(Body(call));
}

// Turns an argument error into the call's answer, or runs `body` with the value.
template <class T, class Body>
CommandAnswer with_argument(std::expected<T, std::string> argument, Body body) {
  // The body runs only on a value that was read, so a bad argument starts nothing, and the
  // reader's own sentence reaches the page unchanged.
  if (!argument) return std::unexpected(std::move(argument.error()));
  return body(std::move(*argument));
}

ArgumentReader reader(const CommandCall& call) { return ArgumentReader(call.name, call.args); }

// Hands the closing token to the browser part of a sign-in, so that one still waiting for the user
// can give up when the application closes instead of holding up the join of its thread.
signin::SignInCommandOptions sign_in_options(const CommandCall& call) {
  return {.browser = {.cancel = call.stop}};
}

CommandAnswer sign_in(const CommandCall& call) {
  return signin::sign_in(call.state, sign_in_options(call));
}

CommandAnswer sign_in_browser(const CommandCall& call) {
  return signin::sign_in_browser(call.state, sign_in_options(call));
}

CommandAnswer switch_organization(const CommandCall& call) {
  return signin::switch_organization(call.state, sign_in_options(call));
}

CommandAnswer sign_out(const CommandCall& call) {
  return signin::sign_out(call.state, sign_in_options(call));
}

CommandAnswer set_automatic_sign_in(const CommandCall& call) {
  return with_argument(reader(call).boolean("enabled"), [&](bool enabled) {
    return signin::set_automatic_sign_in(call.state, enabled);
  });
}

// The first call with automatic sign-in on restores the saved sign-in, which may wait on the
// identity provider: that attempt runs on the blocking pool, so the queue goes on meanwhile and
// this answer comes once it ends. The state outlives the pool (closing joins it first).
void desktop_config(const CommandCall& call, Responder responder) {
  // This asks whether the restore's outcome is known, not whether the user is signed in: a decided
  // false also enters here and is answered with signedIn false.
  if (const auto signed_in = signin::sign_in_restore_decided(call.state)) {
    return std::move(responder).answer(commands::desktop_config_with(call.state, *signed_in));
  }
  // The lambdas below run after this handler has returned, when `call` is gone. They therefore
  // capture the state itself and never `call`.
  shell::AppState& state = call.state;
  call.runtime.run_blocking<bool>(
      [&state] { return signin::attempt_sign_in_restore(state); },
      [&state, responder = std::move(responder)](std::optional<bool> restored) mutable {
        if (!restored) return;  // no result: the dropped responder answers its sentence
        std::move(responder).answer(commands::desktop_config_with(state, *restored));
      });
}

CommandAnswer save_download(const CommandCall& call) {
  const ArgumentReader read = reader(call);
  // The file name is read first, so when both arguments are bad the page gets the sentence about
  // this one.
  auto filename = read.text("filename");
  if (!filename) return std::unexpected(std::move(filename.error()));
  return with_argument(read.text("bodyBase64"), [&](std::string body) {
    return commands::save_download(call.state.download_folder.get(), *filename, body);
  });
}

// Answered by the launcher once the browser has the address: the queue never waits for it.
void open_external(const CommandCall& call, Responder responder) {
  // A bad argument is answered here; from the call below on, the responder belongs to the
  // launcher's path and must not be touched again.
  auto url = reader(call).text("url");
  if (!url) return std::move(responder).answer(std::unexpected(std::move(url.error())));
  commands::open_external(call.state.browser_launcher.get(), *url, std::move(responder));
}

// Both values lead to the same refusal, but the argument is still read, so a bad one gets the
// reader's error instead.
CommandAnswer set_background_running(const CommandCall& call) {
  return with_argument(reader(call).boolean("enabled"),
                       [](bool enabled) { return commands::set_background_running(enabled); });
}

CommandAnswer native_notification_settings(const CommandCall&) {
  return commands::native_notification_settings();
}

// Both flags must be readable although neither changes the result: the answer is the platform's
// fixed settings, with both switches false.
CommandAnswer set_native_notifications(const CommandCall& call) {
  const ArgumentReader read = reader(call);
  auto changes = read.boolean("changes");
  if (!changes) return std::unexpected(std::move(changes.error()));
  return with_argument(read.boolean("intelligence"), [&](bool intelligence) {
    return commands::set_native_notifications(*changes, intelligence);
  });
}

// Answers at once when the token can be given, or refused, without a refresh. Otherwise the
// refresh goes to the blocking pool, so that no worker is held while it waits. A refresh that ends
// without a result gets the same sentence as a dropped call.
void access_token(const CommandCall& call, Responder responder) {
  if (auto answer = signin::access_token_without_refresh(call.state)) {
    return std::move(responder).answer(std::move(*answer));
  }
  call.runtime.run_blocking<CommandAnswer>(
      signin::refresh_access_token_task(call.state),
      [responder = std::move(responder)](std::optional<CommandAnswer> result) mutable {
        std::move(responder).answer(
            result ? std::move(*result)
                   : std::unexpected(std::string(signin::kSavedSignInNotRefreshed)));
      });
}

void api_request(const CommandCall& call, Responder responder) {
  auto request = reader(call).api_request("request");
  if (!request) return std::move(responder).answer(std::unexpected(std::move(request.error())));
  // Checked before the lane is used, because the capture below dereferences the address without a
  // test of its own.
  if (!call.state.api_base_url) {
    return std::move(responder).answer(
        std::unexpected(std::string(shell::kApiAddressNotConfiguredMessage)));
  }
  using Result = std::expected<ApiResponse, ApiRequestError>;
  // The job may wait in the lane long after this handler has returned, so it owns what it needs: a
  // copy of the base address, the request moved in, and settings made from the closing token.
  call.runtime.service_requests().run<Result>(
      [base = *call.state.api_base_url, request = std::move(*request),
       settings = api_client_settings(call.stop)]() mutable {
        return perform_api_request(std::move(base), std::move(request), settings);
      },
      [responder = std::move(responder)](std::optional<Result> result) mutable {
        // Two layers are opened in turn. An empty optional means the job gave no result; an inner
        // error means the request failed and has a sentence of its own; only then is `**result` a
        // response. The order matters, as `*result` may not be read while the optional is empty.
        if (!result) {
          std::move(responder).answer(std::unexpected(std::string(kRequestNotSent)));
        } else if (!*result) {
          std::move(responder).answer(
              std::unexpected(std::string(api_request_error_text(result->error()))));
        } else {
          std::move(responder).answer(to_json(std::move(**result)));
        }
      });
}

// The commands that never fail keep the general sentence for a call dropped at closing.
constexpr std::array<CommandEntry, 13> kCommands{{
    {"sign_in", RunsOn::ApartInTurn, signin::kSignInNotCompleted, answered<sign_in>,
     signin::kSignInAlreadyInProgress},
    {"sign_in_browser", RunsOn::ApartInTurn, signin::kSignInNotCompleted, answered<sign_in_browser>,
     signin::kSignInAlreadyInProgress},
    {"switch_organization", RunsOn::ApartInTurn, signin::kSignInNotCompleted,
     answered<switch_organization>, signin::kSignInAlreadyInProgress},
    {"sign_out", RunsOn::ApartInTurn, signin::kSignInNotCompleted, answered<sign_out>,
     signin::kSignInAlreadyInProgress},
    {"set_automatic_sign_in", RunsOn::SerialQueue, signin::kAutomaticSignInNotSaved,
     answered<set_automatic_sign_in>},
    {"desktop_config", RunsOn::SerialQueue, kRequestNotSent, desktop_config},
    {"access_token", RunsOn::WorkerPool, signin::kSavedSignInNotRefreshed, access_token},
    {"api_request", RunsOn::WorkerPool, kRequestNotSent, api_request},
    {"save_download", RunsOn::SerialQueue, kDownloadFailed, answered<save_download>},
    {"open_external", RunsOn::SerialQueue, kLinkNotOpened, open_external},
    {"set_background_running", RunsOn::SerialQueue, kRequestNotSent,
     answered<set_background_running>},
    {"native_notification_settings", RunsOn::SerialQueue, kRequestNotSent,
     answered<native_notification_settings>},
    {"set_native_notifications", RunsOn::SerialQueue, kRequestNotSent,
     answered<set_native_notifications>},
}};

}  // namespace

// The table has static storage, so the span and the entries it shows stay valid for the whole run.
std::span<const CommandEntry> command_table() { return kCommands; }

// A linear search for the whole name: "sign_in" finds the first entry and never "sign_in_browser".
// The pointer leads into the static table, so a task may keep it after the call that looked it up.
const CommandEntry* find_command(std::string_view name) {
  const auto it = std::ranges::find(kCommands, name, &CommandEntry::name);
  return it == kCommands.end() ? nullptr : &*it;
}

}  // namespace quorvane::commands
