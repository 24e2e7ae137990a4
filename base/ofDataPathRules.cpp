#include "ofDataPathRules.h"

namespace fs = std::filesystem;

namespace {

// "/" everywhere; "\" too where it is the system's separator (Windows).
bool isSeparator(char c) {
    return c == '/' || c == char(fs::path::preferred_separator);
}

bool endsWithSeparator(const std::string& name) {
    return !name.empty() && isSeparator(name.back());
}

// Rooted names are never placed in the data folder: "/x" everywhere, and on
// Windows also drive letters ("C:\x", "C:/x") and UNC paths ("\\server\share\x").
bool isAbsoluteName(const fs::path& name) {
    return name.is_absolute() || name.has_root_directory();
}

std::string canonicalOrAsGiven(const std::string& name) {
    std::error_code error;
    fs::path canonical = fs::canonical(ofPathFromUtf8(name), error);
    if (error) return name;
    std::string resolved = ofPathToUtf8(canonical);
    if (!endsWithSeparator(name)) return resolved;
    // A name that asks for a folder but names a file is not one (POSIX
    // systems refuse it; Windows would drop the "/").
    if (!fs::is_directory(canonical, error)) return name;
    // The canonical form drops a trailing "/"; callers that asked for a
    // folder that way join names to it, so it is put back.
    if (!endsWithSeparator(resolved)) resolved += '/';
    return resolved;
}

std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && endsWithSeparator(folder)) folder.pop_back();
    return folder;
}

// Whole path components only: "data" holds "data/a.wav" and "data", not
// "database.wav". Any separator matches any other ("data\a.wav" on Windows).
bool isInside(const std::string& name, const std::string& folder) {
    if (folder.empty() || name.size() < folder.size()) return false;
    for (std::size_t i = 0; i < folder.size(); ++i) {
        if (name[i] != folder[i] && !(isSeparator(name[i]) && isSeparator(folder[i]))) return false;
    }
    return name.size() == folder.size() || isSeparator(name[folder.size()]) || endsWithSeparator(folder);
}

std::string folderFromWorkingDirectory(const std::string& dataFolder, const fs::path& workingDirectory) {
    fs::path folder = ofPathFromUtf8(dataFolder);
    if (!folder.is_absolute()) return withoutTrailingSlash(dataFolder);
    fs::path relative = folder.lexically_normal().lexically_relative(workingDirectory.lexically_normal());
    if (relative.empty()) return withoutTrailingSlash(dataFolder);
    return withoutTrailingSlash(ofPathToUtf8(relative));
}

} // namespace

std::string ofResolveDataPath(const std::string& name, const std::string& dataFolder,
                              const fs::path& workingDirectory) {
    if (isAbsoluteName(ofPathFromUtf8(name))) return canonicalOrAsGiven(name);

    std::string fromWorkingDirectory = folderFromWorkingDirectory(dataFolder, workingDirectory);
    if (isInside(name, withoutTrailingSlash(dataFolder)) || isInside(name, fromWorkingDirectory)) return name;

    return ofPathToUtf8(ofPathFromUtf8(fromWorkingDirectory) / ofPathFromUtf8(name));
}

std::string ofDataFolderFor(const fs::path& executableFolder, ofExecutableLayout layout) {
    fs::path folder =
        layout == ofExecutableLayout::insideAppBundle ? executableFolder / "../../../data" : executableFolder / "data";
    std::string written = ofPathToUtf8(folder.lexically_normal());
    if (!endsWithSeparator(written)) written += '/';
    return written;
}

fs::path ofPathFromUtf8(const std::string& name) {
    return fs::path(std::u8string(name.begin(), name.end()));
}

std::string ofPathToUtf8(const fs::path& path) {
    const std::u8string utf8 = path.generic_u8string();
    return std::string(utf8.begin(), utf8.end());
}
