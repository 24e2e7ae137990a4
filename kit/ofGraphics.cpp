/*
 * Guards the shared renderer: a drawing call reaches it only while the main loop holds a window.
 */
#include "ofGraphics.h"

#include "ofExitWatchdog.h"
#include "ofGLRenderer.h"
#include "ofMainLoop.h"

void ofDrawLine(float x1, float y1, float x2, float y2) {
    if (!ofGetMainLoop().getWindow()) return;
    ofWindowSystemCall inWindowSystem; // GL may wait on the display server
    ofGetGLRenderer().drawLine(x1, y1, x2, y2);
}

void ofDrawBitmapString(const std::string& text, float x, float y) {
    if (!ofGetMainLoop().getWindow()) return;
    // A named object, so it lasts until the drawing below has returned.
    ofWindowSystemCall inWindowSystem;
    ofGetGLRenderer().drawBitmapString(text, x, y);
}
