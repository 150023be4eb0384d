#pragma once
// Assembles the one AppState at start-up.
#include <filesystem>
#include <memory>
#include <stop_token>

#include "http/client.h"
#include "shell/app_state.h"
#include "shell/desktop_config.h"

namespace quorvane::shell {

// The platform backends, made by the start-up code (or stand-ins in tests).
struct PlatformServices {
  std::shared_ptr<signin::CredentialStore> credential_store;
  std::shared_ptr<BrowserLauncher> browser_launcher;
  std::shared_ptr<DownloadFolderSetting> download_folder;
};

// The shared client for the token and revocation requests; its requests end early once
// `closing` is stopped.
[[nodiscard]] http::ClientSettings token_client_settings(std::stop_token closing = {});

// AppState from the configuration outcome and the flag, with a new token client and an empty
// token cache. AppState holds locks and atomics, so it lives behind a pointer and never moves.
[[nodiscard]] std::unique_ptr<AppState> build_app_state(
    DesktopConfig config, std::filesystem::path automatic_sign_in_path, bool automatic_sign_in,
    PlatformServices services, std::stop_token closing = {});

// The configuration and state steps of start-up in their order: the configuration (which may
// write its one line to standard error), the data folder and flag, then the state.
[[nodiscard]] std::unique_ptr<AppState> prepare_app_state(PlatformServices services);

}  // namespace quorvane::shell
