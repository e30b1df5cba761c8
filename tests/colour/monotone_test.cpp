/*
 * Runs listed pixels through TransformPixel, then compares whole rows from TransformRow with the
 * separate model, and with TransformPixel over all 2^24 colours in two tint modes. A last test
 * checks that a row conversion stays inside the pixels it is given. The settings reach the
 * conversions through the global monoSettings, so each test assigns it before converting. Pixels
 * are three packed bytes in the order blue, green, red, and are converted in place.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "colour/monotone.h"
#include "tests/support/colour_model.h"

namespace {

// The cases are written red first, while the pixel bytes run blue first, so the test swaps the
// order on the way in and again when comparing.
struct PixelCase {
    int mode, hue, saturation;
    int red, green, blue;        // in
    int newRed, newGreen, newBlue;
};

TEST(TransformPixel, KnownCases)
{
    // For 200, 100, 50 mode 1 gives 350 / 3 = 116 and mode 2 the largest channel, 200. Mode 3 at
    // hue 200 keeps the pixel's saturation 191 and value 200; sector 3 then makes blue the value,
    // red the least and green the one between. In mode 4 the saturation counts against 255, so 100
    // brings white's least channel to 255 - 100 = 155; at 300 the least channel is -35, stored as
    // 221.
    const PixelCase cases[] = {
        {0, 0, 100, 255, 255, 255, 255, 255, 255},
        {0, 0, 100, 0, 0, 0, 0, 0, 0},
        {0, 0, 100, 200, 100, 50, 127, 127, 127},
        {1, 0, 100, 200, 100, 50, 116, 116, 116},
        {2, 0, 100, 200, 100, 50, 200, 200, 200},
        {3, 120, 100, 255, 0, 0, 0, 255, 0},
        {3, 200, 100, 200, 100, 50, 50, 150, 200},
        {3, 77, 0, 90, 90, 90, 90, 90, 90},        // greys keep their value
        {4, 30, 100, 255, 255, 255, 255, 205, 155},  // mode 4 tints greys
        {4, 30, 100, 0, 0, 0, 0, 0, 0},
        {4, 200, 100, 200, 100, 50, 121, 174, 200},
        {4, 123, 0, 200, 100, 50, 200, 200, 200},  // like mode 2
        {3, -1, 100, 255, 0, 0, 255, 252, 0},      // -4 stored as its low byte
        {4, 0, 300, 200, 100, 50, 200, 221, 221},
        {5, 0, 100, 200, 100, 50, 200, 100, 50},   // unknown modes leave the pixel
        {-1, 0, 100, 200, 100, 50, 200, 100, 50},
        {INT_MIN, 0, 100, 1, 2, 3, 1, 2, 3},
        {3, 800, 100, 200, 100, 50, 0, 0, 0},
    };
    for (const PixelCase& c : cases) {
        monoSettings = {c.mode, c.hue, c.saturation};
        unsigned char pixel[3] = {(unsigned char)c.blue, (unsigned char)c.green, (unsigned char)c.red};
        TransformPixel(pixel);
        EXPECT_EQ(pixel[2], c.newRed) << "mode " << c.mode << " hue " << c.hue;
        EXPECT_EQ(pixel[1], c.newGreen) << "mode " << c.mode << " hue " << c.hue;
        EXPECT_EQ(pixel[0], c.newBlue) << "mode " << c.mode << " hue " << c.hue;
    }
}

// A grey has saturation 0, and at saturation 0 HsvToRgb returns the value in all three channels
// whatever the hue.
TEST(TransformPixel, Mode3LeavesEveryGreyUnchanged)
{
    for (int hue : {0, 120, 359}) {
        monoSettings = {HueAtChoice, hue, 100};
        for (int n = 0; n < 256; ++n) {
            unsigned char pixel[3] = {(unsigned char)n, (unsigned char)n, (unsigned char)n};
            TransformPixel(pixel);
            ASSERT_EQ(pixel[0], n);
            ASSERT_EQ(pixel[1], n);
            ASSERT_EQ(pixel[2], n);
        }
    }
}

// Settings that matter: the dialog's ranges, the edges of the conversion, and
// what only a hand-edited file holds.
const MonoSettings settingsTable[] = {
    {0, 0, 100}, {1, 0, 100}, {2, 0, 100},
    {3, 0, 0}, {3, 59, 0}, {3, 60, 0}, {3, 200, 0}, {3, 359, 0},
    {4, 0, 100}, {4, 30, 100}, {4, 200, 50}, {4, 359, 0}, {4, 359, 100},
    {3, -1, 0}, {3, -59, 0}, {3, -60, 0}, {3, 360, 0}, {3, 500, 0}, {3, 720, 0}, {3, 800, 0},
    {4, -1, 300}, {4, 500, 255}, {4, 720, -5}, {4, 800, 100}, {4, 0, 300}, {4, 100, 256},
    {3, INT_MAX, 0}, {3, INT_MIN, 0}, {4, 0, INT_MAX}, {4, 0, INT_MIN}, {4, 45, INT_MIN + 1},
    {4, -30, 1 << 30}, {4, INT_MAX, INT_MAX}, {4, INT_MIN, INT_MIN},
    {5, 0, 100}, {-1, 0, 100}, {INT_MAX, 7, 7}, {INT_MIN, 7, 7},
};

// The seed fixes the content, so a failing row comes out the same on the next run.
std::vector<unsigned char> VariedRow(int width, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<unsigned char> row(size_t(width) * 3);
    for (unsigned char& byte : row)
        byte = static_cast<unsigned char>(random());
    // Greys, ties and extremes that random bytes rarely hit.
    const unsigned char special[][3] = {{0, 0, 0}, {255, 255, 255}, {9, 9, 9}, {255, 0, 255},
                                        {0, 255, 255}, {255, 255, 0}, {3, 0, 255}, {20, 0, 255}};
    // Overwrites the first eight pixels, so width must be at least 8. The last two are red 255
    // with blue 3 and 20: their hues before wrapping are just below zero, and end as 0 and 356.
    for (size_t i = 0; i < sizeof special / sizeof special[0]; ++i)
        for (int k = 0; k < 3; ++k)
            row[i * 3 + k] = special[i][k];
    return row;
}

TEST(TransformRow, MatchesTheSeparateModelForEverySetting)
{
    const int width = 20000;
    for (const MonoSettings& s : settingsTable) {
        // The casts come before the arithmetic so that INT_MAX and INT_MIN wrap as unsigned
        // numbers instead of overflowing. Settings that differ only in saturation get the same
        // row.
        std::vector<unsigned char> row = VariedRow(width, uint32_t(s.mode) * 31u + uint32_t(s.hue));
        std::vector<unsigned char> expected = row;
        for (int x = 0; x < width; ++x)
            model::Pixel(s.mode, s.hue, s.saturation, &expected[size_t(x) * 3]);
        monoSettings = s;
        TransformRow(row.data(), width);
        ASSERT_EQ(row, expected) << "mode " << s.mode << " hue " << s.hue << " saturation "
                                 << s.saturation;
    }
}

TEST(TransformRow, MatchesTransformPixelOverEveryColourForTheTintModes)
{
    // All 2^24 colours once per mode, in rows of 4096.
    std::vector<unsigned char> row(4096 * 3), expected(4096 * 3);
    for (const MonoSettings& s : {MonoSettings{3, 200, 0}, MonoSettings{4, 30, 100}}) {
        monoSettings = s;
        for (uint32_t start = 0; start < (1u << 24); start += 4096) {
            for (uint32_t k = 0; k < 4096; ++k) {
                // Blue is the low byte: colour 0x123456 gives blue 0x56, green 0x34 and red 0x12.
                const uint32_t colour = start + k;
                row[k * 3] = uint8_t(colour);
                row[k * 3 + 1] = uint8_t(colour >> 8);
                row[k * 3 + 2] = uint8_t(colour >> 16);
            }
            // Copied before TransformRow runs, because that overwrites its input.
            expected = row;
            for (uint32_t k = 0; k < 4096; ++k)
                TransformPixel(&expected[k * 3]);
            TransformRow(row.data(), 4096);
            ASSERT_EQ(row, expected) << "mode " << s.mode << " from colour " << start;
        }
    }
}

TEST(TransformRow, TouchesOnlyTheGivenPixels)
{
    monoSettings = {Weighted, 0, 100};
    std::vector<unsigned char> row = VariedRow(14, 5);
    // Mode 0 leaves a grey as it is, so a grey here could not show that the conversion had run.
    row[30] = 10, row[31] = 20, row[32] = 30;  // pixel 10 is not grey
    const std::vector<unsigned char> before = row;
    // Pixels 10 and 11 are bytes 30 to 35, so the bytes before 30 and from 36 on must stay as they
    // were.
    TransformRow(row.data() + 30, 2);
    EXPECT_TRUE(std::equal(row.begin(), row.begin() + 30, before.begin()));
    EXPECT_TRUE(std::equal(row.begin() + 36, row.end(), before.begin() + 36));
    EXPECT_EQ(row[30], 22);  // red 30, green 20, blue 10: 200 / 9
    EXPECT_EQ(row[32], 22);
    const std::vector<unsigned char> once = row;
    // A width of zero or below must convert nothing.
    TransformRow(row.data(), 0);
    TransformRow(row.data(), -5);
    EXPECT_EQ(row, once);
}

}  // namespace
