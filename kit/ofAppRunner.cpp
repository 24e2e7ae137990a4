#include "ofAppRunner.h"

#include <cstdlib>
#include <memory>
#include "ofAppGLFWWindow.h"
#include "ofFrameLoop.h"
#include "ofGLRenderer.h"
#include "ofLog.h"
#include "ofMainLoop.h"
#include "ofSoundStream.h"
#include "ofStandardStreams.h"
#include "ofStartupStamps.h"

void ofSetupOpenGL(int width, int height, ofWindowMode mode) {
    if (ofGetMainLoop().getWindow()) {
        ofLogError("ofSetupOpenGL") << "a window exists already";
        return;
    }
    ofStartupStamp("setup_opengl");
    // The standard streams first, so that the display's connection never
    // takes descriptor 2; GLFW next, before the kit's threads start.
    ofOpenStandardStreams();
    ofAppGLFWWindow::startWindowSystem();
    ofInit();
    std::shared_ptr<ofAppGLFWWindow> window = ofAppGLFWWindow::create(width, height, mode);
    // Fatal: a program without its window has nothing to show, and its
    // status must say it failed. The window has logged why; the exit
    // sequence that ofInit registered runs and finds nothing to release.
    if (!window) std::exit(1);
    ofGetGLRenderer().setupDefaults();
    ofGetMainLoop().setWindow(window);
    ofStartupStamp("window_ready");
}

int ofRunApp(ofBaseApp* rawApp) {
    std::shared_ptr<ofBaseApp> app(rawApp);
    ofMainLoop& mainLoop = ofGetMainLoop();
    const char* missing = !mainLoop.getWindow() ? "no window to run in: ofSetupOpenGL was not called"
                          : !app                ? "no application to run"
                                                : nullptr;
    if (missing) {
        ofLogError("ofRunApp") << missing;
        app.reset();
        ofExitCallback();
        return 1;
    }
    // A sound stream whose settings name no listener calls the app.
    ofSoundStreamSetDefaultListeners(app.get(), app.get());
    mainLoop.setup(app);
    return ofRunFrames(mainLoop, [app = std::move(app)]() mutable {
        int status = ofGetMainLoop().getStatus();
        ofGetMainLoop().exit();
        // No stream calls the app (or what it owns) once it starts going.
        ofSoundStreamStopAll();
        ofSoundStreamSetDefaultListeners(nullptr, nullptr);
        app.reset(); // the last reference: the app and its players go here
        ofExitCallback();
        return status;
    });
}

void ofSetEscapeQuitsApp(bool quitOnEscape) {
    ofGetMainLoop().setEscapeQuitsApp(quitOnEscape);
}

int ofGetWidth() {
    ofAppBaseWindow* window = ofGetMainLoop().getWindow();
    return window ? window->getWidth() : 0;
}

int ofGetHeight() {
    ofAppBaseWindow* window = ofGetMainLoop().getWindow();
    return window ? window->getHeight() : 0;
}
