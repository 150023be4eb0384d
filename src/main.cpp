// The process entry: the GTK backend, the platform services, then the start-up sequence.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/gtk_app.h"
#include "platform/secret_service_store.h"
#include "platform/xdg_download_folder.h"
#include "shell/xdg_open_launcher.h"
#include "window/startup.h"

int main(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
  }
  auto builder = quorvane::platform::make_gtk_app_builder({&argc, &argv, automation});
  quorvane::window::StartupParts parts;
  parts.build_context = quorvane::window::build_generated_context;
  parts.services.credential_store = std::make_shared<quorvane::platform::SecretServiceStore>();
  parts.services.browser_launcher = std::make_shared<quorvane::shell::XdgOpenLauncher>();
  parts.services.download_folder = std::make_shared<quorvane::platform::XdgDownloadFolder>();
  const int status = quorvane::window::start_desktop_app(*builder, std::move(parts));
  // The commands' threads have been joined by now, unless one ignored the closing; what start-up
  // made is left in place for the process's end rather than torn down, and nothing needs it.
  std::fflush(nullptr);
  std::_Exit(status);
}
