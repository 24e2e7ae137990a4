// What the vector kernels share at every width: Catmull-Rom on a vector of
// frames, and adding a vector of frames into the block at steady gains.
// `Lanes` gives one width's operations, each a one-intrinsic function
// compiled for its instruction set (Avx2Lanes, Avx512Lanes in the kernel
// files): these templates are compiled for no instruction set of their
// own, and are always inlined into a kernel of that set, where those
// operations inline in turn. Real-time.
#pragma once

namespace duet::audio {

// Catmull-Rom in catmullRomFused's ten operations (cubic.h): a lane
// gives what that gives for its frame.
template <class Lanes>
[[gnu::always_inline]] inline typename Lanes::Vector catmullRomLanes(typename Lanes::Vector xm1,
                                                                     typename Lanes::Vector x0,
                                                                     typename Lanes::Vector x1,
                                                                     typename Lanes::Vector x2,
                                                                     typename Lanes::Vector t) {
  using L = Lanes;
  const auto d = L::sub(x1, xm1);
  const auto e = L::sub(x0, x1);
  const auto twiceA = L::fmadd(L::set1(3.0f), e, L::sub(x2, xm1));
  const auto twiceMinusB = L::add(twiceA, L::fmadd(L::set1(2.0f), e, d));
  const auto y = L::fmadd(L::fmsub(twiceA, t, twiceMinusB), t, d);
  return L::fmadd(y, L::mul(L::set1(0.5f), t), x0);
}

// Where a mono kernel can put each vector of frames y, the first at i:
// into the block at steady gains, with the gain stage's arithmetic on a
// processor with FMA (addSteadyMono): each product fused with its sum.
template <class Lanes>
struct AddLanesGained {
  typename Lanes::Vector gainLeft, gainRight;
  float* mixLeft;
  float* mixRight;
  [[gnu::always_inline]] void operator()(typename Lanes::Vector y, int i) const {
    using L = Lanes;
    L::storeu(mixLeft + i, L::fmadd(y, gainLeft, L::loadu(mixLeft + i)));
    L::storeu(mixRight + i, L::fmadd(y, gainRight, L::loadu(mixRight + i)));
  }
};

// Or, for a voice at the centre (the same gain on both sides), into the
// block's centre accumulator once.
template <class Lanes>
struct AddLanesCentre {
  typename Lanes::Vector gain;
  float* mix;
  [[gnu::always_inline]] void operator()(typename Lanes::Vector y, int i) const {
    using L = Lanes;
    L::storeu(mix + i, L::fmadd(y, gain, L::loadu(mix + i)));
  }
};

// Where a stereo kernel can put each vector of frames of both sides, the
// first at i: into the block at steady gains, each product fused with its
// sum (addSteadyStereo on a processor with FMA)...
template <class Lanes>
struct AddLanesStereoGained {
  typename Lanes::Vector gainLeft, gainRight;
  float* mixLeft;
  float* mixRight;
  [[gnu::always_inline]] void operator()(typename Lanes::Vector l, typename Lanes::Vector r, int i) const {
    using L = Lanes;
    L::storeu(mixLeft + i, L::fmadd(l, gainLeft, L::loadu(mixLeft + i)));
    L::storeu(mixRight + i, L::fmadd(r, gainRight, L::loadu(mixRight + i)));
  }
};

// ...or stored as they are.
template <class Lanes>
struct StoreLanesStereo {
  float* left;
  float* right;
  [[gnu::always_inline]] void operator()(typename Lanes::Vector l, typename Lanes::Vector r, int i) const {
    Lanes::storeu(left + i, l);
    Lanes::storeu(right + i, r);
  }
};

}  // namespace duet::audio
