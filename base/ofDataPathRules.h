#pragma once
// The resolution rules behind ofToDataPath, apart from the process state they
// read (where the executable lives, the working directory), so each rule can
// be exercised with any data folder.
//
// Names are UTF-8 on every system. Results use "/" between folders, which
// Windows accepts as well; names given with "\" there are understood too.
//
// Thread safety: any thread; it reads the file system (to make an absolute
// name canonical) and no state of its own.
#include <filesystem>
#include <string>

std::string ofResolveDataPath(const std::string& name, const std::string& dataFolder,
                              const std::filesystem::path& workingDirectory);

// Where the data folder is for an executable in executableFolder: "data"
// beside the executable, or, for an executable inside a macOS application
// bundle (Name.app/Contents/MacOS), "data" beside the bundle. Written in
// full, ending in "/", without reading the file system.
enum class ofExecutableLayout { plain, insideAppBundle };
std::string ofDataFolderFor(const std::filesystem::path& executableFolder, ofExecutableLayout layout);

// UTF-8 names to the file system's own paths and back, whatever the system's
// code page (on POSIX systems both are the bytes as they stand).
std::filesystem::path ofPathFromUtf8(const std::string& name);
std::string ofPathToUtf8(const std::filesystem::path& path);
