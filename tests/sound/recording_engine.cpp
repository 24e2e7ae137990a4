#include "recording_engine.h"

#include "audio_engine_mix.h"

#include <deque>
#include <sstream>

struct FMOD_SYSTEM {
    int number;
};
struct FMOD_SOUND {
    int number;
    bool released;
};
struct FMOD_CHANNEL {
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
    std::deque<FMOD_SYSTEM> systems;
    std::deque<FMOD_SOUND> sounds;
    std::deque<FMOD_CHANNEL> channels;
    std::deque<DUET_CAPTURE> captures;
    std::deque<DUET_OUTPUT> outputs;
    StreamHooks hooks;
    int systemCount = 0;
    int soundCount = 0;
    int channelCount = 0;
    int captureCount = 0;
    int outputCount = 0;
};

State& state() {
    static State instance;
    return instance;
}

std::string name(const FMOD_SYSTEM* system) {
    return system ? "system" + std::to_string(system->number) : "null";
}
std::string name(const FMOD_SOUND* sound) {
    if (!sound) return "null";
    return (sound->released ? "released sound" : "sound") + std::to_string(sound->number);
}
std::string name(const FMOD_CHANNEL* channel) {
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
    template <class T>
    Call& operator<<(const T& argument) {
        if (!first) text << ", ";
        first = false;
        text << argument;
        return *this;
    }
    ~Call() {
        text << ")";
        state().calls.push_back(text.str());
    }
};

std::string timeUnit(FMOD_TIMEUNIT unit) {
    if (unit == FMOD_TIMEUNIT_PCM) return "PCM";
    if (unit == FMOD_TIMEUNIT_MS) return "MS";
    return std::to_string(unit);
}

std::string loopMode(FMOD_MODE mode) {
    if (mode == FMOD_LOOP_NORMAL) return "LOOP_NORMAL";
    if (mode == FMOD_LOOP_OFF) return "LOOP_OFF";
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
FMOD_RESULT onChannel(const char* function, FMOD_CHANNEL* channel, const Arguments&... arguments) {
    Call call(function);
    call << name(channel);
    ((call << arguments), ...);
    return channel ? FMOD_OK : DUET_ERR_INVALID_HANDLE;
}

} // namespace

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

} // namespace recordingEngine

using recordingEngine::Call;
using recordingEngine::name;
using recordingEngine::state;

// ---- System ---------------------------------------------------------------

FMOD_RESULT FMOD_System_Create(FMOD_SYSTEM** system) {
    auto& s = state();
    *system = &s.systems.emplace_back(FMOD_SYSTEM{++s.systemCount});
    Call("FMOD_System_Create") << name(*system);
    return FMOD_OK;
}

FMOD_RESULT FMOD_System_GetDSPBufferSize(FMOD_SYSTEM* system, unsigned int* bufferlength, int* numbuffers) {
    Call("FMOD_System_GetDSPBufferSize") << name(system);
    *bufferlength = state().script.reportedBufferLength;
    *numbuffers = state().script.reportedBufferCount;
    return FMOD_OK;
}

FMOD_RESULT FMOD_System_SetDSPBufferSize(FMOD_SYSTEM* system, unsigned int bufferlength, int numbuffers) {
    Call("FMOD_System_SetDSPBufferSize") << name(system) << bufferlength << numbuffers;
    return FMOD_OK;
}

FMOD_RESULT FMOD_System_Init(FMOD_SYSTEM* system, int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata) {
    Call("FMOD_System_Init") << name(system) << maxchannels << flags << (extradriverdata ? "data" : "null");
    return FMOD_OK;
}

FMOD_RESULT FMOD_System_Update(FMOD_SYSTEM* system) {
    Call("FMOD_System_Update") << name(system);
    return FMOD_OK;
}

FMOD_RESULT FMOD_System_Close(FMOD_SYSTEM* system) {
    Call("FMOD_System_Close") << name(system);
    return FMOD_OK;
}

// ---- Sounds ---------------------------------------------------------------

FMOD_RESULT FMOD_System_CreateSound(FMOD_SYSTEM* system, const char* path, FMOD_MODE mode, void* exinfo,
                                    FMOD_SOUND** sound) {
    auto& s = state();
    Call("FMOD_System_CreateSound") << name(system) << "\"" + std::string(path) + "\"" << recordingEngine::hex(mode)
                                    << (exinfo ? "info" : "null");
    if (s.script.createSoundResult != FMOD_OK) return s.script.createSoundResult;
    *sound = &s.sounds.emplace_back(FMOD_SOUND{++s.soundCount, false});
    return FMOD_OK;
}

