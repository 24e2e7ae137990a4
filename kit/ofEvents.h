#pragma once
// The argument records that the kit hands to an application's event forms.
// Plain values: any thread may make and copy them.
#include <string>
#include <vector>

struct ofEventArgs {};

struct ofKeyEventArgs : ofEventArgs {
    int key = 0;
};

struct ofMouseEventArgs : ofEventArgs {
    // In pixels from the drawable area's top-left corner. Whole pixels, held
    // as float because scroll positions and other platforms need fractions.
    float x = 0;
    float y = 0;
    int button = 0;
    float scrollX = 0;
    float scrollY = 0;
};

struct ofResizeEventArgs : ofEventArgs {
    int width = 0;
    int height = 0;
};

struct ofTouchEventArgs : ofEventArgs {
    // In pixels, as a mouse position; id tells apart the touches of one
    // moment (one per finger).
    float x = 0;
    float y = 0;
    int id = 0;
};

struct ofDragInfo {
    std::vector<std::string> files;
    float x = 0;
    float y = 0;
};

struct ofMessage {
    std::string message;
};
