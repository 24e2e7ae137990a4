#include "seed_files.h"

#include <sndfile.h>

#include "soak_support.h"

namespace duet::fuzz {

std::vector<std::string> writeSeedFiles(const std::string& folder) {
  // Short on purpose: the fuzzer mutates every byte, and small inputs run
  // fast. The MP3s hold a few frames of the codec, enough for its headers.
  static constexpr soak::SoundFileRecipe kSeeds[] = {
      {"pcm16_mono.wav", 44100, 1, 300, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
      {"pcm24_stereo.wav", 22050, 2, 200, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
      {"float_stereo.wav", 48000, 2, 200, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
      {"pcm16_5point1.wav", 48000, 6, 200, SF_FORMAT_WAV | SF_FORMAT_PCM_16},  // mixed down
      {"ulaw_mono.wav", 8000, 1, 400, SF_FORMAT_WAV | SF_FORMAT_ULAW},
      {"adpcm_mono.wav", 16000, 1, 1000, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM},
      {"mono.mp3", 44100, 1, 2000, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
      {"stereo.mp3", 48000, 2, 2000, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
  };
  return soak::writeSineFiles(folder, kSeeds);
}

}  // namespace duet::fuzz
