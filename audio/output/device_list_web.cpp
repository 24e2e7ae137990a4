// The device list in a browser page: the page plays through the browser's
// own output, which it neither names nor lets the program choose, and has
// no capture device (capture_keeper_web.cpp): the list is empty, at once.
#include "output/device_list.h"

namespace duet::audio {

std::optional<std::vector<DeviceEntry>> listDevices(std::chrono::milliseconds) { return std::vector<DeviceEntry>{}; }

}  // namespace duet::audio
