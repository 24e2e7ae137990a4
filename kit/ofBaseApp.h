#pragma once
// The base of an application: the kit calls the event-argument forms, which
// forward to the plain handlers an application overrides. Through its sound
// stream bases an application can also take and fill sound blocks.
//
// The order of the virtual operations is part of the kit's interface (a
// program built against it relies on it): the destructor and the input
// stream forms first, from the primary base, then the plain handlers, the
// event-argument forms and the touch handlers, as declared below; the output
// stream forms live in the second base.
//
// Thread safety: the kit calls every handler on the main thread, between
// frames; an application that calls them itself must do so there too. The
// stream forms are called on a sound stream's audio thread.
#include "ofBaseSoundInput.h"
#include "ofBaseSoundOutput.h"
#include "ofEvents.h"

class ofBaseApp : public ofBaseSoundInput, public ofBaseSoundOutput {
public:
    ~ofBaseApp() override = default;

    virtual void setup() {}
    virtual void update() {}
    virtual void draw() {}
    virtual void exit() {}

    virtual void windowResized(int /*w*/, int /*h*/) {}
    virtual void keyPressed(int /*key*/) {}
    virtual void keyReleased(int /*key*/) {}
    virtual void mouseMoved(int /*x*/, int /*y*/) {}
    virtual void mouseDragged(int /*x*/, int /*y*/, int /*button*/) {}
    virtual void mousePressed(int /*x*/, int /*y*/, int /*button*/) {}
    virtual void mouseReleased(int /*x*/, int /*y*/, int /*button*/) {}
    virtual void mouseScrolled(int /*x*/, int /*y*/, float /*scrollX*/, float /*scrollY*/) {}
    virtual void mouseEntered(int /*x*/, int /*y*/) {}
    virtual void mouseExited(int /*x*/, int /*y*/) {}
    virtual void dragEvent(ofDragInfo /*dragInfo*/) {}
    virtual void gotMessage(ofMessage /*msg*/) {}

    virtual void setup(ofEventArgs&);
    virtual void update(ofEventArgs&);
    virtual void draw(ofEventArgs&);
    virtual void exit(ofEventArgs&);
    virtual void windowResized(ofResizeEventArgs& resize);
    virtual void keyPressed(ofKeyEventArgs& key);
    virtual void keyReleased(ofKeyEventArgs& key);
    virtual void mouseMoved(ofMouseEventArgs& mouse);
    virtual void mouseDragged(ofMouseEventArgs& mouse);
    virtual void mousePressed(ofMouseEventArgs& mouse);
    virtual void mouseReleased(ofMouseEventArgs& mouse);
    virtual void mouseScrolled(ofMouseEventArgs& mouse);
    virtual void mouseEntered(ofMouseEventArgs& mouse);
    virtual void mouseExited(ofMouseEventArgs& mouse);
    virtual void dragged(ofDragInfo& drag);
    virtual void messageReceived(ofMessage& message);

    // Positions in whole pixels; id names the touch.
    virtual void touchDown(int /*x*/, int /*y*/, int /*id*/) {}
    virtual void touchMoved(int /*x*/, int /*y*/, int /*id*/) {}
    virtual void touchUp(int /*x*/, int /*y*/, int /*id*/) {}
    virtual void touchDoubleTap(int /*x*/, int /*y*/, int /*id*/) {}
    virtual void touchCancelled(int /*x*/, int /*y*/, int /*id*/) {}

    virtual void touchDown(ofTouchEventArgs& touch);
    virtual void touchMoved(ofTouchEventArgs& touch);
    virtual void touchUp(ofTouchEventArgs& touch);
    virtual void touchDoubleTap(ofTouchEventArgs& touch);
    virtual void touchCancelled(ofTouchEventArgs& touch);

    // The last position of a move, drag, press or release, truncated to
    // whole pixels; (0, 0) until the first of them.
    int mouseX = 0;
    int mouseY = 0;
};
