/*
 * Finds the data folder from where the executable lives and resolves names against it. The folder
 * is worked out on the first request and kept for the rest of the process, while the working
 * directory is read afresh on each call. ofToDataPath hands both to ofResolveDataPath and makes
 * the result absolute only when asked.
 */
#include "ofDataPath.h"

#include <filesystem>

#include "ofDataPathRules.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>

#include <vector>
#endif

namespace fs = std::filesystem;

namespace {

fs::path executableFolder() {
    std::error_code error;
#if defined(_WIN32)
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A length equal to the buffer's size means the path was cut short, so the buffer doubles
    // until it fits.
    while (length == buffer.size()) {
        buffer.resize(buffer.size() * 2);
        length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    }
    buffer.resize(length);
    return fs::path(buffer).parent_path();
#elif defined(__APPLE__)
    uint32_t size = 0;
    // With size 0 this call only reports the size needed; the second one fills the buffer.
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1, '\0');
    _NSGetExecutablePath(buffer.data(), &size);
    return fs::path(buffer.data()).parent_path();
#else
    fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return fs::current_path(error);
    return executable.parent_path();
#endif
}

std::string findDataFolder() {
#if defined(__APPLE__)
    // An application bundle keeps the executable three levels down
    // (Name.app/Contents/MacOS); the data folder sits beside the bundle.
    fs::path joined = executableFolder() / "../../../data/";
    std::error_code error;
    fs::path canonical = fs::canonical(joined, error);
    // canonical fails when the folder does not exist; the unresolved path already ends in "/".
    if (error) return joined.string();
    std::string folder = canonical.string();
#else
    std::string folder = (executableFolder() / "data").string();
#endif
    if (!folder.ends_with('/')) folder += '/';
    return folder;
}

}  // namespace

const std::string& ofGetDataFolder() {
    static const std::string folder = findDataFolder();
    return folder;
}

std::string ofToDataPath(const std::string& name, bool makeAbsolute) {
    std::error_code error;
    fs::path workingDirectory = fs::current_path(error);
    std::string resolved = ofResolveDataPath(name, ofGetDataFolder(), workingDirectory);
    if (!makeAbsolute || fs::path(resolved).is_absolute()) return resolved;
    // From /home/u/app, "../data/a.wav" becomes /home/u/data/a.wav.
    return (workingDirectory / resolved).lexically_normal().string();
}
