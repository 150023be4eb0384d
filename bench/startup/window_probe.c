/* Watches what a process's window shows on the X server, by its pixels.
 *
 *   window_probe first-pixels <pid> <start-us> [timeout-ms]
 *     Waits for the process's top-level window, then reads its contents every few milliseconds.
 *     Prints "first-pixels <ms>": the first read that shows more than a plain fill (the page has
 *     drawn something), and "settled <ms>": the first read of the picture that then stayed the
 *     same for a while. Both are milliseconds after <start-us> (microseconds since 1970, the
 *     moment the process was started).
 *
 *   window_probe keys <pid> [timeout-ms]
 *     Gives the window the keyboard focus, presses Tab and then Return (the first control on the
 *     screen), and prints "changed <ms>": the first read in which most of the window differs from
 *     before the key press (another screen), and "settled <ms>", both after the key press.
 *
 * Prints "... NA" for a figure it could not take. Exits 0 either way: it only reports. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

static const long kPollMicros = 8000;
/* The picture must stay unchanged this long to count as settled. */
static const long kQuietMicros = 1200000;
/* More differing pixels than this is a drawn page, not a fill (or a stray cursor). */
static const long kContentPixels = 64;

static long long now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return (long long)t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

static void sleep_us(long us) {
  struct timespec t = {us / 1000000, (us % 1000000) * 1000};
  nanosleep(&t, NULL);
}

static int ignore_errors(Display* display, XErrorEvent* event) {
  (void)display;
  (void)event;
  return 0;
}

static long window_pid(Display* display, Window window) {
  static Atom pid_atom = None;
  if (pid_atom == None) pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  long pid = -1;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data && count == 1 && format == 32) {
    pid = (long)*(unsigned long*)data;
  }
  if (data) XFree(data);
  return pid;
}

/* The mapped top-level window of the process, or None. */
static Window find_window(Display* display, long pid) {
  Window root_return, parent, *children = NULL;
  unsigned int count = 0;
  Window found = None;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count))
    return None;
  for (unsigned int i = 0; i < count && found == None; i++) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
    if (attributes.map_state != IsViewable || attributes.width < 64 || attributes.height < 64)
      continue;
    if (window_pid(display, children[i]) == pid) found = children[i];
  }
  if (children) XFree(children);
  return found;
}

static Window wait_for_window(Display* display, long pid, long long deadline) {
  while (now_us() < deadline) {
    Window window = find_window(display, pid);
    if (window != None) return window;
    sleep_us(kPollMicros);
  }
  return None;
}

struct Reading {
  int ok;
  uint64_t hash;
  long pixels;
  long differing; /* pixels unlike the top-left one, or unlike the baseline when given */
};

/* Reads the window's pixels; with keep, also hands them back (malloc'd, 32-bit per pixel). */
static struct Reading read_window(Display* display, Window window, const uint32_t* baseline,
                                  long baseline_pixels, uint32_t** keep) {
  struct Reading reading = {0, 0, 0, 0};
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return reading;
  XImage* image =
      XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return reading;
  const long pixels = (long)image->width * image->height;
  if (baseline && baseline_pixels != pixels) baseline = NULL;
  uint32_t* copy = keep ? malloc(sizeof(uint32_t) * pixels) : NULL;
  const uint32_t first = XGetPixel(image, 0, 0) & 0xffffff;
  uint64_t hash = 1469598103934665603ULL;
  long differing = 0, index = 0;
  for (int y = 0; y < image->height; y++) {
    const uint32_t* row = (const uint32_t*)(image->data + (long)y * image->bytes_per_line);
    for (int x = 0; x < image->width; x++, index++) {
      const uint32_t pixel = row[x] & 0xffffff;
      hash = (hash ^ pixel) * 1099511628211ULL;
      differing += pixel != (baseline ? baseline[index] : first);
      if (copy) copy[index] = pixel;
    }
  }
  XDestroyImage(image);
  if (keep) *keep = copy;
  reading.ok = 1;
  reading.hash = hash;
  reading.pixels = pixels;
  reading.differing = differing;
  return reading;
}

/* From the first reading that satisfies the start rule, waits until the picture holds still.
 * Without a baseline the start is the first reading with content; with one, the first reading
 * in which most of the window has changed (another screen, not a focus ring or a busy label). */
static void watch(Display* display, Window window, long long origin, long long deadline,
                  const uint32_t* baseline, long baseline_pixels, const char* start_name) {
  long long started = 0, last_change = 0;
  uint64_t last_hash = 0;
  while (now_us() < deadline) {
    const long long at = now_us();
    struct Reading reading = read_window(display, window, baseline, baseline_pixels, NULL);
    if (!reading.ok) break;
    if (!started) {
      const int start = baseline ? reading.differing * 10 > reading.pixels * 3
                                 : reading.differing > kContentPixels;
      if (start) {
        started = at;
        last_change = at;
        last_hash = reading.hash;
      }
    } else if (reading.hash != last_hash) {
      last_hash = reading.hash;
      last_change = at;
    } else if (at - last_change >= kQuietMicros) {
      break;
    }
    sleep_us(kPollMicros);
  }
  if (started) {
    printf("%s %lld\n", start_name, (started - origin) / 1000);
  } else {
    printf("%s NA\n", start_name);
  }
  if (started && now_us() - last_change >= kQuietMicros) {
    printf("settled %lld\n", (last_change - origin) / 1000);
  } else {
    printf("settled NA\n");
  }
}

static void press(Display* display, KeySym symbol) {
  const KeyCode code = XKeysymToKeycode(display, symbol);
  XTestFakeKeyEvent(display, code, True, 0);
  XTestFakeKeyEvent(display, code, False, 0);
  XSync(display, False);
  sleep_us(60000);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr,
            "usage: window_probe first-pixels <pid> <start-us> [timeout-ms]\n"
            "       window_probe keys <pid> [timeout-ms]\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "window_probe: no display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  const long pid = atol(argv[2]);
  if (strcmp(argv[1], "first-pixels") == 0 && argc >= 4) {
    const long long origin = atoll(argv[3]);
    const long long deadline = now_us() + (argc > 4 ? atoll(argv[4]) : 30000) * 1000LL;
    const Window window = wait_for_window(display, pid, deadline);
    if (window == None) {
      printf("first-pixels NA\nsettled NA\n");
    } else {
      watch(display, window, origin, deadline, NULL, 0, "first-pixels");
    }
  } else if (strcmp(argv[1], "keys") == 0) {
    const long long deadline = now_us() + (argc > 3 ? atoll(argv[3]) : 30000) * 1000LL;
    const Window window = wait_for_window(display, pid, deadline);
    if (window == None) {
      printf("changed NA\nsettled NA\n");
    } else {
      XRaiseWindow(display, window);
      XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
      XSync(display, False);
      sleep_us(100000);
      press(display, XK_Tab);
      sleep_us(300000);
      uint32_t* before = NULL;
      const struct Reading reading = read_window(display, window, NULL, 0, &before);
      const long long origin = now_us();
      press(display, XK_Return);
      watch(display, window, origin, deadline, reading.ok ? before : NULL, reading.pixels,
            "changed");
      free(before);
    }
  } else {
    fprintf(stderr, "window_probe: unknown mode %s\n", argv[1]);
    XCloseDisplay(display);
    return 2;
  }
  fflush(stdout);
  XCloseDisplay(display);
  return 0;
}
