// A page that says what the kit hands an application: every touch, press,
// drag, release and resize, one line each on the console ("touchDown X Y
// ID", "mousePressed X Y BUTTON", "windowResized W H"), for the page tests
// of input (tests/e2e/web/touches.sh). Moves without a button say nothing.
#include <iostream>
#include <string>

#include "ofMain.h"

namespace {

void say(const std::string& what, int a, int b, int c) {
    std::cout << what << " " << a << " " << b << " " << c << std::endl;
}

class InputApp : public ofBaseApp {
public:
    void touchDown(int x, int y, int id) override { say("touchDown", x, y, id); }
    void touchMoved(int x, int y, int id) override { say("touchMoved", x, y, id); }
    void touchUp(int x, int y, int id) override { say("touchUp", x, y, id); }
    void touchCancelled(int x, int y, int id) override { say("touchCancelled", x, y, id); }
    void mousePressed(int x, int y, int button) override { say("mousePressed", x, y, button); }
    void mouseDragged(int x, int y, int button) override { say("mouseDragged", x, y, button); }
    void mouseReleased(int x, int y, int button) override { say("mouseReleased", x, y, button); }
    void windowResized(int w, int h) override { std::cout << "windowResized " << w << " " << h << std::endl; }
};

} // namespace

int main() {
    ofSetupOpenGL(640, 480, OF_WINDOW);
    ofRunApp(new InputApp());
    return 0;
}
