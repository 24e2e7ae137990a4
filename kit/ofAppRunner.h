#pragma once
// Starting and running an application, and the window's size.
//
// Thread safety: every entry here belongs to the main thread. Each checks
// its preconditions first and, when they do not hold, logs why and does
// nothing (or answers 0).
#include "ofAppBaseWindow.h"
#include "ofBaseApp.h"

// Starts the kit once per process (closed standard streams opened on
// /dev/null, the exit sequence registered to run at exit, the
// termination-signal handler), then creates the one window,
// hidden: width x height pixels of drawable area, an OpenGL 2.1 context,
// vertical sync, the default drawing style. A second call logs an error.
// When the window cannot be created (no display, no OpenGL 2.1 context) it
// logs one line that says why and ends the process with status 1.
void ofSetupOpenGL(int width, int height, ofWindowMode mode);

// Takes ownership of app, calls its setup() and runs the frame loop until
// Escape, the close control or a termination signal ends it; then stops
// every sound stream, destroys the app and runs ofExitCallback. While it
// runs, the app is the listener of a sound stream whose settings name none. Returns 0, or the number of the signal
// that ended the loop. Without a window (ofSetupOpenGL not called) or
// without an app it logs an error, destroys the app, runs the exit sequence
// and returns 1.
int ofRunApp(ofBaseApp* app);

// Whether Escape ends the program: it does unless turned off, before the
// window or after (from setup(), say). The app's keyPressed hears Escape
// either way; the close control and the signals end it regardless.
void ofSetEscapeQuitsApp(bool quitOnEscape);

// The drawable area in pixels, followed through resizes; 0 without a window.
int ofGetWidth();
int ofGetHeight();

// Starts the kit; idempotent while the kit is running. ofSetupOpenGL calls it.
void ofInit();

// The kit's exit sequence: shuts the sound system down and releases what
// the loop still holds, then marks the kit as not running, so that its
// second run (registered with atexit) does nothing. At an exit() called
// anywhere, on any thread, it runs from atexit: ofExitSequence.h says how.
void ofExitCallback();
