// The sound devices SDL sees, playback and capture, asked on a thread of
// its own so that the caller waits no longer than it chooses: a frozen
// sound server keeps SDL's answer waiting for as long as it is stopped.
// One such thread at most runs at any time, and the last answer is kept,
// so a caller asking every frame of a frozen server's time neither waits
// nor leaves threads behind.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace duet::audio {

struct DeviceEntry {
  std::string name;  // SDL's name, which opens the device again
  bool capture = false;
  int channels = 0;  // 0 when SDL cannot tell
  int rate = 0;      // the device's own rate; 0 when SDL cannot tell
  bool isDefault = false;
};

// How long a call waits for a fresh answer: while none has ever come, and
// once one has (the frame loop's budget).
struct ListingWaits {
  std::chrono::milliseconds first{2000};
  std::chrono::milliseconds later{16};
};

// Asks on one thread at a time with `ask`, keeping the last answer. A call
// starts the thread unless it is still asking, and waits for its answer up
// to the wait that applies (not at all while an earlier call's thread is
// still asking); it returns the answer that came, else the last one, else
// nullopt. The thread asking is left to finish on its own. Any thread.
class DeviceLister {
 public:
  using Ask = std::vector<DeviceEntry> (*)();
  explicit DeviceLister(Ask ask);
  std::optional<std::vector<DeviceEntry>> list(ListingWaits waits);

  struct State;

 private:
  std::shared_ptr<State> state_;  // shared with the thread asking
};

// Playback devices first, then capture devices, each in SDL's order, from
// one lister for the process (above). Empty without SDL or any device.
// Any thread.
std::optional<std::vector<DeviceEntry>> listDevices(ListingWaits waits);

#ifdef __EMSCRIPTEN__
// The names of a page's two entries (device_list_web.cpp); a capture
// opened by the input's name opens the default input.
inline constexpr char kPageDefaultOutput[] = "Default output";
inline constexpr char kPageDefaultInput[] = "Default input";
#endif

}  // namespace duet::audio
