#include "shell/xdg_open_launcher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace quorvane::shell {

bool XdgOpenLauncher::open(const std::string& url) {
  // The URL is one argument of its own: nothing in it is ever read by a shell. An argument
  // cannot carry a NUL, so such a text could only arrive cut short.
  if (url.find('\0') != std::string::npos) return false;
  std::string program = "xdg-open";
  std::string argument = url;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  pid_t waited = 0;
  do {
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  return waited == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quorvane::shell
