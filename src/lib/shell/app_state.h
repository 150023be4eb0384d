#pragma once
// The one application state, built once at start-up and lent by reference to every command.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "http/client.h"
#include "shell/browser_launcher.h"
#include "shell/download_folder.h"
#include "signin/access_token_cache.h"
#include "signin/credential_store.h"

namespace quorvane::shell {

struct OAuthConfig {
  std::string issuer;  // as configured, trimmed, trailing "/" removed
  std::string client_id;
};

struct RestoreState {
  bool restore_attempted = false;
  bool restore_succeeded = false;
};

struct AppState {
  std::optional<std::string> api_base_url;
  std::shared_ptr<const OAuthConfig> oauth_config;
  std::shared_ptr<http::Client> http_agent;
  signin::AccessTokenCache token_cache;
  std::filesystem::path automatic_sign_in_path;

  std::mutex restore_state_mutex;  // short lock
  RestoreState restore_state;      // guarded by restore_state_mutex
  std::mutex sign_in_lock;         // tried, never waited for
  std::mutex credential_store_lock;
  // Held while the flag file and automatic_sign_in change together, so that their writers (the
  // setting and sign-out) take turns and the file always says what the flag says.
  std::mutex automatic_sign_in_lock;

  std::atomic<bool> automatic_sign_in{false};
  std::atomic<bool> signed_in{false};
  std::atomic<bool> background_running{false};
  std::atomic<bool> quit_requested{false};

  // Platform services, injected so that tests can stand in for them.
  std::shared_ptr<signin::CredentialStore> credential_store;
  std::shared_ptr<BrowserLauncher> browser_launcher;
  std::shared_ptr<DownloadFolderSetting> download_folder;  // may be null: ~/Downloads then
};

}  // namespace quorvane::shell
