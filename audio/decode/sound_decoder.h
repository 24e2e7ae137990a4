// Decoding a sound file whole into memory, and the pieces a stream's
// decoder shares with it.
#pragma once

#include <sndfile.h>

#include <cstddef>
#include <memory>

#include "audio_engine.h"
#include "decode/native_file.h"
#include "shared/sound_data.h"

namespace duet::audio {

// FMOD_OK for a file worth handing to libsndfile, else the code to refuse it
// with (see decodeSoundFile).
FMOD_RESULT checkSoundPath(const char* path);

// Opens the file for decoding, with the refusals of decodeSoundFile for its
// header. Prints nothing.
FMOD_RESULT openSoundFile(const char* path, SndfilePtr& file, SF_INFO& info);

// Makes decoded samples safe to mix: non-finite ones become 0, finite ones
// are limited to +-1000.
void limitSamples(float* samples, size_t count);

// Decodes the file at `path` whole into *sound. Returns FMOD_OK, or
// DUET_ERR_FILE_NOTFOUND (missing, unreadable, a folder), DUET_ERR_FORMAT
// (empty, not audio, broken header, nothing decodable, over two channels)
// or DUET_ERR_MEMORY (too long to hold). Prints nothing.
FMOD_RESULT decodeSoundFile(const char* path, std::unique_ptr<DecodedSound>* sound);

}  // namespace duet::audio
