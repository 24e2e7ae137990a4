// The calls of sound streams: the program's own sound in a system's mix,
// captures, the device list. Each checks its preconditions first.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "api/handle_table.h"
#include "audio_engine_streams.h"
#include "engine/engine.h"
#include "capture/capture_keeper.h"
#include "output/device_list.h"

using namespace duet::audio;

// An output handle holds the output rendered ahead (the thread holds it
// too, until its end); in a page, the system whose mix asks the callback.
struct DUET_OUTPUT {
  // Set outside a page and null in one, where page is set instead. The calls below test this
  // pointer to tell the two kinds of output apart.
  std::shared_ptr<AheadOutput> ahead;
  DUET_SYSTEM* page = nullptr;
};

// A capture handle is the keeper itself: the caller owns it from open to
// close, and nothing else holds it.
struct DUET_CAPTURE {
  std::unique_ptr<CaptureKeeper> keeper;
};

namespace {

constexpr unsigned kMaxBlockFrames = 8192;
constexpr unsigned kMinCaptureBlockFrames = 16;
// 16 * 8192 = 131072 frames, about 2.7 seconds at 48000 frames a second.
constexpr unsigned kMaxLeadFrames = 16 * kMaxBlockFrames;
constexpr int kMaxStreamChannels = 32;
constexpr int kMinRate = 8000;
constexpr int kMaxRate = 384000;
constexpr auto kCaptureCloseTime = std::chrono::milliseconds(100);

#ifdef __EMSCRIPTEN__
// The output whose callback each system's mix asks, in a page (one thread).
std::unordered_map<DUET_SYSTEM*, DUET_OUTPUT*>& pageOutputs() {
  // Allocated once and never deleted, so an output closed while statics are being destroyed still
  // finds the map.
  static auto* outputs = new std::unordered_map<DUET_SYSTEM*, DUET_OUTPUT*>;
  return *outputs;
}
#endif

// All bounds are inclusive. The smallest block depends on the caller: outputs accept a single
// frame, captures need kMinCaptureBlockFrames.
bool streamShapeFits(int rate, int channels, unsigned blockframes, unsigned minFrames) {
  return rate >= kMinRate && rate <= kMaxRate && channels >= 1 && channels <= kMaxStreamChannels &&
         blockframes >= minFrames && blockframes <= kMaxBlockFrames;
}

}  // namespace

