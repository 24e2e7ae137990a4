#pragma once
// The resolution rules behind ofToDataPath, apart from the process state they
// read (where the executable lives, the working directory), so each rule can
// be exercised with any data folder.
//
// Thread safety: any thread; it reads the file system (to make an absolute
// name canonical) and no state of its own.
#include <filesystem>
#include <string>

std::string ofResolveDataPath(const std::string& name, const std::string& dataFolder,
                              const std::filesystem::path& workingDirectory);
