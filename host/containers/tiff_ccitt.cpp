#include "host/containers/tiff_ccitt.h"

#include <cstdlib>
#include <vector>

#include "host/containers/strip_bits.h"

namespace {

struct Code {
    uint16_t bits;
    uint8_t width;
};

// The run-length codes of T.4: terminating codes for runs of 0 to 63, make-up
// codes for multiples of 64 to 1728 of each colour, and the make-up codes of
// 1792 to 2560 that both colours share.
const Code whiteTerminating[64] = {
    {0x35, 8}, {0x07, 6}, {0x07, 4}, {0x08, 4}, {0x0B, 4}, {0x0C, 4}, {0x0E, 4}, {0x0F, 4},
    {0x13, 5}, {0x14, 5}, {0x07, 5}, {0x08, 5}, {0x08, 6}, {0x03, 6}, {0x34, 6}, {0x35, 6},
    {0x2A, 6}, {0x2B, 6}, {0x27, 7}, {0x0C, 7}, {0x08, 7}, {0x17, 7}, {0x03, 7}, {0x04, 7},
    {0x28, 7}, {0x2B, 7}, {0x13, 7}, {0x24, 7}, {0x18, 7}, {0x02, 8}, {0x03, 8}, {0x1A, 8},
    {0x1B, 8}, {0x12, 8}, {0x13, 8}, {0x14, 8}, {0x15, 8}, {0x16, 8}, {0x17, 8}, {0x28, 8},
    {0x29, 8}, {0x2A, 8}, {0x2B, 8}, {0x2C, 8}, {0x2D, 8}, {0x04, 8}, {0x05, 8}, {0x0A, 8},
    {0x0B, 8}, {0x52, 8}, {0x53, 8}, {0x54, 8}, {0x55, 8}, {0x24, 8}, {0x25, 8}, {0x58, 8},
    {0x59, 8}, {0x5A, 8}, {0x5B, 8}, {0x4A, 8}, {0x4B, 8}, {0x32, 8}, {0x33, 8}, {0x34, 8},
};
const Code blackTerminating[64] = {
    {0x37, 10}, {0x02, 3},  {0x03, 2},  {0x02, 2},  {0x03, 3},  {0x03, 4},  {0x02, 4},  {0x03, 5},
    {0x05, 6},  {0x04, 6},  {0x04, 7},  {0x05, 7},  {0x07, 7},  {0x04, 8},  {0x07, 8},  {0x18, 9},
    {0x17, 10}, {0x18, 10}, {0x08, 10}, {0x67, 11}, {0x68, 11}, {0x6C, 11}, {0x37, 11}, {0x28, 11},
    {0x17, 11}, {0x18, 11}, {0xCA, 12}, {0xCB, 12}, {0xCC, 12}, {0xCD, 12}, {0x68, 12}, {0x69, 12},
    {0x6A, 12}, {0x6B, 12}, {0xD2, 12}, {0xD3, 12}, {0xD4, 12}, {0xD5, 12}, {0xD6, 12}, {0xD7, 12},
    {0x6C, 12}, {0x6D, 12}, {0xDA, 12}, {0xDB, 12}, {0x54, 12}, {0x55, 12}, {0x56, 12}, {0x57, 12},
    {0x64, 12}, {0x65, 12}, {0x52, 12}, {0x53, 12}, {0x24, 12}, {0x37, 12}, {0x38, 12}, {0x27, 12},
    {0x28, 12}, {0x58, 12}, {0x59, 12}, {0x2B, 12}, {0x2C, 12}, {0x5A, 12}, {0x66, 12}, {0x67, 12},
};
// Index n: a run of 64 * (n + 1).
const Code whiteMakeUp[27] = {
    {0x1B, 5}, {0x12, 5}, {0x17, 6}, {0x37, 7}, {0x36, 8}, {0x37, 8}, {0x64, 8}, {0x65, 8}, {0x68, 8},
    {0x67, 8}, {0xCC, 9}, {0xCD, 9}, {0xD2, 9}, {0xD3, 9}, {0xD4, 9}, {0xD5, 9}, {0xD6, 9}, {0xD7, 9},
    {0xD8, 9}, {0xD9, 9}, {0xDA, 9}, {0xDB, 9}, {0x98, 9}, {0x99, 9}, {0x9A, 9}, {0x18, 6}, {0x9B, 9},
};
const Code blackMakeUp[27] = {
    {0x0F, 10}, {0xC8, 12}, {0xC9, 12}, {0x5B, 12}, {0x33, 12}, {0x34, 12}, {0x35, 12},
    {0x6C, 13}, {0x6D, 13}, {0x4A, 13}, {0x4B, 13}, {0x4C, 13}, {0x4D, 13}, {0x72, 13},
    {0x73, 13}, {0x74, 13}, {0x75, 13}, {0x76, 13}, {0x77, 13}, {0x52, 13}, {0x53, 13},
    {0x54, 13}, {0x55, 13}, {0x5A, 13}, {0x5B, 13}, {0x64, 13}, {0x65, 13},
};
// Index n: a run of 1792 + 64 * n.
const Code sharedMakeUp[13] = {
    {0x08, 11}, {0x0C, 11}, {0x0D, 11}, {0x12, 12}, {0x13, 12}, {0x14, 12}, {0x15, 12},
    {0x16, 12}, {0x17, 12}, {0x1C, 12}, {0x1D, 12}, {0x1E, 12}, {0x1F, 12},
};

const Code endOfLine = {0x001, 12};
// The modes of two-dimensional coding (T.4 and T.6 alike).
const Code passMode = {0x1, 4}, horizontalMode = {0x1, 3};
// Index d + 3 for a1 - b1 = d, from VL3 to VR3.
const Code verticalMode[7] = {{0x02, 7}, {0x02, 6}, {0x2, 3}, {0x1, 1}, {0x3, 3}, {0x03, 6}, {0x03, 7}};

// A Group 3 writer codes each K-th row on its own, so that a line lost in
// transmission spoils at most K; four is the recommendation for fine faxes.
const int group3TwoDRows = 4;

void Put(StripBitWriter* bits, const Code& code)
{
    bits->Put(code.bits, code.width);
}

void PutRun(StripBitWriter* bits, uint32_t run, int black)
{
    const uint32_t makeUpMost = 2560;
    while (run > makeUpMost + 63) {
        Put(bits, sharedMakeUp[12]);
        run -= makeUpMost;
    }
    if (run >= 64) {
        const uint32_t index = run / 64 - 1;
        Put(bits, index < 27 ? (black ? blackMakeUp : whiteMakeUp)[index] : sharedMakeUp[index - 27]);
        run %= 64;
    }
    Put(bits, (black ? blackTerminating : whiteTerminating)[run]);
}

// The row's changing elements: the pixels that differ from the one before
// (the one before the first being white), then `width` three times, so that
// a search past the last change finds the end of the row whatever colour it
// looks for.
void Changes(const uint8_t* row, uint32_t width, std::vector<uint32_t>* changes)
{
    changes->clear();
    int colour = 0;
    for (uint32_t x = 0; x < width;) {
        const uint8_t byte = row[x / 8];
        // Whole bytes of the current colour are skipped at once.
        if (x % 8 == 0 && byte == (colour ? 0xFF : 0x00)) {
            x += 8;
            continue;
        }
        const int pixel = byte >> (7 - x % 8) & 1;
        if (pixel != colour) {
            changes->push_back(x);
            colour = pixel;
        }
        ++x;
    }
    changes->insert(changes->end(), 3, width);
}

void CodeOneD(const std::vector<uint32_t>& changes, uint32_t width, StripBitWriter* bits)
{
    uint32_t at = 0;
    int black = 0;
    for (uint32_t change : changes) {
        PutRun(bits, change - at, black);
        at = change;
        black = !black;
        if (change == width)
            break;
    }
}

// T.4's two-dimensional coding of a row against the one above it: a0 is the
// position coded to, a1 and a2 the row's next changes after it, b1 the
// reference row's first change after a0 to the colour opposite a0's, b2 the
// change after b1. Changes at even places in a list are to black.
void CodeTwoD(const std::vector<uint32_t>& row, const std::vector<uint32_t>& reference, uint32_t width,
              StripBitWriter* bits)
{
    int64_t a0 = -1;
    int black = 0;
    size_t a = 0, b = 0;
    while (a0 < int64_t(width)) {
        while (int64_t(row[a]) <= a0)
            ++a;
        while (int64_t(reference[b]) <= a0)
            ++b;
        // The change to the colour opposite a0's sits at an even place when
        // a0 is white.
        const size_t b1At = b + ((b % 2 == 0) == bool(black) ? 1 : 0);
        const int64_t a1 = row[a], b1 = reference[b1At], b2 = reference[b1At + 1];
        if (b2 < a1) {
            Put(bits, passMode);
            a0 = b2;
        } else if (std::llabs(a1 - b1) <= 3) {
            Put(bits, verticalMode[a1 - b1 + 3]);
            a0 = a1;
            black = !black;
        } else {
            const int64_t a2 = row[a + 1];
            Put(bits, horizontalMode);
            PutRun(bits, uint32_t(a1 - (a0 < 0 ? 0 : a0)), black);
            PutRun(bits, uint32_t(a2 - a1), !black);
            a0 = a2;
        }
    }
}

}  // namespace

