#pragma once
// Where an application's files live: the folder `data` beside the executable
// (on macOS, the folder `data` beside the application bundle).
//
// Thread safety: call from the main thread. The data folder is found once per
// process; the working directory is read on every call.
#include <string>

// The name resolved against the data folder:
// - an absolute name is made canonical when it can be (a missing file comes
//   back as given; an existing folder given with a trailing "/" keeps it);
// - a relative name already inside the data folder comes back as given;
// - any other relative name is placed in the data folder, written relative
//   to the working directory, unless makeAbsolute asks for an absolute path.
std::string ofToDataPath(const std::string& name, bool makeAbsolute = false);

// The data folder, absolute and ending in "/".
const std::string& ofGetDataFolder();
