/*
 * Plays the part of the audio engine for the player and stream tests: each engine function but two
 * writes its name and arguments as a line of text, then answers from the script or with a fixed
 * value. All of it rests on one State, reached through state(), which keeps the script, the lines,
 * the handles and the callbacks last given. A function builds a Call, which collects the arguments
 * and adds the line when it is destroyed. Tests call reset() first, set script(), run the player
 * or stream, then read calls() or takeCalls(), or fire the callbacks found in hooks().
 */
#include "recording_engine.h"

#include "audio_engine_mix.h"

#include <deque>
#include <sstream>

struct DUET_SYSTEM {
    int number;
};
struct DUET_SOUND {
    int number;
    // Set by DuetAudio_Sound_Release and never cleared. The object itself stays in its deque, so
    // name() can still read it through a handle kept after the release.
    bool released;
};
struct DUET_CHANNEL {
    int number;
};
struct DUET_CAPTURE {
    int number;
};
struct DUET_OUTPUT {
    int number;
};

namespace recordingEngine {
namespace {

struct State {
    Script script;
    std::vector<std::string> calls;
    // Handles outlive a reset: a player may still hold one from an earlier test.
    std::deque<DUET_SYSTEM> systems;
    // A deque, because adding at its end leaves the earlier elements where they are: the handles
    // given out are pointers to them, and a vector that grew would leave those dangling.
    std::deque<DUET_SOUND> sounds;
    std::deque<DUET_CHANNEL> channels;
    std::deque<DUET_CAPTURE> captures;
    std::deque<DUET_OUTPUT> outputs;
    StreamHooks hooks;
    // Counted apart from the deques' sizes: reset() sets the counts to 0 but keeps the handles, so
    // the next sound is sound1 even when the deque already holds five. Handles from different
    // tests can therefore share a name.
    int systemCount = 0;
    int soundCount = 0;
    int channelCount = 0;
    int captureCount = 0;
    int outputCount = 0;
    bool deviceOpeningHeld = false; // kept across a reset, as the engine's own flag is
};

State& state() {
    static State instance;
    return instance;
}

std::string name(const DUET_SYSTEM* system) {
    return system ? "system" + std::to_string(system->number) : "null";
}
std::string name(const DUET_SOUND* sound) {
    if (!sound) return "null";
    return (sound->released ? "released sound" : "sound") + std::to_string(sound->number);
}
std::string name(const DUET_CHANNEL* channel) {
    return channel ? "channel" + std::to_string(channel->number) : "null";
}
std::string name(const DUET_OUTPUT* output) {
    return output ? "output" + std::to_string(output->number) : "null";
}
std::string name(const DUET_CAPTURE* capture) {
    return capture ? "capture" + std::to_string(capture->number) : "null";
}

// Arguments are written as a default stream writes them, handles by name.
struct Call {
    std::ostringstream text;
    bool first = true;

