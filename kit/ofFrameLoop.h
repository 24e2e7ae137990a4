#pragma once
// Who drives the frame loop: on a desktop the program's own loop, paced to
// the screen (ofFrameLoop.cpp); in a browser page the browser, one pass per
// browser frame (ofFrameLoopWeb.cpp), since a page that never returns to
// the browser shows nothing and hears no input.
//
// Thread safety: main thread only.
#include <functional>
#include "ofMainLoop.h"

// Runs the loop's passes until it ends, then `finish` (the rest of the exit
// sequence), and returns its status. In a browser page the call returns to
// the browser at once, never to the caller: the passes and the finish run
// from the page's frames, and the page hears of the end (see
// ofFrameLoopWeb.cpp).
int ofRunFrames(ofMainLoop& loop, std::function<int()> finish);
