// The frame loop's order and its ends, on a window that records what the
// loop asks of it (the real window is exercised under Xvfb in tests/e2e).
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ofMainLoop.h"
#include "recording_engine.h"
#include "ofSignals.h"

namespace {

using Calls = std::vector<std::string>;

class RecordingWindow : public ofAppBaseWindow {
public:
    explicit RecordingWindow(Calls& calls) : calls_(calls) {}
    ~RecordingWindow() override { calls_.push_back("window destroyed"); }

    // What the user does while the events of pass n are processed, and
    // during the loop's wait number n for the next frame.
    std::function<void(int pass, RecordingWindow&)> onEvents;
    std::function<void(int wait, RecordingWindow&)> onWait;
    double refreshRate = 1000; // keeps the pacer's waits short
    // Called at the 20th pass, which none of the tests reaches: a loop that
    // misses its end is ended there, and the calls show how far it went.
    std::function<void()> onTooManyPasses;

    // The user's acts, handed on as the real window hands them on.
    void press(int key) {
        ofKeyEventArgs args;
        args.key = key;
        reportKeyPressed(app_, args);
    }
    void closeControl() { requestClose(); }

    void bind(ofBaseApp* app) override {
        app_ = app;
        calls_.push_back(app ? "bind" : "unbind");
    }
    void makeCurrent() override { calls_.push_back("makeCurrent"); }
    void show() override { calls_.push_back("show"); }
    void beginFrame() override { calls_.push_back("beginFrame"); }
    void endFrame() override { calls_.push_back("endFrame"); }
    void pollEvents() override {
        calls_.push_back("pollEvents");
        ++passes_;
        if (onEvents && app_) onEvents(passes_, *this);
        if (passes_ == 20 && onTooManyPasses) onTooManyPasses();
    }
    // With onWait, an event comes at once in every wait.
    void waitEvents(std::chrono::nanoseconds timeout) override {
        if (onWait && app_) onWait(++waits_, *this);
        else std::this_thread::sleep_for(timeout);
    }
    int getWidth() const override { return 1024; }
    int getHeight() const override { return 768; }
    double getRefreshRate() const override { return refreshRate; }

private:
    Calls& calls_;
    ofBaseApp* app_ = nullptr;
    int passes_ = 0;
    int waits_ = 0;
};

class RecordingApp : public ofBaseApp {
public:
    explicit RecordingApp(Calls& calls) : calls_(calls) {}
    ~RecordingApp() override { calls_.push_back("app destroyed"); }
    std::function<void()> duringSetup;