    explicit Call(const char* function) { text << function << "("; }
    // Default formatting keeps six significant digits: 0.25f is written 0.25, but 1234567.0f would
    // be 1.23457e+06, which matters when a test spells out the expected text.
    template <class T>
    Call& operator<<(const T& argument) {
        if (!first) text << ", ";
        first = false;
        text << argument;
        return *this;
    }
    // A temporary Call ends at the semicolon of its statement, so its line is in the list before
    // the next statement runs, and before any early return there.
    ~Call() {
        text << ")";
        state().calls.push_back(text.str());
    }
};

std::string timeUnit(DUET_TIMEUNIT unit) {
    if (unit == DUET_TIMEUNIT_PCM) return "PCM";
    if (unit == DUET_TIMEUNIT_MS) return "MS";
    return std::to_string(unit);
}

// Compared as a whole, not bit by bit: a mode that carries further flags matches neither name and
// is written as a number.
std::string loopMode(DUET_MODE mode) {
    if (mode == DUET_LOOP_NORMAL) return "LOOP_NORMAL";
    if (mode == DUET_LOOP_OFF) return "LOOP_OFF";
    return std::to_string(mode);
}

std::string hex(unsigned int value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

// A call on a voice that answers nothing back: recorded, and refused for an
// empty handle as the engine would.
template <class... Arguments>
DUET_RESULT onChannel(const char* function, DUET_CHANNEL* channel, const Arguments&... arguments) {
    // Named, not a temporary, since the arguments are added over several statements; the line is
    // stored on return. The fold writes them from left to right, and with none the line is just
    // the function and its channel.
    Call call(function);
    call << name(channel);
    ((call << arguments), ...);
    return channel ? DUET_OK : DUET_ERR_INVALID_HANDLE;
}

} // namespace

// Leaves the handle deques and deviceOpeningHeld alone. The hooks are emptied without closing
// anything, so an open stream has to be closed first, as the stream tests' SetUp does.
void reset() {
    State& s = state();
    s.script = Script{};
    s.calls.clear();
    s.systemCount = s.soundCount = s.channelCount = s.captureCount = s.outputCount = 0;
    s.hooks = StreamHooks{};
}

Script& script() {
    return state().script;
}
const std::vector<std::string>& calls() {
    return state().calls;
}

std::vector<std::string> takeCalls() {
    std::vector<std::string> taken;
    taken.swap(state().calls);
    return taken;
}

bool deviceOpeningHeld() {
    return state().deviceOpeningHeld;
}

} // namespace recordingEngine

using recordingEngine::Call;
using recordingEngine::name;
using recordingEngine::state;

// ---- System ---------------------------------------------------------------

DUET_RESULT DuetAudio_System_Create(DUET_SYSTEM** system) {
    auto& s = state();
    *system = &s.systems.emplace_back(DUET_SYSTEM{++s.systemCount});
    Call("DuetAudio_System_Create") << name(*system);
    return DUET_OK;
}

// Answers from the script even after SetDSPBufferSize, which stores nothing: with the defaults
// that stays 512 and 3.
DUET_RESULT DuetAudio_System_GetDSPBufferSize(DUET_SYSTEM* system, unsigned int* bufferlength, int* numbuffers) {
    Call("DuetAudio_System_GetDSPBufferSize") << name(system);
    *bufferlength = state().script.reportedBufferLength;
    *numbuffers = state().script.reportedBufferCount;
    return DUET_OK;
}

DUET_RESULT DuetAudio_System_SetDSPBufferSize(DUET_SYSTEM* system, unsigned int bufferlength, int numbuffers) {
    Call("DuetAudio_System_SetDSPBufferSize") << name(system) << bufferlength << numbuffers;
    return DUET_OK;
}

DUET_RESULT DuetAudio_System_Init(DUET_SYSTEM* system, int maxchannels, DUET_INITFLAGS flags, void* extradriverdata) {
    // The pointer is written as a word, because an address would differ from run to run and no
    // expected text could match it.
    Call("DuetAudio_System_Init") << name(system) << maxchannels << flags << (extradriverdata ? "data" : "null");
    return DUET_OK;
}

DUET_RESULT DuetAudio_System_Update(DUET_SYSTEM* system) {
    Call("DuetAudio_System_Update") << name(system);
    return DUET_OK;
}

DUET_RESULT DuetAudio_System_Close(DUET_SYSTEM* system) {
    Call("DuetAudio_System_Close") << name(system);
    return DUET_OK;
}

// ---- Sounds ---------------------------------------------------------------

DUET_RESULT DuetAudio_System_CreateSound(DUET_SYSTEM* system, const char* path, DUET_MODE mode, void* exinfo,
                                         DUET_SOUND** sound) {
    auto& s = state();
    // Recorded before the scripted result is looked at, so a failed load still shows its call. On
    // failure *sound is left untouched and no number is used up: after a reset, a failure and then
    // a success give sound1.
    Call("DuetAudio_System_CreateSound") << name(system) << "\"" + std::string(path) + "\""
                                         << recordingEngine::hex(mode) << (exinfo ? "info" : "null");
    if (s.script.createSoundResult != DUET_OK) return s.script.createSoundResult;
    *sound = &s.sounds.emplace_back(DUET_SOUND{++s.soundCount, false});
    return DUET_OK;
}

DUET_RESULT DuetAudio_Sound_GetLength(DUET_SOUND* sound, unsigned int* length, DUET_TIMEUNIT lengthtype) {
    Call("DuetAudio_Sound_GetLength") << name(sound) << recordingEngine::timeUnit(lengthtype);
    *length = state().script.soundLength;
    return DUET_OK;
}

DUET_RESULT DuetAudio_Sound_Release(DUET_SOUND* sound) {
    Call("DuetAudio_Sound_Release") << name(sound);
    // Marked after the line is written: the first release reads sound1, a second one released
    // sound1.
    if (sound) sound->released = true;
    return DUET_OK;
}

// ---- Channels -------------------------------------------------------------

DUET_RESULT DuetAudio_System_PlaySound(DUET_SYSTEM* system, DUET_CHANNELINDEX channelid, DUET_SOUND* sound,
                                       DUET_BOOL paused, DUET_CHANNEL** channel) {
    auto& s = state();
    // Every play makes a new channel, whatever channelid says, so channel2 in a line means the
    // second play since the reset. The paused flag is recorded and not kept.
    Call("DuetAudio_System_PlaySound") << name(system) << channelid << name(sound) << paused;
    *channel = &s.channels.emplace_back(DUET_CHANNEL{++s.channelCount});
    return DUET_OK;
}

// Stopping changes nothing in the channel: IsPlaying goes on answering the script's voicePlaying,
// so a test that needs an ended voice sets that to 0.
DUET_RESULT DuetAudio_Channel_Stop(DUET_CHANNEL* channel) {
    return recordingEngine::onChannel("DuetAudio_Channel_Stop", channel);
}

DUET_RESULT DuetAudio_Channel_SetPaused(DUET_CHANNEL* channel, DUET_BOOL paused) {
    return recordingEngine::onChannel("DuetAudio_Channel_SetPaused", channel, paused);
}

DUET_RESULT DuetAudio_Channel_SetVolume(DUET_CHANNEL* channel, float volume) {
    return recordingEngine::onChannel("DuetAudio_Channel_SetVolume", channel, volume);
}

DUET_RESULT DuetAudio_Channel_SetPan(DUET_CHANNEL* channel, float pan) {
    return recordingEngine::onChannel("DuetAudio_Channel_SetPan", channel, pan);
}

DUET_RESULT DuetAudio_Channel_SetFrequency(DUET_CHANNEL* channel, float frequency) {
    return recordingEngine::onChannel("DuetAudio_Channel_SetFrequency", channel, frequency);
}

DUET_RESULT DuetAudio_Channel_GetFrequency(DUET_CHANNEL* channel, float* frequency) {
    // Unlike the setters, this accepts an empty handle. A value given to SetFrequency is not kept
    // and does not come back here.
    Call("DuetAudio_Channel_GetFrequency") << name(channel);
    *frequency = state().script.voiceFrequency;
    return DUET_OK;
}

DUET_RESULT DuetAudio_Channel_SetMode(DUET_CHANNEL* channel, DUET_MODE mode) {
    return recordingEngine::onChannel("DuetAudio_Channel_SetMode", channel, recordingEngine::loopMode(mode));
}

DUET_RESULT DuetAudio_Channel_SetPosition(DUET_CHANNEL* channel, unsigned int position, DUET_TIMEUNIT postype) {
    return recordingEngine::onChannel("DuetAudio_Channel_SetPosition", channel, position,
                                      recordingEngine::timeUnit(postype));
}

DUET_RESULT DuetAudio_Channel_GetPosition(DUET_CHANNEL* channel, unsigned int* position, DUET_TIMEUNIT postype) {
    // The position comes from the script, never from SetPosition, and is the same in either unit:
    // voicePosition 100 is the answer for PCM and for MS alike.
    Call("DuetAudio_Channel_GetPosition") << name(channel) << recordingEngine::timeUnit(postype);
    *position = state().script.voicePosition;
    return DUET_OK;
}

// An empty handle names no voice: the flag is left as the caller preset it.
DUET_RESULT DuetAudio_Channel_IsPlaying(DUET_CHANNEL* channel, DUET_BOOL* isplaying) {
    Call("DuetAudio_Channel_IsPlaying") << name(channel);
    if (!channel) return DUET_ERR_INVALID_HANDLE;
    *isplaying = state().script.voicePlaying;
    return DUET_OK;
}

// ---- The whole mix --------------------------------------------------------

// A spectrum whose band k reads k + 1, so a caller's copy is told from zeros.
DUET_RESULT DuetAudio_GetSpectrum(DUET_SYSTEM* system, float* spectrum, int numbands) {
    Call("DuetAudio_GetSpectrum") << name(system) << numbands;
    for (int k = 0; k < numbands; ++k) spectrum[k] = float(k + 1);
    return DUET_OK;
}

DUET_RESULT DuetAudio_SetMasterVolume(DUET_SYSTEM* system, float volume) {
    Call("DuetAudio_SetMasterVolume") << name(system) << volume;
    return DUET_OK;
}

DUET_RESULT DuetAudio_GetMasterVolume(DUET_SYSTEM* system, float* volume) {
    Call("DuetAudio_GetMasterVolume") << name(system);
    *volume = 1;
    return DUET_OK;
}

DUET_RESULT DuetAudio_StopAllChannels(DUET_SYSTEM* system) {
    Call("DuetAudio_StopAllChannels") << name(system);
    return DUET_OK;
}

// ---- Streams -----------------------------------------------------------------

const recordingEngine::StreamHooks& recordingEngine::hooks() {
    return state().hooks;
}

DUET_RESULT DuetAudio_SetOutputCallback(DUET_SYSTEM* system, DUET_BLOCK_CALLBACK callback, void* user, int channels,
                                        unsigned int blockframes, int rate) {
    // A null callback removes the output. The block's shape is left out of that line, so a removal
    // reads the same whatever the other arguments are.
    if (!callback) {
        Call("DuetAudio_SetOutputCallback") << name(system) << "null";
    } else {
        Call("DuetAudio_SetOutputCallback") << name(system) << "callback" << channels << blockframes << rate;
    }
    state().hooks.output = callback;
    state().hooks.outputUser = user;
    return system ? DUET_OK : DUET_ERR_INVALID_HANDLE;
}

DUET_RESULT DuetAudio_OpenOutput(DUET_SYSTEM* system, DUET_BLOCK_CALLBACK callback, void* user, int channels,
                                 unsigned int blockframes, int rate, unsigned int leadframes, DUET_OUTPUT** output) {
    Call("DuetAudio_OpenOutput") << name(system) << channels << blockframes << rate << leadframes;
    if (!system) return DUET_ERR_INVALID_HANDLE;
    state().outputs.push_back(DUET_OUTPUT{++state().outputCount});
    *output = &state().outputs.back();
    state().hooks.output = callback;
    state().hooks.outputUser = user;
    return DUET_OK;
}

DUET_RESULT DuetAudio_CloseOutput(DUET_OUTPUT* output) {
    // The hooks are cleared whichever output is named, as one pair serves them all. The handle
    // stays in its deque, so a later call can still write its name.
    Call("DuetAudio_CloseOutput") << name(output);
    state().hooks.output = nullptr;
    state().hooks.outputUser = nullptr;
    return DUET_OK;
}

DUET_RESULT DuetAudio_GetOutputMisses(DUET_OUTPUT* output, unsigned long long* misses) {
    Call("DuetAudio_GetOutputMisses") << name(output);
    *misses = 0;
    return DUET_OK;
}

DUET_RESULT DuetAudio_GetCaptureLost(DUET_CAPTURE* capture, unsigned long long* lost) {
    Call("DuetAudio_GetCaptureLost") << name(capture);
    *lost = 0;
    return DUET_OK;
}

DUET_RESULT DuetAudio_OpenCapture(const char* device, int rate, int channels, unsigned int blockframes,
                                  DUET_BLOCK_CALLBACK callback, DUET_CAPTURE_STATE_CALLBACK statecallback, void* user,
                                  DUET_CAPTURE** capture) {
    // Opening succeeds for any device name, and a null one is written like an empty one. No state
    // is reported from here: a test plays a missing device by calling the captureState hook
    // itself.
    state().captures.push_back(DUET_CAPTURE{++state().captureCount});
    *capture = &state().captures.back();
    Call("DuetAudio_OpenCapture") << ("\"" + std::string(device ? device : "") + "\"") << rate << channels
                                  << blockframes;
    state().hooks.capture = callback;
    state().hooks.captureState = statecallback;
    state().hooks.captureUser = user;
    return DUET_OK;
}

DUET_RESULT DuetAudio_GetCaptureState(DUET_CAPTURE* capture, int waitms, int* captureState) {
    // Answers at once that the capture is running; waitms is recorded but not waited for.
    Call("DuetAudio_GetCaptureState") << name(capture) << waitms;
    *captureState = DUET_CAPTURE_RUNNING;
    return DUET_OK;
}

DUET_RESULT DuetAudio_CloseCapture(DUET_CAPTURE* capture) {
    Call("DuetAudio_CloseCapture") << name(capture);
    state().hooks.capture = nullptr;
    state().hooks.captureState = nullptr;
    state().hooks.captureUser = nullptr;
    return DUET_OK;
}

// Not recorded: the kit's start and its signal handler call it, and the
// player's calls are what the tests read.
void DuetAudio_SetLoadsCancelled(int) {}

// Not recorded among the calls either, for the same reason: kept, for
// recordingEngine::deviceOpeningHeld.
void DuetAudio_SetDeviceOpeningHeld(int held) {
    recordingEngine::state().deviceOpeningHeld = held != 0;
}

DUET_RESULT DuetAudio_GetDevices(DUET_DEVICE_INFO* devices, int capacity, int* count) {
    Call("DuetAudio_GetDevices") << capacity;
    const std::vector<DUET_DEVICE_INFO>& listed = state().script.devices;
    *count = state().script.devicesResult == DUET_OK ? int(listed.size()) : 0;
    // The count is the full number even when capacity is smaller, which is how a caller learns
    // that the list was cut: 70 devices with room for 64 fill 64 entries and report 70. A failing
    // script reports 0 and fills none.
    for (int i = 0; i < capacity && i < *count; ++i) devices[i] = listed[size_t(i)];
    return state().script.devicesResult;
}