extern "C" {

DUET_RESULT DuetAudio_SetOutputCallback(DUET_SYSTEM* system, DUET_BLOCK_CALLBACK callback, void* user, int channels,
                                        unsigned int blockframes, int rate) {
  Engine* engine = nullptr;
  if (DUET_RESULT found = findEngine(system, &engine); found != DUET_OK) return found;
  // A null callback takes the current source out. The shape arguments are ignored then, so they
  // are not checked and may be zero.
  if (!callback) return engine->setSource(nullptr, nullptr, 0, 0, 0);
  if (!streamShapeFits(rate, channels, blockframes, 1)) return DUET_ERR_INVALID_PARAM;
  return engine->setSource(callback, user, channels, blockframes, rate);
}

DUET_RESULT DuetAudio_OpenOutput(DUET_SYSTEM* system, DUET_BLOCK_CALLBACK callback, void* user, int channels,
                                 unsigned int blockframes, int rate, unsigned int leadframes, DUET_OUTPUT** output) {
  // The result is cleared before the other checks, so after any later failure the caller holds
  // null and not an old handle.
  if (!output) return DUET_ERR_INVALID_PARAM;
  *output = nullptr;
  Engine* engine = nullptr;
  if (DUET_RESULT found = findEngine(system, &engine); found != DUET_OK) return found;
  if (!callback || !streamShapeFits(rate, channels, blockframes, 1) || leadframes > kMaxLeadFrames)
    return DUET_ERR_INVALID_PARAM;
  // Owned here until the release at the end, so each early return below frees the half-made
  // handle.
  auto opened = std::make_unique<DUET_OUTPUT>();
#ifdef __EMSCRIPTEN__
  // The page renders its one program's sound ahead itself, on its thread.
  if (DUET_RESULT set = engine->setSource(callback, user, channels, blockframes, rate); set != DUET_OK) return set;
  // Reached only when the engine has accepted the source; a refused one leaves the map as it was.
  opened->page = system;
  // A second output on the same system takes over this entry. Closing the first one then finds
  // another owner and leaves the newer sound playing.
  pageOutputs()[system] = opened.get();
#else
  AheadOutput::Shape shape;
  shape.fill = callback;
  shape.user = user;
  shape.channels = channels;
  shape.blockFrames = blockframes;
  shape.rate = rate;
  shape.leadFrames = leadframes;
  // Fills in the handle's share of the output. The lead is part of the shape here, while in a page
  // it is only checked against its limit.
  if (DUET_RESULT started = engine->openOutput(shape, &opened->ahead); started != DUET_OK) return started;
#endif
  *output = opened.release();
  return DUET_OK;
}

DUET_RESULT DuetAudio_CloseOutput(DUET_OUTPUT* output) {
  // Closing null succeeds, as free does, while the calls that ask something of an output refuse
  // null as an invalid handle.
  if (!output) return DUET_OK;
  // The argument is the fade's length in frames, turned from milliseconds: 10 ms at 48000 frames a
  // second would be 480. The rate is the device's, not the one the output was opened with.
  if (output->ahead) output->ahead->close(Engine::kDeviceRate * Engine::kFadeMilliseconds / 1000);
#ifdef __EMSCRIPTEN__
  // Only the output the page's mix asks now takes the sound out.
  Engine* engine = nullptr;
  if (auto owner = pageOutputs().find(output->page); owner != pageOutputs().end() && owner->second == output) {
    pageOutputs().erase(owner);
    // The system may have been closed before its output. The lookup then fails, no engine is
    // touched and only the handle is freed. The key holds the system's serial, so a later system
    // in the same slot is not mistaken for it.
    if (findEngine(output->page, &engine) == DUET_OK) engine->setSource(nullptr, nullptr, 0, 0, 0);
  }
#endif
  delete output;
  return DUET_OK;
}

// An output in a page has no queue of its own and reports 0 misses.
DUET_RESULT DuetAudio_GetOutputMisses(DUET_OUTPUT* output, unsigned long long* misses) {
  if (!output) return DUET_ERR_INVALID_HANDLE;
  if (!misses) return DUET_ERR_INVALID_PARAM;
  *misses = output->ahead ? output->ahead->queue().misses() : 0;
  return DUET_OK;
}

DUET_RESULT DuetAudio_OpenCapture(const char* device, int rate, int channels, unsigned int blockframes,
                                  DUET_BLOCK_CALLBACK callback, DUET_CAPTURE_STATE_CALLBACK statecallback, void* user,
                                  DUET_CAPTURE** capture) {
  if (!capture) return DUET_ERR_INVALID_PARAM;
  *capture = nullptr;
  if (!callback || !streamShapeFits(rate, channels, blockframes, kMinCaptureBlockFrames)) return DUET_ERR_INVALID_PARAM;
  CaptureKeeper::Request request;
  // A null name leaves the request's device at its default value.
  if (device) request.device = device;
  request.rate = rate;
  request.channels = channels;
  request.blockFrames = blockframes;
  request.deliver = callback;
  // The states' numbers are the keeper's own.
  static_assert(int(CaptureKeeper::State::Opening) == DUET_CAPTURE_OPENING &&
                int(CaptureKeeper::State::Running) == DUET_CAPTURE_RUNNING &&
                int(CaptureKeeper::State::Missing) == DUET_CAPTURE_MISSING &&
                int(CaptureKeeper::State::Lost) == DUET_CAPTURE_LOST);
  request.notify = statecallback;
  request.user = user;
  auto opened = std::make_unique<DUET_CAPTURE>();
  // No keeper means the start failed: the empty handle is freed on return and the caller's pointer
  // stays null.
  opened->keeper = CaptureKeeper::start(request);
  if (!opened->keeper) return DUET_ERR_OUTPUT;
  *capture = opened.release();
  return DUET_OK;
}

DUET_RESULT DuetAudio_GetCaptureState(DUET_CAPTURE* capture, int waitms, int* state) {
  if (!capture) return DUET_ERR_INVALID_HANDLE;
  if (!state || waitms < 0) return DUET_ERR_INVALID_PARAM;
  // With waitms 0 the state is read at once. Otherwise the wait is bounded, and the state is
  // reported whatever came of it: a first attempt still unfinished is no error.
  if (waitms > 0) capture->keeper->awaitFirstAttempt(std::chrono::milliseconds(waitms));
  *state = int(capture->keeper->state());
  return DUET_OK;
}

DUET_RESULT DuetAudio_GetCaptureLost(DUET_CAPTURE* capture, unsigned long long* lost) {
  if (!capture) return DUET_ERR_INVALID_HANDLE;
  if (!lost) return DUET_ERR_INVALID_PARAM;
  *lost = capture->keeper->lost();
  return DUET_OK;
}

DUET_RESULT DuetAudio_CloseCapture(DUET_CAPTURE* capture) {
  if (!capture) return DUET_OK;
  // The keeper takes a moment on its clock, not a duration, so the time allowed counts from here.
  // The close comes before the delete, which destroys the keeper.
  capture->keeper->close(CaptureKeeper::Clock::now() + kCaptureCloseTime);
  delete capture;
  return DUET_OK;
}

DUET_RESULT DuetAudio_GetDevices(DUET_DEVICE_INFO* devices, int capacity, int* count) {
  // Null devices with capacity 0 is allowed, so a caller can ask for the count first and size its
  // array by it.
  if (!count || capacity < 0 || (capacity > 0 && !devices)) return DUET_ERR_INVALID_PARAM;
  *count = 0;
  const auto listed = listDevices(ListingWaits{});
  if (!listed) return DUET_ERR_OUTPUT;
  *count = int(listed->size());
  // The count is of all devices found, even when fewer fit. With five devices and a capacity of 3,
  // three entries are written and count is 5. The list is taken anew on each call, so it may have
  // changed between two of them.
  for (int i = 0; i < std::min(capacity, *count); ++i) {
    const DeviceEntry& entry = (*listed)[size_t(i)];
    DUET_DEVICE_INFO& info = devices[i];
    // Clearing the entry also ends the name: the copy below leaves the last byte alone, so it
    // stays zero even when a long name is cut.
    info = DUET_DEVICE_INFO{};
    std::strncpy(info.name, entry.name.c_str(), sizeof info.name - 1);
    info.iscapture = entry.capture ? 1 : 0;
    info.channels = entry.channels;
    info.rate = entry.rate;
    info.isdefault = entry.isDefault ? 1 : 0;
  }
  return DUET_OK;
}

}  // extern "C"
