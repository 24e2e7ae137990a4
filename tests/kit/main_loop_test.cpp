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

    // What the user does while the events of pass n are processed.
    std::function<void(int pass, ofWindowKitHandlers&)> onEvents;

    void bind(ofBaseApp* app, ofWindowKitHandlers* kit) override {
        kit_ = kit;
        calls_.push_back(app ? "bind" : "unbind");
    }
    void makeCurrent() override { calls_.push_back("makeCurrent"); }
    void show() override { calls_.push_back("show"); }
    void beginFrame() override { calls_.push_back("beginFrame"); }
    void endFrame() override { calls_.push_back("endFrame"); }
    void pollEvents() override {
        calls_.push_back("pollEvents");
        if (onEvents && kit_) onEvents(++passes_, *kit_);
    }
    void waitEvents(std::chrono::nanoseconds timeout) override { std::this_thread::sleep_for(timeout); }
    int getWidth() const override { return 1024; }
    int getHeight() const override { return 768; }
    double getRefreshRate() const override { return 1000; } // keeps the pacer's waits short

private:
    Calls& calls_;
    ofWindowKitHandlers* kit_ = nullptr;
    int passes_ = 0;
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

const Calls firstPass = {"update", "show", "beginFrame", "draw", "endFrame", "pollEvents"};
const Calls laterPass = {"update", "beginFrame", "draw", "endFrame", "pollEvents"};

Calls joined(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class MainLoop : public testing::Test {
protected:
    void SetUp() override { ofTakeTerminationSignal(); }
    void TearDown() override { ofTakeTerminationSignal(); }

    // Runs a whole loop on a recording window, as ofRunApp does.
    void run() {
        mainLoop.setup(app);
        mainLoop.loop();
        mainLoop.exit();
        app.reset();
    }

    Calls calls;
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>(calls);
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>(calls);
    ofMainLoop mainLoop;

    void startOnWindow() { mainLoop.setWindow(window); }
};

TEST_F(MainLoop, EscapeEndsAfterThePassItCameInWithStatusZero) {
    window->onEvents = [](int pass, ofWindowKitHandlers& kit) {
        if (pass == 2) kit.kitKeyPressed(27);
    };
    startOnWindow();
    window.reset();
    run();
    EXPECT_EQ(calls, joined({{"bind", "makeCurrent", "setup"},
                             firstPass,
                             laterPass,
                             {"exit", "unbind", "window destroyed", "app destroyed"}}));
    EXPECT_EQ(mainLoop.getStatus(), 0);
}

// The sound device's libraries and threads start beside the loop's first
// wait, not beside the first frame's drawing.
TEST_F(MainLoop, TheSoundDeviceWaitsFromSetupUntilTheFirstFrameIsSwapped) {
    std::vector<bool> heldAt;
    app->duringSetup = [&] { heldAt.push_back(recordingEngine::deviceOpeningHeld()); };
    window->onEvents = [&](int pass, ofWindowKitHandlers& kit) {
        heldAt.push_back(recordingEngine::deviceOpeningHeld());
        if (pass == 2) kit.kitKeyPressed(27);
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
    window->onEvents = [](int pass, ofWindowKitHandlers& kit) { kit.kitKeyPressed(pass == 1 ? 'q' : 27); };
    startOnWindow();
    window.reset();
    run();
    EXPECT_EQ(calls, joined({{"bind", "makeCurrent", "setup"},
                             firstPass,
                             laterPass,
                             {"exit", "unbind", "window destroyed", "app destroyed"}}));
}

TEST_F(MainLoop, TheCloseControlClosesTheWindowAtTheNextPass) {
    window->onEvents = [](int pass, ofWindowKitHandlers& kit) {
        if (pass == 1) kit.kitCloseControl();
    };
    startOnWindow();
    window.reset();
    run();
    EXPECT_EQ(
        calls,
        joined({{"bind", "makeCurrent", "setup"}, firstPass, {"exit", "unbind", "window destroyed", "app destroyed"}}));
    EXPECT_EQ(mainLoop.getStatus(), 0);
    EXPECT_EQ(mainLoop.getWindow(), nullptr);
}

TEST_F(MainLoop, ASignalDuringSetupEndsItBeforeTheFirstPass) {
    ofInstallTerminationHandler();
    app->duringSetup = [] { std::raise(SIGTERM); };
    startOnWindow();
    window.reset();
    run();
    EXPECT_EQ(calls, (Calls{"bind", "makeCurrent", "setup", "exit", "unbind", "window destroyed", "app destroyed"}));
    EXPECT_EQ(mainLoop.getStatus(), SIGTERM);
}

TEST_F(MainLoop, ASignalBetweenFramesEndsItAtTheNextTestWithItsNumber) {
    ofInstallTerminationHandler();
    window->onEvents = [](int pass, ofWindowKitHandlers&) {
        if (pass == 1) std::raise(SIGINT);
    };
    startOnWindow();
    window.reset();
    run();
    EXPECT_EQ(
        calls,
        joined({{"bind", "makeCurrent", "setup"}, firstPass, {"exit", "unbind", "window destroyed", "app destroyed"}}));
    EXPECT_EQ(mainLoop.getStatus(), SIGINT);
}

TEST_F(MainLoop, ExitIsSafeToRepeat) {
    startOnWindow();
    window.reset();
    mainLoop.setup(app);
    mainLoop.exit();
    mainLoop.exit();
    app.reset();
    EXPECT_EQ(calls, (Calls{"bind", "makeCurrent", "setup", "unbind", "window destroyed", "app destroyed"}));
}

} // namespace
