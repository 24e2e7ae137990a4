#pragma once
// A stand-in for the audio engine, for unit tests of the sound player only:
// it has the engine's calls, records each one with its arguments as a line
// of text, and answers what the test scripts. The player reaches it through
// its adapter (sound/ofFmodApi.cpp), as it reaches the real engine, so the
// player's tests cover the adapter too.
//
// Handles are written by kind and number in order of creation ("system1",
// "sound2", "channel3"); an empty handle is "null", a released sound
// "released sound1", so a released handle that reaches the engine shows.
#include <string>
#include <vector>

#include "audio_engine.h"
#include "audio_engine_streams.h"

namespace recordingEngine {

struct Script {
    DUET_RESULT createSoundResult = DUET_OK;
    unsigned int soundLength = 200; // PCM samples
    float voiceFrequency = 22050;   // what a new voice reports, in Hz
    DUET_BOOL voicePlaying = 1;     // the answer of IsPlaying for a voice
    unsigned int voicePosition = 0; // the answer of GetPosition, any unit
    unsigned int reportedBufferLength = 512;
    int reportedBufferCount = 3;
    std::vector<DUET_DEVICE_INFO> devices; // what GetDevices lists
    DUET_RESULT devicesResult = DUET_OK;
};

// The callbacks of the stream calls as the engine holds them now (null
// once removed or closed), so a test can be the audio thread.
struct StreamHooks {
    DUET_BLOCK_CALLBACK output = nullptr;
    void* outputUser = nullptr;
    DUET_BLOCK_CALLBACK capture = nullptr;
    DUET_CAPTURE_STATE_CALLBACK captureState = nullptr;
    void* captureUser = nullptr;
};
const StreamHooks& hooks();

// Forgets the calls, restarts the handle numbering and restores the script.
void reset();
Script& script();
const std::vector<std::string>& calls();
// The calls so far, forgetting them: what a test checks next starts empty.
std::vector<std::string> takeCalls();
// Whether the device's first opening is held now (DuetAudio_SetDeviceOpeningHeld).
bool deviceOpeningHeld();

} // namespace recordingEngine
