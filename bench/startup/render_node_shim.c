/* For measuring the app on the path it takes on a machine with a GPU, on one without: preloaded
 * into the app, it shows the app a GPU device folder that holds a render node (the folder named
 * by QUORVANE_BENCH_DEVICE_FOLDER, made by run.sh) in place of the missing /dev/dri. Only the
 * program named by QUORVANE_BENCH_SHIM_TARGET is affected (not the launchers in between), and
 * it takes the shim out of its environment at once, so WebKit's own processes never see it. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h> /* program_invocation_short_name */
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

static char folder[4096];

__attribute__((constructor)) static void take_folder(void) {
  const char* target = getenv("QUORVANE_BENCH_SHIM_TARGET");
  if (!target || strcmp(target, program_invocation_short_name) != 0) return;
  const char* given = getenv("QUORVANE_BENCH_DEVICE_FOLDER");
  if (given && strlen(given) < sizeof folder) strcpy(folder, given);
  unsetenv("QUORVANE_BENCH_DEVICE_FOLDER");
  unsetenv("QUORVANE_BENCH_SHIM_TARGET");
  unsetenv("LD_PRELOAD");
}

static const char* redirect(const char* path) {
  return folder[0] && path && strcmp(path, "/dev/dri") == 0 ? folder : path;
}

/* The C++ library lists a folder with openat + fdopendir. */
int openat(int dir, const char* path, int flags, ...) {
  static int (*real)(int, const char*, int, ...) = NULL;
  if (!real) real = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list args;
    va_start(args, flags);
    mode = va_arg(args, mode_t);
    va_end(args);
  }
  return real(dir, redirect(path), flags, mode);
}

DIR* opendir(const char* path) {
  static DIR* (*real)(const char*) = NULL;
  if (!real) real = (DIR * (*)(const char*)) dlsym(RTLD_NEXT, "opendir");
  return real(redirect(path));
}
