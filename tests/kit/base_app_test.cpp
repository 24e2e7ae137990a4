// The event-argument forms the kit calls reach the plain handlers an
// application overrides, with positions truncated to whole pixels.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ofBaseApp.h"

namespace {

// Turns each plain handler call into a line of text, so that a test can compare what arrived, and
// in what order, with expected strings. The mouse cases each send one event to a fresh app; the
// last test sends key, resize, drag and message events through a single app and compares the whole
// list. The overrides here never touch mouseX or mouseY, so a position found there was stored by
// the kit's own event-argument form.
class RecordingApp : public ofBaseApp {
public:
    std::vector<std::string> calls;

    void windowResized(int w, int h) override { record("windowResized", {w, h}); }
    void keyPressed(int key) override { record("keyPressed", {key}); }
    void keyReleased(int key) override { record("keyReleased", {key}); }
    void mouseMoved(int x, int y) override { record("mouseMoved", {x, y}); }
    void mouseDragged(int x, int y, int b) override { record("mouseDragged", {x, y, b}); }
    void mousePressed(int x, int y, int b) override { record("mousePressed", {x, y, b}); }
    void mouseReleased(int x, int y, int b) override { record("mouseReleased", {x, y, b}); }
    void mouseScrolled(int x, int y, float sx, float sy) override {
        record("mouseScrolled", {x, y}, " " + std::to_string(sx) + " " + std::to_string(sy));
    }
    void mouseEntered(int x, int y) override { record("mouseEntered", {x, y}); }
    void mouseExited(int x, int y) override { record("mouseExited", {x, y}); }
    // Needs at least one file in the drag; the line holds the file count and the first path only.
    void dragEvent(ofDragInfo drag) override { record("dragEvent", {int(drag.files.size())}, " " + drag.files[0]); }
    void gotMessage(ofMessage msg) override { record("gotMessage", {}, " " + msg.message); }

private:
    // Puts a space before each number but adds rest as it stands, so callers begin rest with their
    // own space: {12, -3, 2} gives "mouseDragged 12 -3 2".
    void record(const std::string& name, std::vector<int> args, const std::string& rest = "") {
        std::string line = name;
        for (int a : args) line += " " + std::to_string(a);
        calls.push_back(line + rest);
    }
};

ofMouseEventArgs mouseAt(float x, float y, int button = 0) {
    ofMouseEventArgs mouse;
    mouse.x = x;
    mouse.y = y;
    mouse.button = button;
    // Both values are exact in binary, so std::to_string gives "1.500000" and "-2.000000" with no
    // rounding.
    mouse.scrollX = 1.5f;
    mouse.scrollY = -2.f;
    return mouse;
}

struct MouseCase {
    const char* form;
    // Takes the base class because RecordingApp's overrides hide the event-argument overloads of
    // the same names.
    std::function<void(ofBaseApp&, ofMouseEventArgs&)> call;
    const char* expected; // the plain handler's call
    bool storesPosition;
    friend void PrintTo(const MouseCase& c, std::ostream* out) { *out << c.form; }
};

class MouseForms : public testing::TestWithParam<MouseCase> {};

TEST_P(MouseForms, ForwardTruncatedPositionAndStoreItWhereTheyShould) {
    RecordingApp app;
    // Truncation goes toward zero, giving 12 and -3; rounding down would give -4, and rounding to
    // nearest 13. Button 2 differs from the default 0, so a dropped button shows.
    ofMouseEventArgs mouse = mouseAt(12.9f, -3.7f, 2);
    GetParam().call(app, mouse);
    // Compares the whole list, so a form that forwards twice or not at all fails too.
    ASSERT_EQ(app.calls, std::vector<std::string>{GetParam().expected});
    if (GetParam().storesPosition) {
        EXPECT_EQ(app.mouseX, 12);
        EXPECT_EQ(app.mouseY, -3);
    } else {
        // Still the starting zeros: scrolled, entered and exited pass the position on without
        // keeping it.
        EXPECT_EQ(app.mouseX, 0);
        EXPECT_EQ(app.mouseY, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryMouseForm, MouseForms,
    testing::Values(
        MouseCase{"moved", [](ofBaseApp& a, ofMouseEventArgs& m) { a.mouseMoved(m); }, "mouseMoved 12 -3", true},
        MouseCase{"dragged", [](ofBaseApp& a, ofMouseEventArgs& m) { a.mouseDragged(m); }, "mouseDragged 12 -3 2",
                  true},
        MouseCase{"pressed", [](ofBaseApp& a, ofMouseEventArgs& m) { a.mousePressed(m); }, "mousePressed 12 -3 2",
                  true},
        MouseCase{"released", [](ofBaseApp& a, ofMouseEventArgs& m) { a.mouseReleased(m); }, "mouseReleased 12 -3 2",
                  true},
        MouseCase{"scrolled", [](ofBaseApp& a, ofMouseEventArgs& m) { a.mouseScrolled(m); },
                  "mouseScrolled 12 -3 1.500000 -2.000000", false},
        MouseCase{"entered", [](ofBaseApp& a, ofMouseEventArgs& m) { a.mouseEntered(m); }, "mouseEntered 12 -3", false},
        MouseCase{"exited", [](ofBaseApp& a, ofMouseEventArgs& m) { a.mouseExited(m); }, "mouseExited 12 -3", false}),
    [](const testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.form); });

TEST(BaseApp, KeyResizeDragAndMessageFormsForwardTheirValues) {
    RecordingApp recording;
    ofBaseApp& app = recording; // the kit sees the base
    ofKeyEventArgs key;
    key.key = 27;
    app.keyPressed(key);
    // Recorded as a number: 'a' becomes 97.
    key.key = 'a';
    app.keyReleased(key);
    ofResizeEventArgs resize;
    resize.width = 1001;
    resize.height = 700;
    app.windowResized(resize);
    ofDragInfo drag;
    drag.files = {"/tmp/a.wav"};
    app.dragged(drag);
    ofMessage message{"hello"};
    app.messageReceived(message);
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"keyPressed 27", "keyReleased 97", "windowResized 1001 700",
                                                         "dragEvent 1 /tmp/a.wav", "gotMessage hello"}));
}

} // namespace
