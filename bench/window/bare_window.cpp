// The least a program of ours can do on screen: a 1024x768 GLFW window with a
// 2.1 context that is cleared to the background grey and swapped at 60 frames
// a second, paced the way the kit paces its loop when the swap does not wait
// for vertical sync (as under Xvfb). Idle load, start-up time and memory of
// the real program are measured against this one.
//
// With --clear-depth it also clears the depth buffer (and the stencil bits
// packed with it) every frame, as the kit's frame loop promises to: the
// least any program on the kit can cost.
//
// It stamps its start-up as the kit does (base/ofStartupStamps.h), so the
// probe sets the two side by side.
#include <GLFW/glfw3.h>

#include <csignal>
#include <cstring>
#include <initializer_list>

#include "bench_clock.h"
#include "ofStartupStamps.h"

namespace {

volatile std::sig_atomic_t terminationRequested = 0;

void requestTermination(int) { terminationRequested = 1; }

void onKey(GLFWwindow *window, int key, int, int action, int) {
  if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS) glfwSetWindowShouldClose(window, GLFW_TRUE);
}

// Sleeps to the next 1/60 s deadline when the frame came in early; a frame
// that came in late starts a new schedule rather than rushing to catch up.
void paceFrame(double &deadline) {
  const double framePeriod = 1.0 / 60.0;
  deadline += framePeriod;
  double now = bench::monotonicSeconds();
  if (now < deadline)
    bench::sleepUntil(deadline);
  else
    deadline = now;
}

}  // namespace

int main(int argc, char **argv) {
  const bool clearDepth = argc > 1 && std::strcmp(argv[1], "--clear-depth") == 0;
  const GLbitfield clearBits =
      clearDepth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT;
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) std::signal(signal, requestTermination);
  if (!glfwInit()) return 1;
  ofStartupStamp("glfw_init");
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  ofStartupStamp("window_asked");
  GLFWwindow *window = glfwCreateWindow(1024, 768, "bare", nullptr, nullptr);
  if (!window) {
    glfwTerminate();
    return 1;
  }
  ofStartupStamp("window_created");
  glfwMakeContextCurrent(window);
  ofStartupStamp("context_current");
  glfwSwapInterval(1);
  glfwSetKeyCallback(window, onKey);

  double deadline = bench::monotonicSeconds();
  bool shown = false, stamped = false;
  while (!glfwWindowShouldClose(window) && !terminationRequested) {
    if (!shown) glfwShowWindow(window), shown = true;
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1.0f);
    glClear(clearBits);
    glfwSwapBuffers(window);
    if (!stamped) ofStartupStamp("first_swap"), stamped = true;
    paceFrame(deadline);
    glfwPollEvents();
  }
  glfwDestroyWindow(window);
  glfwTerminate();
  return 0;
}
