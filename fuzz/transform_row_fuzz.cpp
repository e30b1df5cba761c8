// TransformRow under settings records as a settings file can hold them, which
// change between rows as they do while the dialog is open. Each row must come
// out byte for byte as TransformPixel makes it pixel by pixel, TransformPixel
// must agree with a separately written model of the formulas, and nothing
// outside the row may be touched.
//
// Input: one byte choosing the row conversion's code path (where there are
// several), then records of
//   12 bytes  the settings record, exactly as the settings file holds it
//   1 byte    the row's distance from the start of its block (0..15)
//   2 bytes   the width, signed little-endian (cut to the pixels that follow)
//   3 x width pixel bytes (blue, green, red)
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "colour/monotone.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_report.h"
#include "fuzz/tail_block.h"
#include "tests/support/colour_model.h"

#if __has_include("colour/transform_paths.h")
#include "colour/transform_paths.h"
#define ZQ_HAVE_TRANSFORM_PATHS 1
#endif

namespace {

const size_t guardBytes = 16;
const unsigned char guardByte = 0xA5;

void SelectPath(uint8_t choice)
{
#ifdef ZQ_HAVE_TRANSFORM_PATHS
    // Every input runs on a path of its own choosing; the baseline stands in
    // for a path this processor lacks, so that a replay always means the same.
    const int path = choice % transformPathCount;
    if (!SelectTransformPath(path))
        SelectTransformPath(BaselinePath);
#else
    (void)choice;
#endif
}

void CheckModel(const unsigned char* pixels, const unsigned char* expected, int width)
{
    for (int x = 0; x < width; ++x) {
        unsigned char pixel[3];
        memcpy(pixel, pixels + 3 * x, 3);
        model::Pixel(monoSettings.mode, monoSettings.hue, monoSettings.saturation, pixel);
        if (memcmp(pixel, expected + 3 * x, 3) != 0)
            FuzzFail("TransformPixel: mode %d hue %d saturation %d, pixel (r %d g %d b %d) gave "
                     "(r %d g %d b %d), the model (r %d g %d b %d)",
                     monoSettings.mode, monoSettings.hue, monoSettings.saturation, pixels[3 * x + 2],
                     pixels[3 * x + 1], pixels[3 * x], expected[3 * x + 2], expected[3 * x + 1],
                     expected[3 * x], pixel[2], pixel[1], pixel[0]);
    }
}

// The row sits at the very end of its block, `shift + 16` guard bytes before it.
void CheckRow(const unsigned char* pixels, int width, int shift)
{
    const size_t rowBytes = width > 0 ? 3 * size_t(width) : 0;
    std::vector<unsigned char> expected(pixels, pixels + rowBytes);
    for (int x = 0; x < width; ++x)
        TransformPixel(expected.data() + 3 * x);
    CheckModel(pixels, expected.data(), width);

    const size_t front = guardBytes + size_t(shift);
    TailBlock block;
    if (!AllocTailBlock(front + rowBytes, &block))
        FuzzFail("no block of %zu bytes", front + rowBytes);
    memset(block.data, guardByte, front);
    unsigned char* row = block.data + front;
    if (rowBytes > 0)
        memcpy(row, pixels, rowBytes);
    const MonoSettings before = monoSettings;
    TransformRow(row, width);

    if (memcmp(&before, &monoSettings, sizeof before) != 0)
        FuzzFail("TransformRow changed the settings (mode %d hue %d saturation %d)", before.mode,
                 before.hue, before.saturation);
    for (size_t i = 0; i < front; ++i)
        if (block.data[i] != guardByte)
            FuzzFail("TransformRow (width %d) wrote %zu bytes before the row", width, front - i);
    for (size_t i = 0; i < rowBytes; ++i)
        if (row[i] != expected[i])
            FuzzFail("TransformRow: mode %d hue %d saturation %d width %d: byte %zu is %d, "
                     "TransformPixel gives %d",
                     monoSettings.mode, monoSettings.hue, monoSettings.saturation, width, i, row[i],
                     expected[i]);
    FreeTailBlock(&block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size, 0};
    const MonoSettings saved = monoSettings;
    SelectPath(InputByte(&input));
    while (InputLeft(&input) >= sizeof(MonoSettings)) {
        // Straight into the record, as the settings file is read.
        memcpy(&monoSettings, input.data + input.at, sizeof(MonoSettings));
        input.at += sizeof(MonoSettings);
        const int shift = InputByte(&input) & 15;
        int width = InputInt16(&input);
        if (width > 0)
            width = static_cast<int>(std::min<size_t>(size_t(width), InputLeft(&input) / 3));
        CheckRow(input.data + input.at, width, shift);
        if (width > 0)
            input.at += 3 * size_t(width);
    }
    monoSettings = saved;
    return 0;
}
