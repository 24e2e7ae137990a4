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

// DUET_OK for a file worth handing to libsndfile, else the code to refuse it
// with (see decodeSoundFile).
DUET_RESULT checkSoundPath(const char* path);

// Opens the file for decoding, with the refusals of decodeSoundFile for its
// header. Prints nothing.
DUET_RESULT openSoundFile(const char* path, SndfilePtr& file, SF_INFO& info);

// Makes decoded samples safe to mix: non-finite ones become 0, finite ones
// are limited to +-1000.
void limitSamples(float* samples, size_t count);

// Decodes the file at `path` whole into *sound, a file of three to eight
// channels mixed down to stereo (decode/downmix.h). Returns DUET_OK, or
// DUET_ERR_FILE_NOTFOUND (missing, unreadable, a folder), DUET_ERR_FORMAT
// (empty, not audio, broken header, nothing decodable, over eight
// channels), DUET_ERR_MEMORY (too long to hold) or DUET_ERR_CANCELLED
// (loads were cancelled, before it or while it decoded). Prints nothing.
DUET_RESULT decodeSoundFile(const char* path, std::unique_ptr<DecodedSound>* sound);

// Whether decodes stop: once set, a decode in progress stops at its next
// chunk (a few milliseconds at most) and every later one at once, until it
// is cleared. Any thread; async-signal-safe (one lock-free atomic).
void setLoadsCancelled(bool cancelled);
bool loadsAreCancelled();

}  // namespace duet::audio
