// The sound devices SDL sees, playback and capture, asked on a thread of
// its own so that the caller waits no longer than it chooses: a frozen
// sound server keeps SDL's answer waiting for as long as it is stopped.
#pragma once

#include <chrono>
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

// Playback devices first, then capture devices, each in SDL's order. Empty
// without SDL or any device; nullopt when SDL has not answered within
// `limit` (the thread asking is left to finish on its own). Caller's
// thread.
std::optional<std::vector<DeviceEntry>> listDevices(std::chrono::milliseconds limit);

#ifdef __EMSCRIPTEN__
// The names of a page's two entries (device_list_web.cpp); a capture
// opened by the input's name opens the default input.
inline constexpr char kPageDefaultOutput[] = "Default output";
inline constexpr char kPageDefaultInput[] = "Default input";
#endif

}  // namespace duet::audio
