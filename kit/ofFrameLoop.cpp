/*
 * Blocks until the loop ends, then returns the status from finish.
 */
#include "ofFrameLoop.h"

int ofRunFrames(ofMainLoop& loop, std::function<int()> finish) {
    loop.loop();
    return finish();
}
