/*
 * Finds the data folder from the running executable's own location and turns file names into paths
 * against it. The folder is worked out on first use and kept for the process, while each name is
 * resolved against the working directory of that moment. The rules themselves are pure path
 * functions; what is asked of the system here is the executable's path and the working directory.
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
    // A length equal to the buffer's size means the path was cut off, so the buffer doubles (260,
    // 520, ...) until it fits.
    while (length == buffer.size()) {
        buffer.resize(buffer.size() * 2);
        length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    }
    buffer.resize(length);
    return fs::path(buffer).parent_path();
#elif defined(__APPLE__)
    uint32_t size = 0;
    // With size 0 this call only stores the size needed.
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
    std::string folder = ofDataFolderFor(executableFolder(), ofExecutableLayout::insideAppBundle);
    // Links in the way (a bundle reached through one) are resolved when the
    // folder is there.
    std::error_code error;
    fs::path canonical = fs::canonical(ofPathFromUtf8(folder), error);
    // canonical() drops the trailing "/", so the parent of /Apps/data is /Apps, and the plain
    // layout adds "data/" again.
    if (!error) folder = ofDataFolderFor(canonical.parent_path(), ofExecutableLayout::plain);
    return folder;
#else
    return ofDataFolderFor(executableFolder(), ofExecutableLayout::plain);
#endif
}

} // namespace

const std::string& ofGetDataFolder() {
    static const std::string folder = findDataFolder();
    return folder;
}

std::string ofToDataPath(const std::string& name, bool makeAbsolute) {
    std::error_code error;
    fs::path workingDirectory = fs::current_path(error);
    std::string resolved = ofResolveDataPath(name, ofGetDataFolder(), workingDirectory);
    fs::path path = ofPathFromUtf8(resolved);
    if (!makeAbsolute || path.is_absolute()) return resolved;
    // Purely lexical, so the file need not exist: "../data/a.wav" from /app/bin becomes
    // /app/data/a.wav.
    return ofPathToUtf8((workingDirectory / path).lexically_normal());
}