FMOD_RESULT FMOD_Sound_GetLength(FMOD_SOUND* sound, unsigned int* length, FMOD_TIMEUNIT lengthtype) {
    Call("FMOD_Sound_GetLength") << name(sound) << recordingEngine::timeUnit(lengthtype);
    *length = state().script.soundLength;
    return FMOD_OK;
}

FMOD_RESULT FMOD_Sound_Release(FMOD_SOUND* sound) {
    Call("FMOD_Sound_Release") << name(sound);
    if (sound) sound->released = true;
    return FMOD_OK;
}

// ---- Channels -------------------------------------------------------------

FMOD_RESULT FMOD_System_PlaySound(FMOD_SYSTEM* system, FMOD_CHANNELINDEX channelid, FMOD_SOUND* sound, FMOD_BOOL paused,
                                  FMOD_CHANNEL** channel) {
    auto& s = state();
    Call("FMOD_System_PlaySound") << name(system) << channelid << name(sound) << paused;
    *channel = &s.channels.emplace_back(FMOD_CHANNEL{++s.channelCount});
    return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_Stop(FMOD_CHANNEL* channel) {
    return recordingEngine::onChannel("FMOD_Channel_Stop", channel);
}

FMOD_RESULT FMOD_Channel_SetPaused(FMOD_CHANNEL* channel, FMOD_BOOL paused) {
    return recordingEngine::onChannel("FMOD_Channel_SetPaused", channel, paused);
}

FMOD_RESULT FMOD_Channel_SetVolume(FMOD_CHANNEL* channel, float volume) {
    return recordingEngine::onChannel("FMOD_Channel_SetVolume", channel, volume);
}

FMOD_RESULT FMOD_Channel_SetPan(FMOD_CHANNEL* channel, float pan) {
    return recordingEngine::onChannel("FMOD_Channel_SetPan", channel, pan);
}

FMOD_RESULT FMOD_Channel_SetFrequency(FMOD_CHANNEL* channel, float frequency) {
    return recordingEngine::onChannel("FMOD_Channel_SetFrequency", channel, frequency);
}

FMOD_RESULT FMOD_Channel_GetFrequency(FMOD_CHANNEL* channel, float* frequency) {
    Call("FMOD_Channel_GetFrequency") << name(channel);
    *frequency = state().script.voiceFrequency;
    return FMOD_OK;
}

FMOD_RESULT FMOD_Channel_SetMode(FMOD_CHANNEL* channel, FMOD_MODE mode) {
    return recordingEngine::onChannel("FMOD_Channel_SetMode", channel, recordingEngine::loopMode(mode));
}

FMOD_RESULT FMOD_Channel_SetPosition(FMOD_CHANNEL* channel, unsigned int position, FMOD_TIMEUNIT postype) {
    return recordingEngine::onChannel("FMOD_Channel_SetPosition", channel, position,
                                      recordingEngine::timeUnit(postype));
}

FMOD_RESULT FMOD_Channel_GetPosition(FMOD_CHANNEL* channel, unsigned int* position, FMOD_TIMEUNIT postype) {
    Call("FMOD_Channel_GetPosition") << name(channel) << recordingEngine::timeUnit(postype);
    *position = state().script.voicePosition;
    return FMOD_OK;
}

// An empty handle names no voice: the flag is left as the caller preset it.
FMOD_RESULT FMOD_Channel_IsPlaying(FMOD_CHANNEL* channel, FMOD_BOOL* isplaying) {
    Call("FMOD_Channel_IsPlaying") << name(channel);
    if (!channel) return DUET_ERR_INVALID_HANDLE;
    *isplaying = state().script.voicePlaying;
    return FMOD_OK;
}

// ---- The whole mix --------------------------------------------------------

// A spectrum whose band k reads k + 1, so a caller's copy is told from zeros.
FMOD_RESULT DuetAudio_GetSpectrum(FMOD_SYSTEM* system, float* spectrum, int numbands) {
    Call("DuetAudio_GetSpectrum") << name(system) << numbands;
    for (int k = 0; k < numbands; ++k) spectrum[k] = float(k + 1);
    return FMOD_OK;
}

FMOD_RESULT DuetAudio_SetMasterVolume(FMOD_SYSTEM* system, float volume) {
    Call("DuetAudio_SetMasterVolume") << name(system) << volume;
    return FMOD_OK;
}

FMOD_RESULT DuetAudio_GetMasterVolume(FMOD_SYSTEM* system, float* volume) {
    Call("DuetAudio_GetMasterVolume") << name(system);
    *volume = 1;
    return FMOD_OK;
}

FMOD_RESULT DuetAudio_StopAllChannels(FMOD_SYSTEM* system) {
    Call("DuetAudio_StopAllChannels") << name(system);
    return FMOD_OK;
}

// ---- Streams -----------------------------------------------------------------

const recordingEngine::StreamHooks& recordingEngine::hooks() {
    return state().hooks;
}

FMOD_RESULT DuetAudio_SetOutputCallback(FMOD_SYSTEM* system, DUET_BLOCK_CALLBACK callback, void* user, int channels,
                                        unsigned int blockframes, int rate) {
    if (!callback) {
        Call("DuetAudio_SetOutputCallback") << name(system) << "null";
    } else {
        Call("DuetAudio_SetOutputCallback") << name(system) << "callback" << channels << blockframes << rate;
    }
    state().hooks.output = callback;
    state().hooks.outputUser = user;
    return system ? FMOD_OK : DUET_ERR_INVALID_HANDLE;
}

FMOD_RESULT DuetAudio_OpenOutput(FMOD_SYSTEM* system, DUET_BLOCK_CALLBACK callback, void* user, int channels,
                                 unsigned int blockframes, int rate, unsigned int leadframes, DUET_OUTPUT** output) {
    Call("DuetAudio_OpenOutput") << name(system) << channels << blockframes << rate << leadframes;
    if (!system) return DUET_ERR_INVALID_HANDLE;
    state().outputs.push_back(DUET_OUTPUT{++state().outputCount});
    *output = &state().outputs.back();
    state().hooks.output = callback;
    state().hooks.outputUser = user;
    return FMOD_OK;
}

FMOD_RESULT DuetAudio_CloseOutput(DUET_OUTPUT* output) {
    Call("DuetAudio_CloseOutput") << name(output);
    state().hooks.output = nullptr;
    state().hooks.outputUser = nullptr;
    return FMOD_OK;
}

FMOD_RESULT DuetAudio_GetOutputMisses(DUET_OUTPUT* output, unsigned long long* misses) {
    Call("DuetAudio_GetOutputMisses") << name(output);
    *misses = 0;
    return FMOD_OK;
}

FMOD_RESULT DuetAudio_GetCaptureLost(DUET_CAPTURE* capture, unsigned long long* lost) {
    Call("DuetAudio_GetCaptureLost") << name(capture);
    *lost = 0;
    return FMOD_OK;
}

FMOD_RESULT DuetAudio_OpenCapture(const char* device, int rate, int channels, unsigned int blockframes,
                                  DUET_BLOCK_CALLBACK callback, DUET_CAPTURE_STATE_CALLBACK statecallback, void* user,
                                  DUET_CAPTURE** capture) {
    state().captures.push_back(DUET_CAPTURE{++state().captureCount});
    *capture = &state().captures.back();
    Call("DuetAudio_OpenCapture") << ("\"" + std::string(device ? device : "") + "\"") << rate << channels
                                  << blockframes;
    state().hooks.capture = callback;
    state().hooks.captureState = statecallback;
    state().hooks.captureUser = user;
    return FMOD_OK;
}

FMOD_RESULT DuetAudio_GetCaptureState(DUET_CAPTURE* capture, int waitms, int* captureState) {
    Call("DuetAudio_GetCaptureState") << name(capture) << waitms;
    *captureState = DUET_CAPTURE_RUNNING;
    return FMOD_OK;
}

FMOD_RESULT DuetAudio_CloseCapture(DUET_CAPTURE* capture) {
    Call("DuetAudio_CloseCapture") << name(capture);
    state().hooks.capture = nullptr;
    state().hooks.captureState = nullptr;
    state().hooks.captureUser = nullptr;
    return FMOD_OK;
}

// Not recorded: the kit's start and its signal handler call it, and the
// player's calls are what the tests read.
void DuetAudio_SetLoadsCancelled(int) {}

FMOD_RESULT DuetAudio_GetDevices(DUET_DEVICE_INFO* devices, int capacity, int* count) {
    Call("DuetAudio_GetDevices") << capacity;
    const std::vector<DUET_DEVICE_INFO>& listed = state().script.devices;
    *count = state().script.devicesResult == FMOD_OK ? int(listed.size()) : 0;
    for (int i = 0; i < capacity && i < *count; ++i) devices[i] = listed[size_t(i)];
    return state().script.devicesResult;
}
