#pragma once
// Single-precision arithmetic helpers. Thread safety: pure functions, safe
// from any thread.

// The value held to [min, max]. The comparisons are ordered so that a NaN
// fails both and passes through unchanged rather than turning into a bound.
float ofClamp(float value, float min, float max);

// The value's place in [inputMin, inputMax] carried over to
// [outputMin, outputMax]. Either range may run downwards. An input range
// narrower than the float epsilon answers outputMin instead of dividing by
// (almost) zero. With clamp set, the result is held inside the output range.
float ofMap(float value, float inputMin, float inputMax, float outputMin, float outputMax, bool clamp = false);
