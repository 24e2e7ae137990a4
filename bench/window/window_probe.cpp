// Starts a windowed program and measures, in one run: the time from exec to
// its first fully drawn frame (a known pixel turns a known colour), its CPU
// load while it sits idle, and its peak resident memory. Then it ends the
// program with SIGTERM, as a user's termination signal would, or with
// --end escape by pressing Escape over the window (XTest), and measures
// from the press to the window's going (the pixel no longer that colour)
// and to the process's end.
//
// The program is asked for its start-up stamps (base/ofStartupStamps.h:
// DUET_STARTUP_STAMPS names a file of "STAGE SECONDS" lines on the clock
// the probe reads too), and each is printed as "<name>.stage.STAGE_ms", the
// milliseconds from the fork to that stage, beside the total.
//
//   bench_window_probe --name duet --row 510,300,4 --rgb ffffff
//                      --settle 1 --idle 10 [--end escape] -- build/bin/duet
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "bench_clock.h"
#include "figures.h"
#include "proc_stats.h"
#include "screen_pixels.h"

namespace {

using namespace bench;

struct ProbeSettings {
  std::string name = "program";
  int x = 512, y = 300, width = 1;
  unsigned long rgb = 0xffffff;
  double settleSeconds = 1.0, idleSeconds = 10.0, timeoutSeconds = 20.0;
  bool endByEscape = false;
  char **command = nullptr;
};

ProbeSettings parse(int argc, char **argv) {
  ProbeSettings settings;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--") {
      settings.command = argv + i + 1;
      break;
    }
    if (i + 1 >= argc) break;
    const char *value = argv[++i];
    if (option == "--name") settings.name = value;
    if (option == "--row") std::sscanf(value, "%d,%d,%d", &settings.x, &settings.y, &settings.width);
    if (option == "--rgb") settings.rgb = std::strtoul(value, nullptr, 16);
    if (option == "--settle") settings.settleSeconds = std::atof(value);
    if (option == "--idle") settings.idleSeconds = std::atof(value);
    if (option == "--timeout") settings.timeoutSeconds = std::atof(value);
    if (option == "--end") settings.endByEscape = std::string(value) == "escape";
  }
  return settings;
}

pid_t launch(char **command, const std::string &stampsPath) {
  pid_t pid = fork();
  if (pid == 0) {
    setenv("DUET_STARTUP_STAMPS", stampsPath.c_str(), 1);
    execvp(command[0], command);
    std::perror(command[0]);
    _exit(127);
  }
  return pid;
}

bool stillRunning(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

// Seconds from `launchedAt` to the first poll that sees the pixel, or -1.
double waitForFirstFrame(const ProbeSettings &settings, pid_t pid, double launchedAt) {
  ScreenPixels screen;
  if (!screen.open()) return -1.0;
  while (monotonicSeconds() - launchedAt < settings.timeoutSeconds && stillRunning(pid)) {
    if (screen.rowHolds(settings.x, settings.y, settings.width, settings.rgb)) return monotonicSeconds() - launchedAt;
    sleepUntil(monotonicSeconds() + 0.0005);
  }
  return -1.0;
}

int endProgram(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  for (int tries = 0; tries < 500; ++tries) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    sleepUntil(monotonicSeconds() + 0.01);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return 137;
}

// The pointer over the row (no window manager: the keyboard goes to the
// window under the pointer). False when XTest is missing.
bool pointAt(Display *display, int x, int y) {
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) return false;
  XTestFakeMotionEvent(display, -1, x, y, 0);
  XSync(display, False);
  return true;
}

void pressEscape(Display *display) {
  const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
  XTestFakeKeyEvent(display, escape, True, 0);
  XTestFakeKeyEvent(display, escape, False, 0);
  XFlush(display);
}

// Escape, then the milliseconds to the window's going and to the process's
// end, as figures; the exit status.
int endByEscape(const ProbeSettings &settings, pid_t pid) {
  Display *display = XOpenDisplay(nullptr);
  ScreenPixels screen;
  if (!display || !screen.open()) {
    if (display) XCloseDisplay(display);
    return endProgram(pid);
  }
  if (!pointAt(display, settings.x, settings.y)) {
    XCloseDisplay(display);
    return endProgram(pid);
  }
  sleepUntil(monotonicSeconds() + 0.05);
  const double pressedAt = monotonicSeconds();
  pressEscape(display);
  XCloseDisplay(display);
  while (monotonicSeconds() - pressedAt < 5 && screen.rowHolds(settings.x, settings.y, settings.width, settings.rgb))
    sleepUntil(monotonicSeconds() + 0.0002);
  printFigure(settings.name, "escape_to_window_gone_ms", 1000.0 * (monotonicSeconds() - pressedAt));
  int status = 0;
  pid_t ended = 0;
  while (monotonicSeconds() - pressedAt < 5 && (ended = waitpid(pid, &status, WNOHANG)) == 0)
    sleepUntil(monotonicSeconds() + 0.0002);
  printFigure(settings.name, "escape_to_exit_ms", 1000.0 * (monotonicSeconds() - pressedAt));
  if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return 137;
}

// The program's stamps, each from the launch; the file goes once read.
void printStamps(const std::string &name, const std::string &path, double launchedAt) {
  std::ifstream stamps(path);
  std::string stage;
  for (double at = 0; stamps >> stage >> at;) printFigure(name, "stage." + stage + "_ms", 1000.0 * (at - launchedAt));
  std::remove(path.c_str());
}

}  // namespace

int main(int argc, char **argv) {
  ProbeSettings settings = parse(argc, argv);
  if (!settings.command || !settings.command[0]) {
    std::fprintf(stderr, "usage: %s [--name N --row x,y,w --rgb RRGGBB --settle s --idle s] -- command...\n", argv[0]);
    return 2;
  }
  const std::string stampsPath = "/tmp/duet-startup-stamps." + std::to_string(getpid());
  std::remove(stampsPath.c_str());
  double launchedAt = monotonicSeconds();
  pid_t pid = launch(settings.command, stampsPath);
  double firstFrame = waitForFirstFrame(settings, pid, launchedAt);
  if (firstFrame < 0) {
    std::fprintf(stderr, "%s: no first frame seen\n", settings.name.c_str());
    endProgram(pid);
    std::remove(stampsPath.c_str());
    return 1;
  }
  printFigure(settings.name, "startup_ms", 1000.0 * firstFrame);

  sleepUntil(monotonicSeconds() + settings.settleSeconds);
  double cpuBefore = processCpuSecondsOf(pid), wallBefore = monotonicSeconds();
  sleepUntil(wallBefore + settings.idleSeconds);
  double cpuAfter = processCpuSecondsOf(pid), wallAfter = monotonicSeconds();
  long peakKib = peakResidentKib(pid);
  std::map<std::string, long> residentParts = residentKibByMapping(pid);
  int exitStatus = settings.endByEscape ? endByEscape(settings, pid) : endProgram(pid);
  printStamps(settings.name, stampsPath, launchedAt);
  if (cpuBefore < 0 || cpuAfter < 0) {
    std::fprintf(stderr, "%s: ended before the idle measurement\n", settings.name.c_str());
    return 1;
  }
  printFigure(settings.name, "idle_cpu_percent", 100.0 * (cpuAfter - cpuBefore) / (wallAfter - wallBefore));
  printFigure(settings.name, "peak_rss_kib", double(peakKib));
  for (const auto &[part, kib] : residentParts) printFigure(settings.name, "idle_rss." + part + "_kib", double(kib));
  printFigure(settings.name, "exit_status", exitStatus);
  return 0;
}
