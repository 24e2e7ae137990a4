#include "ofMath.h"

#include <cfloat>
#include <cmath>

float ofClamp(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

float ofMap(float value, float inputMin, float inputMax, float outputMin, float outputMax, bool clamp) {
    if (std::fabs(inputMin - inputMax) < FLT_EPSILON) return outputMin;

    // Kept in this order and in float: callers compare mapped values with
    // what the same expression gives elsewhere, so the rounding must match.
    float mapped = (outputMax - outputMin) * ((value - inputMin) / (inputMax - inputMin)) + outputMin;
    if (!clamp) return mapped;
    if (outputMin < outputMax) return ofClamp(mapped, outputMin, outputMax);
    return ofClamp(mapped, outputMax, outputMin);
}
