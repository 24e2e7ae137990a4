// The block lengths of the device systems alive in the process, for the
// captures' sake: SDL's PulseAudio capture with blocks shorter than those
// of a playback device on the same server loses about a third of what it
// records (seen here with SDL 2.26: 256-frame captures beside a 1024-frame
// playback came at 120 to 160 blocks a second instead of 187.5), and with
// blocks at least as long it loses nothing. So a capture asks SDL for
// blocks no shorter than the longest playback block of the process, and
// hands them on cut to the length asked for. Any thread.
#pragma once

namespace duet::audio {

// A device system with blocks of `frames` starts (+1) or ends (-1).
void notePlaybackBlock(unsigned frames, int change);
// The longest block of the device systems alive; 0 while there is none.
unsigned longestPlaybackBlock();

}  // namespace duet::audio
