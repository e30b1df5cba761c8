#pragma once
// The clipping cases of the row operations, run on hand-built blocks natively
// and on blocks from CreateDib under Wine. Rows count from the image's top.
#include <climits>
#include <cstddef>

#include "dib/packed_dib.h"

struct RowCase {
    int width, height;  // of a 24-bit bitmap
    int row, firstColumn, lastColumn;
    int result;
    // When result is 1: the bitmap columns stored or fetched, and the index in
    // the caller's row of the pixel that goes to `column`.
    int column, count, callerPixel;
};

inline const RowCase rowCases[] = {
    // width height row first last -> result column count callerPixel
    {10, 4, 0, 0, 9, 1, 0, 10, 0},  // the top row is the last one stored
    {10, 4, 3, 0, 9, 1, 0, 10, 0},  // the bottom row is the first one stored
    {10, 4, 1, 2, 5, 1, 2, 4, 0},
    {10, 4, 2, -2, 1, 1, 0, 2, 2},  // pixels 2 and 3 of the caller into columns 0 and 1
    {10, 4, 0, 7, 15, 1, 7, 3, 0},
    {10, 4, 0, 9, 9, 1, 9, 1, 0},
    {10, 4, 1, -3, INT_MAX, 1, 0, 10, 3},
    {10, 4, 1, 0, INT_MAX, 1, 0, 10, 0},
    {10, 4, 2, -1000000, 3, 1, 0, 4, 1000000},
    {3, 2, 0, 0, 2, 1, 0, 3, 0},  // 9 bytes in a row of 12
    {5, 1, 0, -1, 4, 1, 0, 5, 1},  // 15 bytes in a row of 16
    {1, 1, 0, 0, 0, 1, 0, 1, 0},
    {10, 4, -1, 0, 9, 0, 0, 0, 0},
    {10, 4, 4, 0, 9, 0, 0, 0, 0},
    {10, 4, INT_MAX, 0, 9, 0, 0, 0, 0},
    {10, 4, INT_MIN, 0, 9, 0, 0, 0, 0},
    {10, 4, 0, 10, 12, 0, 0, 0, 0},
    {10, 4, 0, INT_MAX, INT_MAX, 0, 0, 0, 0},
    {10, 4, 0, 0, -1, 0, 0, 0, 0},
    {10, 4, 0, -5, -1, 0, 0, 0, 0},
    {10, 4, 0, INT_MIN, INT_MIN, 0, 0, 0, 0},
    {10, 4, 0, INT_MIN, -1, 0, 0, 0, 0},
    {10, 4, 0, 0, INT_MIN, 0, 0, 0, 0},
    {10, 4, 0, 5, 4, 0, 0, 0, 0},  // empty once clipped: nothing is copied
    {10, 4, 0, 9, 0, 0, 0, 0, 0},
    {0, 3, 0, 0, -1, 0, 0, 0, 0},  // no columns at all
    {0, 3, 0, 0, 0, 0, 0, 0, 0},
    {0, 3, 1, -1, 5, 0, 0, 0, 0},
    {4, 0, 0, 0, 3, 0, 0, 0, 0},  // no rows at all
};

// A 24-bit bitmap of `width` x `height` made by the caller's means; `bytes` is
// the size of the block. Null when it could not be made.
using MakeBlock = PackedDib (*)(int width, int height, size_t* bytes);
using FreeBlock = void (*)(PackedDib dib);

void CheckWriteCases(MakeBlock make, FreeBlock release);
void CheckReadCases(MakeBlock make, FreeBlock release);
