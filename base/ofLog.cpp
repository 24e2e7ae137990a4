#include "ofLog.h"

#include <algorithm>
#include <array>

#include "ofStderrLine.h"

namespace {

constexpr std::array<const char*, 3> levelNames = {"notice", "warning", "error"};

std::size_t longestLevelName() {
    std::size_t longest = 0;
    for (const char* name : levelNames) longest = std::max(longest, std::string(name).size());
    return longest;
}

} // namespace

std::string ofGetLogLevelName(ofLogLevel level, bool pad) {
    std::string name = levelNames.at(level);
    if (!pad) return name;
    std::size_t room = longestLevelName() - name.size();
    std::size_t left = (room + 1) / 2;
    return std::string(left, ' ') + name + std::string(room - left, ' ');
}

ofLog::ofLog(ofLogLevel level, std::string module) : level(level), module(std::move(module)) {}

ofLog::~ofLog() {
    // Built whole first: one write per entry keeps it on its own line even
    // when another thread logs at the same time.
    ofWriteStderrLine("[" + ofGetLogLevelName(level, true) + "] " + module + ": " + message.str() + "\n");
}
