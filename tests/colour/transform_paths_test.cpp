// Each way of converting rows against TransformPixel, byte for byte. Run once
// per path: --path=baseline|ssse3|avx2 forces it; --settings=full adds the
// longer list of hand-edited settings to the comparison over every colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "colour/monotone.h"
#include "colour/transform_paths.h"

namespace {

int forcedPath = -1;
int forcedPathRuns = 0;
int fullSettings = 0;

class ForcedPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!forcedPathRuns)
            GTEST_SKIP() << "this processor cannot run the " << TransformPathName(forcedPath)
                         << " path";
        ASSERT_EQ(SelectTransformPath(forcedPath), 1);
        ASSERT_EQ(CurrentTransformPath(), forcedPath);
    }
};

std::string Describe(const MonoSettings& s)
{
    return "mode " + std::to_string(s.mode) + " hue " + std::to_string(s.hue) + " saturation " +
           std::to_string(s.saturation);
}

const unsigned char guardByte = 0xA5;
const size_t guardBytes = 32;

// Converts `pixels` (3 * width bytes) placed `offset` bytes into a guarded
// buffer under the current settings, checking them against TransformPixel and
// that nothing outside the row was written. Reports the first difference.
void CheckRow(const unsigned char* pixels, int width, size_t offset, std::vector<unsigned char>* buffer,
              std::vector<unsigned char>* expected)
{
    const size_t bytes = 3 * size_t(width);
    buffer->assign(guardBytes + offset + bytes + guardBytes, guardByte);
    unsigned char* const row = buffer->data() + guardBytes + offset;
    memcpy(row, pixels, bytes);
    expected->assign(pixels, pixels + bytes);
    for (int x = 0; x < width; ++x)
        TransformPixel(expected->data() + 3 * size_t(x));
    TransformRow(row, width);
    if (memcmp(row, expected->data(), bytes) != 0) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* got = row + 3 * size_t(x);
            const unsigned char* want = expected->data() + 3 * size_t(x);
            const unsigned char* in = pixels + 3 * size_t(x);
            if (memcmp(got, want, 3) != 0) {
                ADD_FAILURE() << Describe(monoSettings) << ", pixel " << x << " of " << width
                              << " (blue, green, red " << int(in[0]) << ", " << int(in[1]) << ", "
                              << int(in[2]) << "): got " << int(got[0]) << ", " << int(got[1])
                              << ", " << int(got[2]) << ", want " << int(want[0]) << ", "
                              << int(want[1]) << ", " << int(want[2]);
                return;
            }
        }
    }
    // Once more in a block of exactly the row's size, so that the address
    // sanitizer sees any read or write past either end.
    std::vector<unsigned char> exact(pixels, pixels + bytes);
    TransformRow(exact.data(), width);
    if (memcmp(exact.data(), expected->data(), bytes) != 0) {
        ADD_FAILURE() << Describe(monoSettings) << ": width " << width
                      << " converted differently in a block of its own size";
        return;
    }
    const unsigned char* const begin = buffer->data();
    for (const unsigned char* p = begin; p != row; ++p)
        if (*p != guardByte) {
            ADD_FAILURE() << Describe(monoSettings) << ": width " << width << " wrote "
                          << (row - p) << " bytes before the row";
            return;
        }
    for (const unsigned char* p = row + bytes; p != begin + buffer->size(); ++p)
        if (*p != guardByte) {
            ADD_FAILURE() << Describe(monoSettings) << ": width " << width << " wrote byte "
                          << (p - row - bytes) << " past the row";
            return;
        }
}

// All 2^24 colours in order, in rows whose widths and placements vary, so that
// every remainder the wide kernels leave and every alignment is met.
void CheckEveryColour(const MonoSettings& settings)
{
    monoSettings = settings;
    const int widest = 4096 + 31;
    std::vector<unsigned char> pixels(3 * size_t(widest)), buffer, expected;
    uint32_t colour = 0;
    for (int chunk = 0; colour < (1u << 24); ++chunk) {
        const int width = int(std::min<uint32_t>(4096 + chunk % 32, (1u << 24) - colour));
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour + uint32_t(x);
            pixels[3 * size_t(x)] = uint8_t(c);
            pixels[3 * size_t(x) + 1] = uint8_t(c >> 8);
            pixels[3 * size_t(x) + 2] = uint8_t(c >> 16);
        }
        CheckRow(pixels.data(), width, size_t(chunk % 16), &buffer, &expected);
        if (::testing::Test::HasFailure())
            return;
        colour += uint32_t(width);
    }
}

