// Decoding a sound file whole into memory.
#pragma once

#include "audio_engine.h"
#include "sound_data.h"

namespace duet::audio {

// Fills `sound` from the file at `path`. Returns FMOD_OK, or
// DUET_ERR_FILE_NOTFOUND (missing, unreadable, a folder), DUET_ERR_FORMAT
// (empty, not audio, broken header, nothing decodable, over two channels)
// or DUET_ERR_MEMORY (too long to hold). Prints nothing.
FMOD_RESULT decodeSoundFile(const char* path, SoundData& sound);

}  // namespace duet::audio
