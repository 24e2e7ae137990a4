/*
 * Decides which path a name stands for, given a data folder and a working directory. A rooted name
 * is made canonical where it exists; a name already inside the data folder stays as it is; any
 * other is joined to the folder, written relative to the working directory where possible.
 */
#include "ofDataPathRules.h"

namespace fs = std::filesystem;

namespace {

std::string canonicalOrAsGiven(const std::string& name) {
    std::error_code error;
    fs::path canonical = fs::canonical(name, error);
    if (error) return name;
    std::string resolved = canonical.string();
    // The canonical form drops a trailing "/"; callers that asked for a
    // folder that way join names to it, so it is put back.
    bool askedForFolder = name.ends_with('/');
    if (askedForFolder && fs::is_directory(canonical, error) && !resolved.ends_with('/')) resolved += '/';
    return resolved;
}

// Stops at one character, so the root "/" survives.
std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    return folder;
}

// Whole path components only: "data" holds "data/a.wav" and "data", not
// "database.wav".
bool isInside(const std::string& name, const std::string& folder) {
    if (folder.empty() || !name.starts_with(folder)) return false;
    return name.size() == folder.size() || name[folder.size()] == '/' || folder.ends_with('/');
}

std::string folderFromWorkingDirectory(const std::string& dataFolder, const fs::path& workingDirectory) {
    fs::path folder(dataFolder);
    if (!folder.is_absolute()) return withoutTrailingSlash(dataFolder);
    // Purely lexical, so links are not followed: /opt/app/data/ seen from /opt/app gives "data".
    // An empty result means no relative form exists, and the folder is used as given.
    fs::path relative = folder.lexically_normal().lexically_relative(workingDirectory.lexically_normal());
    if (relative.empty()) return withoutTrailingSlash(dataFolder);
    return withoutTrailingSlash(relative.generic_string());
}

}  // namespace

std::string ofResolveDataPath(const std::string& name, const std::string& dataFolder,
                              const fs::path& workingDirectory) {
    if (fs::path(name).has_root_directory()) return canonicalOrAsGiven(name);

    std::string fromWorkingDirectory = folderFromWorkingDirectory(dataFolder, workingDirectory);
    // Keeps a second resolution harmless: "a.wav" becomes "data/a.wav", which then comes back
    // unchanged, not as "data/data/a.wav".
    if (isInside(name, withoutTrailingSlash(dataFolder)) || isInside(name, fromWorkingDirectory)) return name;

    return (fs::path(fromWorkingDirectory) / name).string();
}