void CompressCcitt(ByteSpan rows, uint32_t width, size_t rowBytes, CcittCoding coding, Bytes* out)
{
    StripBitWriter bits(out);
    std::vector<uint32_t> row, reference;
    reference.assign(3, width);  // the white row above the first
    const size_t count = rowBytes == 0 ? 0 : rows.size / rowBytes;
    for (size_t y = 0; y < count; ++y) {
        Changes(rows.data + y * rowBytes, width, &row);
        switch (coding) {
        case CcittModifiedHuffman:
            CodeOneD(row, width, &bits);
            bits.PadToByte();
            break;
        case CcittGroup3OneD:
            Put(&bits, endOfLine);
            CodeOneD(row, width, &bits);
            break;
        case CcittGroup3TwoD: {
            const int oneD = y % group3TwoDRows == 0;
            Put(&bits, endOfLine);
            bits.Put(oneD ? 1 : 0, 1);
            if (oneD)
                CodeOneD(row, width, &bits);
            else
                CodeTwoD(row, reference, width, &bits);
            break;
        }
        case CcittGroup4:
            CodeTwoD(row, reference, width, &bits);
            break;
        }
        row.swap(reference);
    }
    if (coding == CcittGroup4) {
        Put(&bits, endOfLine);  // two of them end the strip's data
        Put(&bits, endOfLine);
    }
    bits.PadToByte();
}
