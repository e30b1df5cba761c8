#pragma once
// A JPEG's quality as the common tools count it: the example quantization
// tables of the JPEG standard (luminance and chrominance) scaled by a quality
// from 1 to 100 with the usual scaling (5000 / quality below 50, 200 - 2 *
// quality from 50, in percent), and the quality whose scaled tables lie
// nearest a file's own.
#include <cstdint>

// The k-th coefficient of a block in the zig-zag order of a file's tables and
// scans is the block's coefficient jpegZigzag[k], counted row by row.
extern const uint8_t jpegZigzag[64];

// The standard table scaled to `quality` (1 to 100), row by row, each entry
// held to 1 to `largest` (255 for the 8-bit tables of a baseline file).
void ScaledQuantTable(int quality, int chroma, int largest, uint16_t table[64]);

// A file's tables, row by row, with the bits of their entries (8 or 16).
struct QuantTable {
    uint16_t entries[64];
    int precision;
};

// The quality whose scaled tables lie nearest `luminance` and, when given,
// `chrominance` (their entries' differences summed), the higher of two as near.
// *exact: 1 when they are those tables entry for entry.
int EstimateQuality(const QuantTable& luminance, const QuantTable* chrominance, int* exact);
