// The block lengths of the device systems alive in the process, for the
// captures' sake: SDL's PulseAudio capture with blocks much shorter than
// those of a playback device on the same server was seen to lose about a
// third of what it records (SDL 2.26: 256-frame captures beside a
// 1024-frame playback came at 120 to 160 blocks a second instead of
// 187.5), and with blocks at least as long it loses nothing. Half as long
// lost nothing either (bench/loop's server: 256 beside 512 and 512 beside
// 1024, a minute each in several runs, 187.5 blocks a second; a quarter
// lost nothing there too, which is not the setup the loss was seen in), and halves the
// wait for a captured block where a sound stream's output made the
// playback's blocks the stream's whole lead. So a capture asks SDL for blocks no shorter
// than half the longest playback block of the process, and hands them on
// cut to the length asked for. Any thread.
#pragma once

namespace duet::audio {

// A device system with blocks of `frames` starts (+1) or ends (-1).
void notePlaybackBlock(unsigned frames, int change);
// The longest block of the device systems alive; 0 while there is none.
unsigned longestPlaybackBlock();

}  // namespace duet::audio
