// The device list in a browser page: only what a program can pick there.
// The page plays through the browser's own output, which it neither names
// nor lets the program choose: one entry, the default output. Where the
// page can ask for a microphone (getUserMedia; not in node, nor in a page
// that is not a secure context) a second entry, the default input, which
// DuetAudio_OpenCapture takes by its name. The browser's own labels of its
// devices are not listed: it gives them only once the user has allowed a
// microphone, and only in a promise, which this call cannot wait for on
// the page's one thread; names without that leave would be empty, and a
// list that changed with the permission would be no list to pick from. A
// page that knows a device's id (enumerateDevices) can still open it by
// that id as the name.
#include "output/device_list.h"

// The page's side (capture/capture_keeper_web.js).
extern "C" int duet_web_capture_available();

namespace duet::audio {

std::optional<std::vector<DeviceEntry>> listDevices(ListingWaits) {
  // The browser converts to and from its devices' channels and rates,
  // which it does not tell: 0, as for a device SDL cannot tell of; the
  // output's 2 are the page's context's, which the mixer fills.
  std::vector<DeviceEntry> entries;
  entries.push_back(DeviceEntry{kPageDefaultOutput, false, 2, 0, true});
  if (duet_web_capture_available() != 0) entries.push_back(DeviceEntry{kPageDefaultInput, true, 0, 0, true});
  return entries;
}

}  // namespace duet::audio
