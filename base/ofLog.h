#pragma once
// The kit's log: an entry is streamed into a short-lived log object piece by
// piece and written out as one line when that object ends, so pieces of
// different entries never interleave:
//
//     ofLogError("ofFmodSoundPlayer") << "loadSound(): could not load \"" << path << "\"";
//
// prints "[ error ] ofFmodSoundPlayer: loadSound(): could not load "..."" on
// the standard error stream and flushes it.
//
// Thread safety: one log object belongs to one thread. Entries from several
// threads may come out in any order, each still on its own line.
#include <sstream>
#include <string>

enum ofLogLevel {
    OF_LOG_NOTICE,
    OF_LOG_WARNING,
    OF_LOG_ERROR,
};

// The level's name centred in the width of the longest one (" error "), so
// the module names of consecutive entries line up.
std::string ofGetLogLevelName(ofLogLevel level, bool pad = false);

class ofLog {
public:
    ofLog(ofLogLevel level, std::string module);
    ~ofLog();

    ofLog(const ofLog&) = delete;
    ofLog& operator=(const ofLog&) = delete;

    template <class T>
    ofLog& operator<<(const T& piece) {
        message << piece;
        return *this;
    }

private:
    ofLogLevel level;
    std::string module;
    std::ostringstream message;
};

class ofLogError : public ofLog {
public:
    explicit ofLogError(std::string module) : ofLog(OF_LOG_ERROR, std::move(module)) {}
};
