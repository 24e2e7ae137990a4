#include "output/pulse_server_check.h"

#if defined(DUET_HAVE_PULSE)
#include <dlfcn.h>
#include <poll.h>
#include <pulse/pulseaudio.h>  // for the types and constants only: nothing here links libpulse
#include <sys/resource.h>

#include <algorithm>
#include <mutex>
#endif

namespace duet::audio {

#if !defined(DUET_HAVE_PULSE)

// Built without libpulse's headers (Windows, the browser): SDL has no
// PulseAudio driver there to keep out.
bool pulseServerReadyForSdl() { return true; }

#else

namespace {

// ---- libpulse, loaded on first use ---------------------------------------

struct PulseLibrary {
  decltype(&pa_mainloop_new) mainloopNew;
  decltype(&pa_mainloop_get_api) mainloopGetApi;
  decltype(&pa_mainloop_iterate) mainloopIterate;
  decltype(&pa_mainloop_free) mainloopFree;
  decltype(&pa_context_new) contextNew;
  decltype(&pa_context_connect) contextConnect;
  decltype(&pa_context_get_state) contextGetState;
  decltype(&pa_context_get_server_info) contextGetServerInfo;
  decltype(&pa_context_disconnect) contextDisconnect;
  decltype(&pa_context_unref) contextUnref;
  decltype(&pa_operation_get_state) operationGetState;
  decltype(&pa_operation_unref) operationUnref;
};

template <typename Call>
bool bind(void* library, const char* name, Call& call) {
  call = reinterpret_cast<Call>(dlsym(library, name));
  return call != nullptr;
}

bool load(PulseLibrary& pa) {
  void* library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  // Kept loaded for the process, as SDL keeps its own handle on it.
  if (!bind(library, "pa_mainloop_new", pa.mainloopNew)) return false;
  if (!bind(library, "pa_mainloop_get_api", pa.mainloopGetApi)) return false;
  if (!bind(library, "pa_mainloop_iterate", pa.mainloopIterate)) return false;
  if (!bind(library, "pa_mainloop_free", pa.mainloopFree)) return false;
  if (!bind(library, "pa_context_new", pa.contextNew)) return false;
  if (!bind(library, "pa_context_connect", pa.contextConnect)) return false;
  if (!bind(library, "pa_context_get_state", pa.contextGetState)) return false;
  if (!bind(library, "pa_context_get_server_info", pa.contextGetServerInfo)) return false;
  if (!bind(library, "pa_context_disconnect", pa.contextDisconnect)) return false;
  if (!bind(library, "pa_context_unref", pa.contextUnref)) return false;
  if (!bind(library, "pa_operation_get_state", pa.operationGetState)) return false;
  if (!bind(library, "pa_operation_unref", pa.operationUnref)) return false;
  return true;
}

const PulseLibrary* pulseLibrary() {
  static PulseLibrary pa{};
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] { loaded = load(pa); });
  return loaded ? &pa : nullptr;
}

// ---- Descriptors ---------------------------------------------------------

// What a device's open takes: measured with SDL 2.26 and libpulse 16, a
// program playing on the server holds 10 descriptors more than one without
// a device (SDL's watching connection and the device's: each a main loop's
// wake-up pipe, the socket, shared memory and the fast channel's events),
// and an open with 9 free got through while one with 8 printed. Ours is a
// few of those, closed before SDL starts. Room to spare for a server that
// passes more (PipeWire's).
constexpr int kDescriptorsForAnOpen = 16;

// Whether at least `wanted` descriptors are free below the process's
// limit. Counted by asking poll about the numbers in turn, which opens
// nothing: a check that took descriptors itself could starve another
// thread that opens a file meanwhile.
bool descriptorsFree(int wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  const rlim_t end = limit.rlim_cur;
  int found = 0;
  constexpr rlim_t kBatch = 256;
  pollfd batch[kBatch];
  for (rlim_t first = 0; first < end; first += kBatch) {
    const rlim_t count = std::min(kBatch, end - first);
    for (rlim_t i = 0; i < count; ++i) batch[i] = pollfd{int(first + i), 0, 0};
    if (poll(batch, nfds_t(count), 0) < 0) return true;  // cannot tell: let SDL try
    for (rlim_t i = 0; i < count; ++i)
      if ((batch[i].revents & POLLNVAL) != 0 && ++found >= wanted) return true;
  }
  return false;
}

// ---- The server ----------------------------------------------------------

enum class Answer { NoServer, Ready, NoSink };

struct Connection {
  const PulseLibrary& pa;
  pa_mainloop* loop = nullptr;
  pa_context* context = nullptr;

  explicit Connection(const PulseLibrary& library) : pa(library) {
    loop = pa.mainloopNew();
    if (loop) context = pa.contextNew(pa.mainloopGetApi(loop), "duet");
  }
  ~Connection() {
    if (context) {
      pa.contextDisconnect(context);
      pa.contextUnref(context);
    }
    if (loop) pa.mainloopFree(loop);
  }
  // SDL's own way of connecting (no flags: a client configuration that
  // allows starting a server on demand is followed, as SDL would follow it).
  bool connect() {
    if (!context || pa.contextConnect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) return false;
    for (;;) {
      if (pa.mainloopIterate(loop, 1, nullptr) < 0) return false;
      const pa_context_state_t state = pa.contextGetState(context);
      if (state == PA_CONTEXT_READY) return true;
      if (!PA_CONTEXT_IS_GOOD(state)) return false;
    }
  }
};

void readServerInfo(pa_context*, const pa_server_info* info, void* answer) {
  const bool named = info && info->default_sink_name && info->default_source_name;
  *static_cast<Answer*>(answer) = named ? Answer::Ready : Answer::NoSink;
}

Answer askServer(const PulseLibrary& pa) {
  Connection server(pa);
  if (!server.connect()) return Answer::NoServer;
  Answer answer = Answer::NoSink;
  pa_operation* asked = pa.contextGetServerInfo(server.context, readServerInfo, &answer);
  if (!asked) return Answer::NoSink;
  while (pa.operationGetState(asked) == PA_OPERATION_RUNNING)
    if (pa.mainloopIterate(server.loop, 1, nullptr) < 0) break;
  pa.operationUnref(asked);
  return answer;
}

}  // namespace

bool pulseServerReadyForSdl() {
  if (!descriptorsFree(kDescriptorsForAnOpen)) return false;
  const PulseLibrary* pa = pulseLibrary();
  if (!pa) return true;
  return askServer(*pa) != Answer::NoSink;
}

#endif

}  // namespace duet::audio
