#include <gtest/gtest.h>

#include <climits>

#include "colour/hsv.h"

namespace {

struct RgbHsvCase {
    int red, green, blue;
    int hue, saturation, value;
};

TEST(RgbToHsv, KnownColours)
{
    const RgbHsvCase cases[] = {
        {0, 0, 0, 0, 0, 0},
        {77, 77, 77, 0, 0, 77},
        {255, 255, 255, 0, 0, 255},
        {255, 0, 0, 0, 255, 255},
        {0, 255, 0, 120, 255, 255},
        {0, 0, 255, 240, 255, 255},
        {255, 0, 255, 300, 255, 255},  // blue branch wins the tie with red
        {255, 255, 0, 60, 255, 255},   // green branch wins the tie with red
        {0, 255, 255, 180, 255, 255},  // blue branch wins the tie with green
        {200, 100, 50, 20, 191, 200},
        {10, 20, 30, 209, 170, 30},
        {255, 0, 3, 0, 255, 255},    // -3 * 60 / 255 truncates to 0, not to -1
        {255, 0, 20, 356, 255, 255},
        {1, 0, 0, 0, 255, 1},
        {0, 0, 1, 240, 255, 1},
    };
    for (const RgbHsvCase& c : cases) {
        int hue = -7, saturation = -7, value = -7;
        RgbToHsv(c.red, c.green, c.blue, &hue, &saturation, &value);
        EXPECT_EQ(hue, c.hue) << c.red << "," << c.green << "," << c.blue;
        EXPECT_EQ(saturation, c.saturation) << c.red << "," << c.green << "," << c.blue;
        EXPECT_EQ(value, c.value) << c.red << "," << c.green << "," << c.blue;
    }
}

TEST(RgbToHsv, EveryGreyHasNoHueOrSaturation)
{
    for (int n = 0; n < 256; ++n) {
        int hue, saturation, value;
        RgbToHsv(n, n, n, &hue, &saturation, &value);
        EXPECT_EQ(hue, 0) << n;
        EXPECT_EQ(saturation, 0) << n;
        EXPECT_EQ(value, n);
    }
}

TEST(RgbToHsv, HueStaysInRangeForEveryColourOfACoarseGrid)
{
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7) {
                int hue, saturation, value;
                RgbToHsv(r, g, b, &hue, &saturation, &value);
                ASSERT_GE(hue, 0);
                ASSERT_LE(hue, 359);
                ASSERT_LE(saturation, 255);
            }
}

struct HsvRgbCase {
    int hue, saturation, value;
    int red, green, blue;
};

TEST(HsvToRgb, KnownColours)
{
    const HsvRgbCase cases[] = {
        {0, 255, 255, 255, 0, 0},
        {359, 255, 255, 255, 0, 5},
        {120, 255, 255, 0, 255, 0},
        {30, 100, 200, 200, 160, 121},
        {240, 128, 255, 127, 127, 255},
        {60, 255, 255, 255, 255, 0},
        {300, 255, 255, 255, 0, 255},
        {500, 255, 255, 0, 255, 85},    // treated as 140
        {140, 255, 255, 0, 255, 85},
        {720, 255, 255, 255, 0, 0},     // 360 after one reduction, then hue 0
        {360, 255, 255, 255, 0, 0},
        {800, 255, 255, 0, 0, 0},       // sector 7: black
        {-1, 255, 255, 255, -4, 0},     // sector 0 with a negative fraction
        {-59, 255, 255, 255, -250, 0},
        {-60, 255, 255, 0, 0, 0},       // sector -1: black
        {0, 300, 200, 200, -35, -35},   // saturation above 255
        {123, 0, 77, 77, 77, 77},       // saturation 0: grey whatever the hue
        {800, 0, 77, 77, 77, 77},
        {INT_MIN, 0, 9, 9, 9, 9},
    };
    for (const HsvRgbCase& c : cases) {
        int r = -7, g = -7, b = -7;
        HsvToRgb(c.hue, c.saturation, c.value, &r, &g, &b);
        EXPECT_EQ(r, c.red) << "hue " << c.hue << " saturation " << c.saturation;
        EXPECT_EQ(g, c.green) << "hue " << c.hue << " saturation " << c.saturation;
        EXPECT_EQ(b, c.blue) << "hue " << c.hue << " saturation " << c.saturation;
    }
}

// Values only a hand-edited settings file can hold: the products wrap as
// 32-bit two's complement does, and nothing traps. Expected values from a
// separate model of 32-bit arithmetic.
TEST(HsvToRgb, ExtremeSettingsWrapLike32BitArithmetic)
{
    const HsvRgbCase cases[] = {
        {INT_MAX, 255, 255, 0, 0, 0},  // reduced once, still far outside: black
        {INT_MIN, 255, 255, 0, 0, 0},
        // (255 - INT_MAX) * 200 wraps to 51200, so p = 200.
        {0, INT_MAX, 200, 200, -6604900, 200},
        {0, INT_MIN, 255, 255, -8421250, -8421249},
        {59, INT_MIN, 255, 255, -8421250, -8421249},
        {-1, INT_MAX, 255, 255, -8421248, -8421248},
        {200, INT_MIN + 1, 100, 99, 3302650, 100},
    };
    for (const HsvRgbCase& c : cases) {
        int r, g, b;
        HsvToRgb(c.hue, c.saturation, c.value, &r, &g, &b);
        EXPECT_EQ(r, c.red) << "hue " << c.hue << " saturation " << c.saturation;
        EXPECT_EQ(g, c.green) << "hue " << c.hue << " saturation " << c.saturation;
        EXPECT_EQ(b, c.blue) << "hue " << c.hue << " saturation " << c.saturation;
    }
}

}  // namespace
