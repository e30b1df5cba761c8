/*
 * Converts rows of three-byte pixels to the screen's layout. The 15- and 16-bit packers raise a
 * channel by one step of the target depth where the pattern cell says so, then cut off the low
 * bits; the 24- and 32-bit ones only move bytes. Each keeps no state, writes n pixels from the
 * start of destination, and writes nothing when n is zero or less.
 */
#include "screen/dither.h"

namespace {

const unsigned char columnMask[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

// Maps the three bits that the shift will drop to a pattern: 0 picks the empty one, 7 the full
// one.
const unsigned char fiveBitLevel[8] = {0, 2, 4, 6, 8, 10, 12, 15};

// The same for the two bits that a six-bit channel drops.
const unsigned char sixBitLevel[4] = {0, 5, 9, 15};

// Bit c of row byte r: at row r mod 8, column c mod 8 is rounded up.
const unsigned char ditherPattern[16][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x88, 0x00, 0x00, 0x00, 0x88, 0x00, 0x00, 0x00},
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
    {0xAA, 0x00, 0x22, 0x00, 0xAA, 0x00, 0x22, 0x00},
    {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00},
    {0xAA, 0x44, 0xAA, 0x00, 0xAA, 0x44, 0xAA, 0x00},
    {0xAA, 0x44, 0xAA, 0x11, 0xAA, 0x44, 0xAA, 0x11},
    {0xAA, 0x55, 0xAA, 0x11, 0xAA, 0x55, 0xAA, 0x11},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0xAA, 0x55, 0xAA, 0xDD, 0xAA, 0x55, 0xAA, 0xDD},
    {0xAA, 0x77, 0xAA, 0xDD, 0xAA, 0x77, 0xAA, 0xDD},
    {0xAA, 0x77, 0xAA, 0xFF, 0xAA, 0x77, 0xAA, 0xFF},
    {0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF, 0xAA, 0xFF},
    {0xAA, 0xFF, 0xBB, 0xFF, 0xAA, 0xFF, 0xBB, 0xFF},
    {0xEE, 0xFF, 0xFF, 0xFF, 0xEE, 0xFF, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
};

// The limits are strict on purpose: 247 and 251 stay where they are even
// though the raised value would still fit in a byte.
int Dither5(int value, unsigned rowBits, unsigned mask)
{
    // A value of 100 has remainder 4 and so level 8, a checkerboard: half the cells become 108,
    // and the shift by 3 then gives 13 there and 12 elsewhere, 12.5 on average.
    const unsigned level = fiveBitLevel[value & 7];
    if ((ditherPattern[level][rowBits] & mask) != 0 && value < 247)
        value += 8;
    return value;
}

int Dither6(int value, unsigned rowBits, unsigned mask)
{
    // A value of 102 has remainder 2 and so level 9, which raises 36 of the 64 cells: they become
    // 26 after the shift by 2, the others 25.
    const unsigned level = sixBitLevel[value & 3];
    if ((ditherPattern[level][rowBits] & mask) != 0 && value < 251)
        value += 4;
    return value;
}

void StoreWord(unsigned char* destination, unsigned word)
{
    // Low byte first, one byte at a time, so destination needs no alignment.
    destination[0] = static_cast<unsigned char>(word);
    destination[1] = static_cast<unsigned char>(word >> 8);
}

}  // namespace

// Row and column are taken as unsigned so that x0 + i and the mod-8 cell stay
// defined for any int the caller passes.
void PackRow555(int y, int x0, int n, const unsigned char* source, unsigned char* destination)
{
    const unsigned rowBits = static_cast<unsigned>(y) & 7;
    for (int i = 0; i < n; ++i) {
        // The cell follows the target column, not i, so a row packed in pieces shows no seam.
        const unsigned mask = columnMask[(static_cast<unsigned>(x0) + static_cast<unsigned>(i)) & 7];
        const unsigned char* pixel = source + 3 * i;
        const int blue = Dither5(pixel[0], rowBits, mask);
        const int green = Dither5(pixel[1], rowBits, mask);
        const int red = Dither5(pixel[2], rowBits, mask);
        // Red takes bits 10 to 14, green 5 to 9 and blue 0 to 4; white gives 0x7FFF.
        StoreWord(destination + 2 * i, (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
    }
}

void PackRow565(int y, int x0, int n, const unsigned char* source, unsigned char* destination)
{
    const unsigned rowBits = static_cast<unsigned>(y) & 7;
    for (int i = 0; i < n; ++i) {
        const unsigned mask = columnMask[(static_cast<unsigned>(x0) + static_cast<unsigned>(i)) & 7];
        const unsigned char* pixel = source + 3 * i;
        const int blue = Dither5(pixel[0], rowBits, mask);
        const int green = Dither6(pixel[1], rowBits, mask);
        const int red = Dither5(pixel[2], rowBits, mask);
        // Green keeps six bits here, which moves red up to bits 11 to 15; white gives 0xFFFF.
        StoreWord(destination + 2 * i, (red >> 3) << 11 | (green >> 2) << 5 | (blue >> 3));
    }
}

void PlaceRow24(int n, const unsigned char* source, unsigned char* destination, int redOffset,
                int greenOffset, int blueOffset)
{
    for (int i = 0; i < n; ++i) {
        const unsigned char* pixel = source + 3 * i;
        unsigned char* target = destination + 3 * i;
        // The offsets must be three different values from 0 to 2, or one channel overwrites
        // another.
        target[redOffset] = pixel[2];
        target[greenOffset] = pixel[1];
        target[blueOffset] = pixel[0];
    }
}

void PlaceRow32(int n, const unsigned char* source, unsigned char* destination, int redOffset,
                int greenOffset, int blueOffset)
{
    for (int i = 0; i < n; ++i) {
        const unsigned char* pixel = source + 3 * i;
        unsigned char* target = destination + 4 * i;
        // The byte that no offset names keeps whatever destination held.
        target[redOffset] = pixel[2];
        target[greenOffset] = pixel[1];
        target[blueOffset] = pixel[0];
    }
}
