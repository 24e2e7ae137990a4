/*
 * Turns each event record into a call of a plain handler, passing on the fields that handler
 * takes. Both forms are virtual, so the call reaches the application's override; an application
 * that overrides an event form instead replaces the forwarding, along with any update of mouseX
 * and mouseY done there.
 */
#include "ofBaseApp.h"

// Positions arrive as float; handlers take whole pixels, truncated towards
// zero as a plain conversion does.

void ofBaseApp::setup(ofEventArgs&) {
    // Overload resolution picks the form without arguments, so this does not call itself.
    setup();
}
void ofBaseApp::update(ofEventArgs&) {
    update();
}
void ofBaseApp::draw(ofEventArgs&) {
    draw();
}
void ofBaseApp::exit(ofEventArgs&) {
    exit();
}

void ofBaseApp::windowResized(ofResizeEventArgs& resize) {
    windowResized(resize.width, resize.height);
}

void ofBaseApp::keyPressed(ofKeyEventArgs& key) {
    keyPressed(key.key);
}
void ofBaseApp::keyReleased(ofKeyEventArgs& key) {
    keyReleased(key.key);
}

void ofBaseApp::mouseMoved(ofMouseEventArgs& mouse) {
    // Stored before the handler runs, so code in it that reads mouseX and mouseY sees this event's
    // position: x = 12.7 gives 12, x = -0.5 gives 0.
    mouseX = static_cast<int>(mouse.x);
    mouseY = static_cast<int>(mouse.y);
    mouseMoved(mouseX, mouseY);
}

void ofBaseApp::mouseDragged(ofMouseEventArgs& mouse) {
    mouseX = static_cast<int>(mouse.x);
    mouseY = static_cast<int>(mouse.y);
    mouseDragged(mouseX, mouseY, mouse.button);
}

void ofBaseApp::mousePressed(ofMouseEventArgs& mouse) {
    mouseX = static_cast<int>(mouse.x);
    mouseY = static_cast<int>(mouse.y);
    mousePressed(mouseX, mouseY, mouse.button);
}

void ofBaseApp::mouseReleased(ofMouseEventArgs& mouse) {
    mouseX = static_cast<int>(mouse.x);
    mouseY = static_cast<int>(mouse.y);
    mouseReleased(mouseX, mouseY, mouse.button);
}

void ofBaseApp::mouseScrolled(ofMouseEventArgs& mouse) {
    // Scrolling leaves mouseX and mouseY as they were. The scroll amounts stay float, so 0.5
    // arrives as 0.5 and not as 0.
    mouseScrolled(static_cast<int>(mouse.x), static_cast<int>(mouse.y), mouse.scrollX, mouse.scrollY);
}

void ofBaseApp::mouseEntered(ofMouseEventArgs& mouse) {
    mouseEntered(static_cast<int>(mouse.x), static_cast<int>(mouse.y));
}

void ofBaseApp::mouseExited(ofMouseEventArgs& mouse) {
    mouseExited(static_cast<int>(mouse.x), static_cast<int>(mouse.y));
}

void ofBaseApp::dragged(ofDragInfo& drag) {
    // The handler takes the record by value: it gets its own copy of the file list, and its
    // changes do not reach the caller's.
    dragEvent(drag);
}
void ofBaseApp::messageReceived(ofMessage& message) {
    gotMessage(message);
}

// Touches leave mouseX and mouseY alone: they are not the mouse.
void ofBaseApp::touchDown(ofTouchEventArgs& touch) {
    touchDown(static_cast<int>(touch.x), static_cast<int>(touch.y), touch.id);
}

void ofBaseApp::touchMoved(ofTouchEventArgs& touch) {
    touchMoved(static_cast<int>(touch.x), static_cast<int>(touch.y), touch.id);
}

void ofBaseApp::touchUp(ofTouchEventArgs& touch) {
    touchUp(static_cast<int>(touch.x), static_cast<int>(touch.y), touch.id);
}

void ofBaseApp::touchDoubleTap(ofTouchEventArgs& touch) {
    touchDoubleTap(static_cast<int>(touch.x), static_cast<int>(touch.y), touch.id);
}

void ofBaseApp::touchCancelled(ofTouchEventArgs& touch) {
    touchCancelled(static_cast<int>(touch.x), static_cast<int>(touch.y), touch.id);
}
