#include "ofStartupStamps.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct StampFile {
    std::mutex writing;
    std::FILE* file = nullptr; // guarded by writing; null when not asked for
};

StampFile& stampFile() {
    static StampFile* const opened = [] {
        auto* stamps = new StampFile; // never closed: a stamp may come as the process ends
        if (const char* path = std::getenv("DUET_STARTUP_STAMPS"); path && *path) stamps->file = std::fopen(path, "a");
        return stamps;
    }();
    return *opened;
}

} // namespace

void ofStartupStamp(const char* stage) {
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    StampFile& stamps = stampFile();
    if (!stamps.file) return;
    std::lock_guard<std::mutex> lock(stamps.writing);
    std::fprintf(stamps.file, "%s %.6f\n", stage, now);
    std::fflush(stamps.file);
}

namespace {

// The first of our code to run: everything before it is the process's start
// and the loading of its libraries.
const bool stampedAtStaticInit = (ofStartupStamp("static_init"), true);

} // namespace
