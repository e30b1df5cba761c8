/*
 * Converts rows of three-byte blue, green, red pixels in place, one pixel at a time, to one of
 * three greys or to a tint read from a table. The SSSE3 kernels hand over to the same functions
 * for the pixels after their last whole block of 16, so both must give equal results for equal
 * pixels. Two small adapters pass on the entries of a TintTable, giving the tint functions the
 * signature that the kernel table needs.
 */
#include "colour/row_kernels.h"

#include <cstddef>

// Unsigned arithmetic on channels 0..255 cannot overflow here, and the
// compiler turns the divisions by constants into multiplications.

void BaselineWeighted(unsigned char* row, int width)
{
    // The loop stops only on equality, so width must not be negative; 0 leaves the row untouched.
    unsigned char* const end = row + 3 * size_t(width);
    for (unsigned char* p = row; p != end; p += 3) {
        // The weights add up to 9, so the grey stays within 255: blue 10, green 20, red 30 give
        // 200 / 9 = 22.
        const unsigned grey = (3u * p[2] + 5u * p[1] + p[0]) / 9u;
        p[0] = p[1] = p[2] = static_cast<unsigned char>(grey);
    }
}

void BaselineRgbBalanced(unsigned char* row, int width)
{
    unsigned char* const end = row + 3 * size_t(width);
    for (unsigned char* p = row; p != end; p += 3) {
        const unsigned grey = (unsigned(p[2]) + p[1] + p[0]) / 3u;
        p[0] = p[1] = p[2] = static_cast<unsigned char>(grey);
    }
}

void BaselineBrightness(unsigned char* row, int width)
{
    unsigned char* const end = row + 3 * size_t(width);
    for (unsigned char* p = row; p != end; p += 3) {
        unsigned char grey = p[0] > p[1] ? p[0] : p[1];
        grey = grey > p[2] ? grey : p[2];
        p[0] = p[1] = p[2] = grey;
    }
}

void BaselineTintByMaxMin(unsigned char* row, int width, const uint32_t* hueTable)
{
    unsigned char* const end = row + 3 * size_t(width);
    for (unsigned char* p = row; p != end; p += 3) {
        const unsigned b = p[0], g = p[1], r = p[2];
        unsigned max = b > g ? b : g, min = b < g ? b : g;
        max = max > r ? max : r;
        min = min < r ? min : r;
        // Blue 10, green 200, red 50 read entry 200 << 8 | 10 = 51210.
        const uint32_t pixel = hueTable[max << 8 | min];
        p[0] = static_cast<unsigned char>(pixel);
        p[1] = static_cast<unsigned char>(pixel >> 8);
        p[2] = static_cast<unsigned char>(pixel >> 16);
    }
}

void BaselineTintByMax(unsigned char* row, int width, const uint32_t* hueSaturationTable)
{
    unsigned char* const end = row + 3 * size_t(width);
    for (unsigned char* p = row; p != end; p += 3) {
        unsigned max = p[0] > p[1] ? p[0] : p[1];
        max = max > p[2] ? max : p[2];
        const uint32_t pixel = hueSaturationTable[max];
        p[0] = static_cast<unsigned char>(pixel);
        p[1] = static_cast<unsigned char>(pixel >> 8);
        p[2] = static_cast<unsigned char>(pixel >> 16);
    }
}

namespace {

void LookUpByMaxMin(unsigned char* row, int width, const TintTable& hueTable)
{
    BaselineTintByMaxMin(row, width, hueTable.entries);
}

void LookUpByMax(unsigned char* row, int width, const TintTable& hueSaturationTable)
{
    BaselineTintByMax(row, width, hueSaturationTable.entries);
}

}  // namespace

// Filled by position: the three greys share a signature, so swapping two would still compile.
const RowKernels baselineKernels = {BaselineWeighted, BaselineRgbBalanced, BaselineBrightness,
                                    LookUpByMaxMin, LookUpByMax};
