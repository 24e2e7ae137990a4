/*
 * Counts systems per block length in an ordered map, so the longest is its last key.
 */
#include "output/playback_blocks.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace duet::audio {
namespace {

std::mutex lock;
std::map<unsigned, int>& alive() {
  static std::map<unsigned, int> blocks;  // frames -> systems with them
  return blocks;
}

}  // namespace

void notePlaybackBlock(unsigned frames, int change) {
  std::lock_guard<std::mutex> held(lock);
  auto& blocks = alive();
  // With two systems at 1024, the first end leaves 1 and the second reaches 0, erasing the key.
  if ((blocks[frames] += change) <= 0) blocks.erase(frames);
}

unsigned longestPlaybackBlock() {
  std::lock_guard<std::mutex> held(lock);
  return alive().empty() ? 0 : alive().rbegin()->first;
}

}  // namespace duet::audio
