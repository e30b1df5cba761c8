// The packers of the screen output over any row and column of the target, any
// count and any pixels, each result checked against the dither and placement
// rules written out separately, and nothing outside the destination touched.
// Row and column may be any int (the packers take them modulo 8); the channel
// offsets are what the screen probe can produce, 0 to 2 each, equal ones
// included: the placers are internal and their only caller passes those.
//
// Input:
//   1 byte    the packer: 0 PackRow555, 1 PackRow565, 2 PlaceRow24, 3 PlaceRow32
//   4 bytes   y, 4 bytes x0, signed little-endian
//   2 bytes   n, signed little-endian (cut to the pixels that follow)
//   3 bytes   red, green and blue offsets, each taken modulo 3
//   3 x n     pixel bytes (blue, green, red)
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_report.h"
#include "fuzz/tail_block.h"
#include "screen/dither.h"
#include "tests/screen/dither_rule.h"

namespace {

const size_t guardBytes = 16;

enum Packer { Pack555 = 0, Pack565 = 1, Place24 = 2, Place32 = 3 };
const char* const packerNames[] = {"PackRow555", "PackRow565", "PlaceRow24", "PlaceRow32"};
const size_t unitBytes[] = {2, 2, 3, 4};

unsigned char Prefill(size_t i) { return static_cast<unsigned char>(0x5A ^ (i * 37)); }

void ExpectPacked(int packer, uint32_t y, uint32_t x0, int n, const unsigned char* source,
                  unsigned char* expected)
{
    const int row = static_cast<int>(y & 7);
    for (int i = 0; i < n; ++i) {
        const int column = static_cast<int>((x0 + uint32_t(i)) & 7);
        const unsigned char* pixel = source + 3 * i;
        const unsigned red = TestField5(pixel[2], column, row);
        const unsigned blue = TestField5(pixel[0], column, row);
        const unsigned word = packer == Pack555
                                  ? red << 10 | unsigned(TestField5(pixel[1], column, row)) << 5 | blue
                                  : red << 11 | unsigned(TestField6(pixel[1], column, row)) << 5 | blue;
        expected[2 * i] = static_cast<unsigned char>(word);
        expected[2 * i + 1] = static_cast<unsigned char>(word >> 8);
    }
}

void ExpectPlaced(int packer, int n, const unsigned char* source, unsigned char* expected,
                  const int offsets[3])
{
    const size_t unit = unitBytes[packer];
    for (int i = 0; i < n; ++i) {
        unsigned char* target = expected + unit * i;
        target[offsets[0]] = source[3 * i + 2];
        target[offsets[1]] = source[3 * i + 1];
        target[offsets[2]] = source[3 * i];
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size, 0};
    const int packer = InputByte(&input) & 3;
    const int32_t y = InputInt32(&input);
    const int32_t x0 = InputInt32(&input);
    int n = InputInt16(&input);
    int offsets[3];
    for (int& offset : offsets)
        offset = InputByte(&input) % 3;
    if (n > 0)
        n = static_cast<int>(std::min<size_t>(size_t(n), InputLeft(&input) / 3));
    const size_t pixels = n > 0 ? size_t(n) : 0;

    TailBlock source;
    if (!AllocTailBlock(3 * pixels, &source))
        FuzzFail("no source block of %zu pixels", pixels);
    if (pixels > 0)
        memcpy(source.data, input.data + input.at, 3 * pixels);

    const size_t unit = unitBytes[packer];
    const size_t bytes = guardBytes + unit * pixels;
    TailBlock destination;
    if (!AllocTailBlock(bytes, &destination))
        FuzzFail("no destination block of %zu bytes", bytes);
    std::vector<unsigned char> expected(bytes);
    for (size_t i = 0; i < bytes; ++i)
        destination.data[i] = expected[i] = Prefill(i);
    unsigned char* row = destination.data + guardBytes;
    unsigned char* want = expected.data() + guardBytes;

    switch (packer) {
    case Pack555:
        PackRow555(y, x0, n, source.data, row);
        ExpectPacked(packer, uint32_t(y), uint32_t(x0), n, source.data, want);
        break;
    case Pack565:
        PackRow565(y, x0, n, source.data, row);
        ExpectPacked(packer, uint32_t(y), uint32_t(x0), n, source.data, want);
        break;
    case Place24:
        PlaceRow24(n, source.data, row, offsets[0], offsets[1], offsets[2]);
        ExpectPlaced(packer, n, source.data, want, offsets);
        break;
    default:
        PlaceRow32(n, source.data, row, offsets[0], offsets[1], offsets[2]);
        ExpectPlaced(packer, n, source.data, want, offsets);
        break;
    }

    for (size_t i = 0; i < bytes; ++i) {
        if (destination.data[i] == expected[i])
            continue;
        if (i < guardBytes)
            FuzzFail("%s wrote %zu bytes before its destination (n %d)", packerNames[packer],
                     guardBytes - i, n);
        FuzzFail("%s: y %d x0 %d n %d offsets %d %d %d: byte %zu is 0x%02X, the rule gives 0x%02X",
                 packerNames[packer], y, x0, n, offsets[0], offsets[1], offsets[2], i - guardBytes,
                 destination.data[i], expected[i]);
    }
    if (pixels > 0 && memcmp(source.data, input.data + input.at, 3 * pixels) != 0)
        FuzzFail("%s changed its source row", packerNames[packer]);
    // The usual layout copies the pixel row as it is.
    if (packer == Place24 && offsets[0] == 2 && offsets[1] == 1 && offsets[2] == 0 && pixels > 0 &&
        memcmp(row, source.data, 3 * pixels) != 0)
        FuzzFail("PlaceRow24 with offsets 2 1 0 did not copy the row (n %d)", n);
    FreeTailBlock(&destination);
    FreeTailBlock(&source);
    return 0;
}
