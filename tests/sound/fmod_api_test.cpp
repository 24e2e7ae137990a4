// The player's adapter: each audio-library call it makes reaches the
// engine's call of the same name with the same arguments, and the engine's
// answers (results, handles, values written) come back unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ofFmodApi.h"
#include "recording_engine.h"

namespace {

// Each parameterised case builds fresh handles through the adapter, makes one adapter call and
// compares everything the recording engine wrote down with one expected line of text. The recorder
// names handles by kind and creation order, so the text shows which handle arrived as well as the
// plain arguments. Two further tests cover the way back: scripted answers must land in the
// caller's variables, and engine errors must be returned as they are. In each test the recorder is
// reset first, then scripted where needed, and only then are the handles made.
struct Handles {
    FMOD_SYSTEM* system = nullptr;
    FMOD_SOUND* sound = nullptr;
    FMOD_CHANNEL* channel = nullptr;
};

// A system1, a sound1 and a channel1 of the recording engine, the calls
// that made them forgotten.
Handles makeHandles() {
    // Each step needs the handle written by the one before it. The results are not checked here,
    // so a test that scripts a refusal gets handles back all the same and must use only those that
    // were really made.
    Handles h;
    FMOD_System_Create(&h.system);
    FMOD_System_CreateSound(h.system, "a.wav", FMOD_SOFTWARE, nullptr, &h.sound);
    FMOD_System_PlaySound(h.system, FMOD_CHANNEL_FREE, h.sound, 0, &h.channel);
    // Without this the three set-up calls would stay in the record and no case could match its
    // single expected line.
    recordingEngine::takeCalls();
    return h;
}

// One row of the table. The call text also becomes the test's name, so it must be unique and hold
// only letters, digits and underscores; that is why SetMode, tried with two modes, has two
// different names. The function takes the handles by reference because the creating calls write a
// new handle into them.
struct PassCase {
    const char* call;
    std::function<FMOD_RESULT(Handles&)> make;
    std::string reached;
};

// GoogleTest finds this overload by the argument's namespace and prints the call's name in failure
// messages, instead of the raw bytes of the struct.
void PrintTo(const PassCase& c, std::ostream* os) {
    *os << c.call;
}

class AdapterCall : public testing::TestWithParam<PassCase> {};

TEST_P(AdapterCall, ReachesTheEngineCallOfTheSameNameWithItsArguments) {
    // Resetting restarts the handle numbers, so the handles made next are system1, sound1 and
    // channel1 in every case, whichever cases ran before. The System_Create case therefore expects
    // system2: system1 was already taken by makeHandles.
    recordingEngine::reset();
    Handles h = makeHandles();

    EXPECT_EQ(GetParam().make(h), FMOD_OK);

    // The whole record is compared with a list of one, so an adapter that made a second engine
    // call would fail as surely as one that passed a wrong argument.
    EXPECT_EQ(recordingEngine::calls(), std::vector<std::string>{GetParam().reached});
}

// Places for the adapter's out-parameters. They live outside the table because its lambdas capture
// nothing, and a variable at namespace scope can be used without a capture. The pass-through cases
// never read the values.
unsigned int length = 0;
unsigned int position = 0;
float frequency = 0;
FMOD_BOOL playing = 0;
unsigned int bufferLength = 0;
int bufferCount = 0;

// Constants appear in the expected text as the recorder prints them: FMOD_CHANNEL_FREE as -1,
// FMOD_INIT_NORMAL as 0, a null pointer as null. A new adapter call needs only a new row here.
INSTANTIATE_TEST_SUITE_P(
    EveryCallOfThePlayer, AdapterCall,
    testing::Values(
        PassCase{"System_Create", [](Handles& h) { return FMOD_System_Create(&h.system); },
                 "DuetAudio_System_Create(system2)"},
        PassCase{"System_GetDSPBufferSize",
                 [](Handles& h) { return FMOD_System_GetDSPBufferSize(h.system, &bufferLength, &bufferCount); },
                 "DuetAudio_System_GetDSPBufferSize(system1)"},
        PassCase{"System_SetDSPBufferSize", [](Handles& h) { return FMOD_System_SetDSPBufferSize(h.system, 1024, 3); },
                 "DuetAudio_System_SetDSPBufferSize(system1, 1024, 3)"},
        PassCase{"System_Init", [](Handles& h) { return FMOD_System_Init(h.system, 32, FMOD_INIT_NORMAL, nullptr); },
                 "DuetAudio_System_Init(system1, 32, 0, null)"},
        PassCase{"System_Update", [](Handles& h) { return FMOD_System_Update(h.system); },
                 "DuetAudio_System_Update(system1)"},
        PassCase{"System_Close", [](Handles& h) { return FMOD_System_Close(h.system); },
                 "DuetAudio_System_Close(system1)"},
        PassCase{"System_CreateSound",
                 [](Handles& h) {
                     // The two mode flags must arrive combined: software alone is recorded as
                     // 0x40, and streaming brings it to 0xc0.
                     return FMOD_System_CreateSound(h.system, "b.mp3", FMOD_SOFTWARE | FMOD_CREATESTREAM, nullptr,
                                                    &h.sound);
                 },
                 "DuetAudio_System_CreateSound(system1, \"b.mp3\", 0xc0, null)"},
        PassCase{"Sound_GetLength",
                 [](Handles& h) { return FMOD_Sound_GetLength(h.sound, &length, FMOD_TIMEUNIT_PCM); },
                 "DuetAudio_Sound_GetLength(sound1, PCM)"},
        PassCase{"Sound_Release", [](Handles& h) { return FMOD_Sound_Release(h.sound); },
                 "DuetAudio_Sound_Release(sound1)"},
        PassCase{"System_PlaySound",
                 [](Handles& h) { return FMOD_System_PlaySound(h.system, FMOD_CHANNEL_FREE, h.sound, 1, &h.channel); },
                 "DuetAudio_System_PlaySound(system1, -1, sound1, 1)"},
        PassCase{"Channel_Stop", [](Handles& h) { return FMOD_Channel_Stop(h.channel); },
                 "DuetAudio_Channel_Stop(channel1)"},
        PassCase{"Channel_SetPaused", [](Handles& h) { return FMOD_Channel_SetPaused(h.channel, 1); },
                 "DuetAudio_Channel_SetPaused(channel1, 1)"},
        PassCase{"Channel_SetVolume", [](Handles& h) { return FMOD_Channel_SetVolume(h.channel, 0.25f); },
                 "DuetAudio_Channel_SetVolume(channel1, 0.25)"},
        PassCase{"Channel_SetPan", [](Handles& h) { return FMOD_Channel_SetPan(h.channel, -0.5f); },
                 "DuetAudio_Channel_SetPan(channel1, -0.5)"},
        PassCase{"Channel_SetFrequency", [](Handles& h) { return FMOD_Channel_SetFrequency(h.channel, 33075); },
                 "DuetAudio_Channel_SetFrequency(channel1, 33075)"},
        PassCase{"Channel_GetFrequency", [](Handles& h) { return FMOD_Channel_GetFrequency(h.channel, &frequency); },
                 "DuetAudio_Channel_GetFrequency(channel1)"},
        PassCase{"Channel_SetModeLoop", [](Handles& h) { return FMOD_Channel_SetMode(h.channel, FMOD_LOOP_NORMAL); },
                 "DuetAudio_Channel_SetMode(channel1, LOOP_NORMAL)"},
        PassCase{"Channel_SetModeOff", [](Handles& h) { return FMOD_Channel_SetMode(h.channel, FMOD_LOOP_OFF); },
                 "DuetAudio_Channel_SetMode(channel1, LOOP_OFF)"},
        PassCase{"Channel_SetPosition",
                 [](Handles& h) { return FMOD_Channel_SetPosition(h.channel, 60, FMOD_TIMEUNIT_PCM); },
                 "DuetAudio_Channel_SetPosition(channel1, 60, PCM)"},
        PassCase{"Channel_GetPosition",
                 [](Handles& h) { return FMOD_Channel_GetPosition(h.channel, &position, FMOD_TIMEUNIT_MS); },
                 "DuetAudio_Channel_GetPosition(channel1, MS)"},
        PassCase{"Channel_IsPlaying", [](Handles& h) { return FMOD_Channel_IsPlaying(h.channel, &playing); },
                 "DuetAudio_Channel_IsPlaying(channel1)"}),
    [](const testing::TestParamInfo<PassCase>& info) { return std::string(info.param.call); });

// Every scripted value checked below differs from the zero its variable starts with, so an adapter
// that forgot to hand on an out-parameter would leave a 0 behind and fail.
TEST(AdapterAnswers, ComeBackAsTheEngineGaveThem) {
    recordingEngine::reset();
    recordingEngine::script().soundLength = 4321;
    recordingEngine::script().voiceFrequency = 11025;
    recordingEngine::script().voicePosition = 77;
    recordingEngine::script().voicePlaying = 1;
    recordingEngine::script().reportedBufferCount = 5;
    Handles h = makeHandles();

    unsigned int gotLength = 0, gotPosition = 0, gotBufferLength = 0;
    float gotFrequency = 0;
    FMOD_BOOL gotPlaying = 0;
    int gotBufferCount = 0;
    FMOD_Sound_GetLength(h.sound, &gotLength, FMOD_TIMEUNIT_PCM);
    FMOD_Channel_GetFrequency(h.channel, &gotFrequency);
    FMOD_Channel_GetPosition(h.channel, &gotPosition, FMOD_TIMEUNIT_PCM);
    FMOD_Channel_IsPlaying(h.channel, &gotPlaying);
    FMOD_System_GetDSPBufferSize(h.system, &gotBufferLength, &gotBufferCount);

    EXPECT_EQ(gotLength, 4321u);
    EXPECT_EQ(gotFrequency, 11025.0f);
    EXPECT_EQ(gotPosition, 77u);
    EXPECT_EQ(gotPlaying, 1);
    EXPECT_EQ(gotBufferCount, 5);
}

TEST(AdapterAnswers, ARefusalIsTheEngineResultUnchanged) {
    recordingEngine::reset();
    // The refusal stays in force for every later creation, including the one inside makeHandles,
    // so only the system handle is used from here on.
    recordingEngine::script().createSoundResult = DUET_ERR_FORMAT;
    Handles h = makeHandles();

    FMOD_SOUND* sound = nullptr;
    // The adapter's result is compared directly with the engine's own constant: there is no
    // translation between two sets of error codes, and a refused creation leaves the caller's
    // pointer null.
    EXPECT_EQ(FMOD_System_CreateSound(h.system, "bad.wav", FMOD_SOFTWARE, nullptr, &sound), DUET_ERR_FORMAT);
    EXPECT_EQ(sound, nullptr);
    // The adapter does not answer for a null channel itself; the caller sees the engine's
    // invalid-handle result.
    EXPECT_EQ(FMOD_Channel_Stop(nullptr), DUET_ERR_INVALID_HANDLE);
    FMOD_BOOL untouched = 0;
    EXPECT_EQ(FMOD_Channel_IsPlaying(nullptr, &untouched), DUET_ERR_INVALID_HANDLE);
    // A caller that ignores the error still reads "not playing".
    EXPECT_EQ(untouched, 0);
}

} // namespace