    void setup() override {
        calls_.push_back("setup");
        if (duringSetup) duringSetup();
    }
    void update() override { calls_.push_back("update"); }
    void draw() override { calls_.push_back("draw"); }
    void exit() override { calls_.push_back("exit"); }
    void keyPressed(int key) override { calls_.push_back("keyPressed " + std::to_string(key)); }

private:
    Calls& calls_;
};

// The window is shown once, after the first update and before the first frame is drawn.
const Calls firstPass = {"update", "show", "beginFrame", "draw", "endFrame", "pollEvents"};
const Calls laterPass = {"update", "beginFrame", "draw", "endFrame", "pollEvents"};

Calls joined(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class MainLoop : public testing::Test {
protected:
    // Taking the signal also clears it. The record outlives a test, so one left over would end the
    // next loop early.
    void SetUp() override { ofTakeTerminationSignal(); }
    void TearDown() override { ofTakeTerminationSignal(); }

    // Runs a whole loop on a recording window, as ofRunApp does.
    void run() {
        mainLoop.setup(app);
        mainLoop.loop();
        mainLoop.exit();
        // The fixture's share keeps the app alive through exit(), so its destruction is recorded
        // after the window's.
        app.reset();
    }

    // Declared first so that it is destroyed last, after everything that writes to it.
    Calls calls;
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>(calls);
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>(calls);
    ofMainLoop mainLoop;

    void startOnWindow() {
        window->onTooManyPasses = [this] { mainLoop.requestClose(-1); };
        mainLoop.setWindow(window);
    }
};

const Calls closed = {"exit", "unbind", "window destroyed", "app destroyed"};

// The app hears Escape first; then the loop, at its next test, calls the
// app's exit() and closes the window.
TEST_F(MainLoop, EscapeEndsAfterThePassItCameInWithStatusZero) {
    window->onEvents = [](int pass, RecordingWindow& w) {
        if (pass == 2) w.press(27);
    };
    startOnWindow();
    window.reset();
    run();
    EXPECT_EQ(calls, joined({{"bind", "makeCurrent", "setup"}, firstPass, laterPass, {"keyPressed 27"}, closed}));
    EXPECT_EQ(mainLoop.getStatus(), 0);
}

// The sound device's libraries and threads start beside the loop's first
// wait, not beside the first frame's drawing.
TEST_F(MainLoop, TheSoundDeviceWaitsFromSetupUntilTheFirstFrameIsSwapped) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the device opens in setup()";
#endif
    std::vector<bool> heldAt;
    app->duringSetup = [&] { heldAt.push_back(recordingEngine::deviceOpeningHeld()); };
    window->onEvents = [&](int pass, RecordingWindow& w) {
        heldAt.push_back(recordingEngine::deviceOpeningHeld());
        if (pass == 2) w.press(27);
    };
    startOnWindow();
    run();
    EXPECT_EQ(heldAt, (std::vector<bool>{true, false, false}));
    EXPECT_FALSE(recordingEngine::deviceOpeningHeld());
}

TEST_F(MainLoop, ALoopEndedBeforeItsFirstFrameLetsTheDeviceOpen) {
    app->duringSetup = [this] { mainLoop.requestClose(0); };
    startOnWindow();
    window.reset();
    run();
    EXPECT_EQ(calls, (Calls{"bind", "makeCurrent", "setup", "exit", "unbind", "window destroyed", "app destroyed"}));
    EXPECT_FALSE(recordingEngine::deviceOpeningHeld());
}

TEST_F(MainLoop, OtherKeysDoNotEndIt) {
    window->onEvents = [](int pass, RecordingWindow& w) { w.press(pass == 1 ? 'q' : 27); };
    startOnWindow();
    window.reset();
    run();
    EXPECT_EQ(
        calls,
        joined(
            {{"bind", "makeCurrent", "setup"}, firstPass, {"keyPressed 113"}, laterPass, {"keyPressed 27"}, closed}));
}

TEST_F(MainLoop, TheCloseControlClosesTheWindowAtTheNextPass) {
    window->onEvents = [](int pass, RecordingWindow& w) {
        if (pass == 1) w.closeControl();
    };
    startOnWindow();
    window.reset();
    run();
    EXPECT_EQ(calls, joined({{"bind", "makeCurrent", "setup"}, firstPass, closed}));
    EXPECT_EQ(mainLoop.getStatus(), 0);
    EXPECT_EQ(mainLoop.getWindow(), nullptr);
}

// Turned off before the window comes or after, Escape still reaches the
// app and the loop goes on, until the close control ends it.
TEST_F(MainLoop, EscapeWithEscapeQuitsOffOnlyReachesTheApp) {
    for (bool beforeTheWindow : {true, false}) {
        SCOPED_TRACE(beforeTheWindow ? "turned off before the window" : "turned off after the window");
        Calls seen;
        auto recording = std::make_shared<RecordingWindow>(seen);
        auto recordingApp = std::make_shared<RecordingApp>(seen);
        recording->onEvents = [](int pass, RecordingWindow& w) {
            if (pass == 1) w.press(27);
            if (pass == 2) w.closeControl();
        };
        ofMainLoop loop;
        recording->onTooManyPasses = [&loop] { loop.requestClose(-1); };
        if (beforeTheWindow) loop.setEscapeQuitsApp(false);
        loop.setWindow(recording);
        if (!beforeTheWindow) loop.setEscapeQuitsApp(false);
        recording.reset();
        loop.setup(recordingApp);
        loop.loop();
        loop.exit();
        recordingApp.reset();
        EXPECT_EQ(seen, joined({{"bind", "makeCurrent", "setup"}, firstPass, {"keyPressed 27"}, laterPass, closed}));
        EXPECT_EQ(loop.getStatus(), 0);
    }
}

// Escape while the loop waits for the next frame ends the wait: the loop
// does not wait out the frame (a whole second here) before it ends.
TEST_F(MainLoop, EscapeDuringTheWaitEndsItWithoutWaitingForTheFrame) {
    window->refreshRate = 1;
    int waits = 0;
    window->onWait = [&waits](int wait, RecordingWindow& w) {
        waits = wait;
        if (wait == 1) w.press(27);
    };
    startOnWindow();
    window.reset();
    run();
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(calls, joined({{"bind", "makeCurrent", "setup"}, firstPass, {"keyPressed 27"}, closed}));
}

TEST_F(MainLoop, ASignalDuringSetupEndsItBeforeTheFirstPass) {
    ofInstallTerminationHandler();
    // raise() returns after the handler has run, so the signal is already recorded when setup()
    // returns. No frame runs and the window is never shown, yet the app's exit() is still called.
    app->duringSetup = [] { std::raise(SIGTERM); };
    startOnWindow();
    window.reset();
    run();
    EXPECT_EQ(calls, (Calls{"bind", "makeCurrent", "setup", "exit", "unbind", "window destroyed", "app destroyed"}));
    EXPECT_EQ(mainLoop.getStatus(), SIGTERM);
}

TEST_F(MainLoop, ASignalBetweenFramesEndsItAtTheNextTestWithItsNumber) {
    ofInstallTerminationHandler();
    window->onEvents = [](int pass, RecordingWindow&) {
        if (pass == 1) std::raise(SIGINT);
    };
    startOnWindow();
    window.reset();
    run();
    EXPECT_EQ(calls, joined({{"bind", "makeCurrent", "setup"}, firstPass, closed}));
    EXPECT_EQ(mainLoop.getStatus(), SIGINT);
}

TEST_F(MainLoop, ExitIsSafeToRepeat) {
    startOnWindow();
    window.reset();
    mainLoop.setup(app);
    // loop() is never run here, and "exit" is missing from the expected calls: the app's exit()
    // comes from loop(), while this call unbinds and releases the window. The second call adds
    // nothing to the list.
    mainLoop.exit();
    mainLoop.exit();
    app.reset();
    EXPECT_EQ(calls, (Calls{"bind", "makeCurrent", "setup", "unbind", "window destroyed", "app destroyed"}));
}

} // namespace
