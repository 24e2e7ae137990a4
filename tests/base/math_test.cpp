// Clamp, map and number formatting: the rounding and edge rules the
// application's text and mouse mappings rely on.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "ofMath.h"
#include "ofUtils.h"

namespace {

struct ClampCase {
    float value;
    float expected;
};

TEST(ofClamp, HoldsAValueToItsRange) {
    // The range is fixed at -1 to 1: -3 and 1.5 land on the nearer end, while the ends themselves
    // come back unchanged.
    for (ClampCase c : {ClampCase{-3, -1}, {1.5f, 1}, {0.25f, 0.25f}, {-1, -1}, {1, 1}}) {
        EXPECT_EQ(ofClamp(c.value, -1, 1), c.expected) << c.value;
    }
}

TEST(ofClamp, LetsNaNThrough) {
    // NaN compares unequal even to itself, so EXPECT_EQ could never pass here.
    EXPECT_TRUE(std::isnan(ofClamp(std::numeric_limits<float>::quiet_NaN(), -1, 1)));
}

struct MapCase {
    const char* name;
    float value, inputMin, inputMax, outputMin, outputMax;
    bool clamp;
    float expected;
};

TEST(ofMap, CarriesAValueFromOneRangeToAnother) {
    // A downward range works by signs: (192 - 768) / (0 - 768) is 0.75. The 4e-8 wide range is
    // below FLT_EPSILON and gives outputMin, though the value 7 lies far outside it; 1 to 1 +
    // FLT_EPSILON still divides, to a ratio of 1.
    const MapCase cases[] = {
        {"middle", 5, 0, 10, 0, 1, false, 0.5f},
        {"downward input (height to 0)", 192, 768, 0, 0, 1, false, 0.75f},
        {"downward output", 0, 0, 512, 2, 0, false, 2},
        {"unclamped runs past the end", 1024, 0, 512, 0, 2, false, 4},
        {"clamped stops at the end", 1024, 0, 512, 0, 2, true, 2},
        {"clamped downward output", -10, 0, 10, 1, 0, true, 1},
        {"empty input range gives output start", 7, 3, 3, 0.25f, 9, false, 0.25f},
        {"input range below epsilon gives output start", 7, 1e-8f, 5e-8f, 0.5f, 9, false, 0.5f},
        {"input range of exactly epsilon still maps", 1 + FLT_EPSILON, 1, 1 + FLT_EPSILON, 0.5f, 9, false, 9},
    };
    for (const MapCase& c : cases) {
        // Exact comparison works because each expected value is exactly representable as a float.
        EXPECT_EQ(ofMap(c.value, c.inputMin, c.inputMax, c.outputMin, c.outputMax, c.clamp), c.expected) << c.name;
    }
}

// The ratio is rounded to float before it is scaled: 3 x (1/7) lands one
// float above 3/7 itself, which is what scaling first would give.
TEST(ofMap, RoundsTheRatioBeforeScalingIt) {
    // 1/7 as a float is 0x1.24924ap-3; three times that falls halfway between two floats, and the
    // tie goes to the even one, 0x1.b6db70p-2.
    EXPECT_EQ(ofMap(1, 0, 7, 0, 3), 0x1.b6db70p-2f);
    EXPECT_NE(ofMap(1, 0, 7, 0, 3), 3.0f / 7.0f);
}

struct FormatCase {
    float value;
    const char* text;
};

TEST(ofToString, WritesSixSignificantDigitsInGeneralNotation) {
    // Exponents from -4 to 5 stay in plain notation, so 0.0001 and 123456 do, while 1e-05 and the
    // seven-digit 1234567 do not.
    const FormatCase cases[] = {
        {0, "0"},
        {0.5f, "0.5"},
        {1, "1"},
        {668.0f / 768.0f, "0.869792"},
        {1.0f / 100000, "1e-05"},
        {0.0001f, "0.0001"},
        {123456, "123456"},
        {1234567, "1.23457e+06"},
        {-2.5f, "-2.5"},
    };
    for (FormatCase c : cases) EXPECT_EQ(ofToString(c.value), c.text);
}

} // namespace