// Both builds compare every colour under these: each mode, a hue inside each
// of the six sectors (each puts the largest, the smallest and the computed
// channel in another order), the edges of the sectors, and what only a
// hand-edited settings file holds.
const MonoSettings everyColourSettings[] = {
    {0, 0, 100},       {1, 0, 100},         {2, 0, 100},        {3, 0, 100},
    {3, 30, 100},      {3, 100, 100},       {3, 250, 100},
    {3, 200, 100},     {3, 359, 100},       {3, -1, 100},       {3, 500, 100},
    {3, 720, 100},     {3, 800, 100},       {3, INT_MIN, 100},  {4, 30, 100},
    {4, 200, 0},       {4, 0, 300},         {4, -1, 100},       {4, 500, 100},
    {4, 720, 100},     {4, 800, 100},       {4, 90, INT_MAX},   {4, 45, INT_MIN},
    {5, 0, 100},       {INT_MIN, 0, 100},
};

// The faster build adds these.
const MonoSettings moreEveryColourSettings[] = {
    {0, 800, 300},     {2, -1, INT_MIN},    {3, 59, 0},         {3, 60, 0},
    {3, 300, 0},       {3, -59, 0},         {3, -60, 0},        {3, 360, 0},
    {3, INT_MAX, 0},   {4, 359, 255},       {4, 0, 256},        {4, 200, -5},
    {4, 300, 1 << 30}, {4, -30, 1000000},   {4, INT_MAX, INT_MAX}, {4, INT_MIN, INT_MIN},
    {-1, 0, 100},      {INT_MAX, 7, 7},
};

TEST_F(ForcedPath, EveryColourMatchesTransformPixel)
{
    for (const MonoSettings& s : everyColourSettings) {
        CheckEveryColour(s);
        if (HasFailure())
            return;
    }
}

TEST_F(ForcedPath, EveryColourMatchesTransformPixelForMoreSettings)
{
    if (!fullSettings)
        GTEST_SKIP() << "the longer list runs in the optimised build (--settings=full)";
    for (const MonoSettings& s : moreEveryColourSettings) {
        CheckEveryColour(s);
        if (HasFailure())
            return;
    }
}

std::vector<unsigned char> RandomPixels(int width, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<unsigned char> pixels(3 * size_t(width));
    for (unsigned char& byte : pixels)
        byte = static_cast<unsigned char>(random());
    return pixels;
}

// Every short width, at every placement within 16 bytes: the wide kernels'
// steps and the pixel-by-pixel finish meet here.
TEST_F(ForcedPath, ShortRowsStayInsideTheirBytes)
{
    const MonoSettings settings[] = {{0, 0, 100}, {1, 0, 100}, {2, 0, 100}, {3, 200, 100},
                                     {4, 30, 100}, {4, -1, 300}, {5, 0, 100}};
    std::vector<unsigned char> buffer, expected;
    for (const MonoSettings& s : settings) {
        monoSettings = s;
        for (int width = 1; width <= 140; ++width) {
            const std::vector<unsigned char> pixels = RandomPixels(width, uint32_t(width));
            for (size_t offset = 0; offset < 16; ++offset) {
                CheckRow(pixels.data(), width, offset, &buffer, &expected);
                if (HasFailure())
                    return;
            }
        }
    }
}

// The dialog changes the settings between rows: each row must follow the
// settings as they stand, with no table left over from earlier ones.
TEST_F(ForcedPath, EveryRowFollowsTheSettingsAsTheyStand)
{
    const MonoSettings sequence[] = {
        {3, 10, 100}, {3, 200, 100}, {4, 200, 100}, {4, 200, 50}, {4, 10, 50},  {3, 10, 100},
        {3, 10, 7},   {0, 10, 7},    {4, 10, 50},   {4, 10, 100}, {3, 200, 100}, {3, -1, 100},
        {4, -1, 100}, {4, -1, 300},  {2, 0, 0},     {3, -1, 100}, {5, 0, 0},     {4, 200, 100},
    };
    std::vector<unsigned char> buffer, expected;
    uint32_t seed = 1;
    for (int pass = 0; pass < 2; ++pass)
        for (const MonoSettings& s : sequence) {
            monoSettings = s;
            const std::vector<unsigned char> pixels = RandomPixels(1000, seed++);
            CheckRow(pixels.data(), 1000, 0, &buffer, &expected);
            if (HasFailure())
                return;
        }
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (strncmp(arg, "--path=", 7) == 0) {
            forcedPath = -1;
            for (int path = 0; path < transformPathCount; ++path)
                if (strcmp(arg + 7, TransformPathName(path)) == 0)
                    forcedPath = path;
            if (forcedPath < 0) {
                fprintf(stderr, "unknown path %s\n", arg + 7);
                return 2;
            }
        } else if (strcmp(arg, "--settings=full") == 0) {
            fullSettings = 1;
        } else {
            fprintf(stderr, "unknown argument %s\n", arg);
            return 2;
        }
    }
    if (forcedPath < 0)
        forcedPath = SelectFastestTransformPath();
    forcedPathRuns = TransformPathSupported(forcedPath);
    printf("Converting rows with the %s path\n", TransformPathName(forcedPath));
    return RUN_ALL_TESTS();
}
