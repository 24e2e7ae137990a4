// The frame loop in a browser page: the browser calls one pass per frame it
// shows (requestAnimationFrame), and between them handles input and plays
// sound. When the loop ends (Escape, the program's own exit), the exit
// sequence runs in that frame and the page is told, through its
// Module.duetEnded(status) when it has one, so it can show that the program
// ended; the runtime stays, with nothing left running.
#include "ofFrameLoop.h"

#include <emscripten/emscripten.h>

namespace {

struct Frames {
    ofMainLoop* loop = nullptr;
    std::function<int()> finish;
};

Frames frames;

void runFrame() {
    if (frames.loop->step()) return;
    emscripten_cancel_main_loop();
    int status = frames.finish();
    frames = Frames{};
    EM_ASM(
        {
            if (Module["duetEnded"]) Module["duetEnded"]($0);
        },
        status);
}

} // namespace

int ofRunFrames(ofMainLoop& loop, std::function<int()> finish) {
    frames.loop = &loop;
    frames.finish = std::move(finish);
    // 0 frames a second: the browser's own rate. Returns to the browser.
    emscripten_set_main_loop(runFrame, 0, 1);
    return 0;
}
