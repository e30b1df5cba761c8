// Header queries and clipped row access of packed bitmaps: plain memory work,
// with every offset in 64 bits so that no header value or argument can wrap it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "colour/wrap32.h"
#include "dib/dib_layout.h"
#include "dib/packed_dib.h"

namespace {

// No block and no caller's row is larger than this; a span reaching past it
// cannot be memory the caller owns.
constexpr long long addressable = PTRDIFF_MAX < (1LL << 62) ? PTRDIFF_MAX : (1LL << 62);

// Where a clipped run lies: byte offsets into the block and into the caller's row.
struct RowSpan {
    long long dibOffset;
    long long rowOffset;
    long long bytes;
};

int ClipRow(PackedDib dib, int row, int firstColumn, int lastColumn, RowSpan* span)
{
    if (dib == nullptr)
        return 0;
    int width, height, bitCount;
    GetDibInfo(dib, &width, &height, &bitCount);
    // Three bytes a pixel: the rows of a narrower bit count are too short for them.
    if (bitCount != 24)
        return 0;
    if (row > height - 1LL || row < 0)
        return 0;
    long long first = firstColumn;
    long long skip = 0;
    if (first < 0) {
        skip = -first;
        first = 0;
    }
    if (first > width - 1LL || lastColumn < 0)
        return 0;
    const long long last = std::min<long long>(lastColumn, width - 1LL);
    if (last < first)
        return 0;
    const long long stride = DibStride(24, width);
    const long long rowsBelow = height - 1LL - row;
    if (rowsBelow > addressable / stride)
        return 0;
    span->bytes = 3 * (last - first + 1);
    span->dibOffset = dibHeaderSize + rowsBelow * stride + 3 * first;
    span->rowOffset = 3 * skip;
    if (span->dibOffset + span->bytes > addressable || span->rowOffset + span->bytes > addressable)
        return 0;
    return 1;
}

}  // namespace

void GetDibInfo(PackedDib dib, int* widthOut, int* heightOut, int* bitCountOut)
{
    if (dib == nullptr)
        return;
    *widthOut = static_cast<int32_t>(ReadLe32(dib + 4));
    *heightOut = static_cast<int32_t>(ReadLe32(dib + 8));
    *bitCountOut = ReadLe16(dib + 14);
}

int DibColorTableSize(PackedDib dib)
{
    if (dib == nullptr)
        return 0;
    if (ReadLe32(dib) != dibHeaderSize) {
        // The 12-byte core header: three bytes an entry.
        switch (ReadLe16(dib + 10)) {
        case 1: return 6;
        case 4: return 48;
        case 8: return 768;
        default: return 0;
        }
    }
    const uint32_t used = ReadLe32(dib + 32);
    if (used != 0)
        return Wrap32(int64_t{used} * 4);
    switch (ReadLe16(dib + 14)) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    case 16: return 12;  // the three colour masks
    default: return 0;
    }
}

int WriteDibRow(PackedDib dib, int row, int firstColumn, int lastColumn, const unsigned char* pixels)
{
    RowSpan span;
    if (ClipRow(dib, row, firstColumn, lastColumn, &span) == 0)
        return 0;
    memcpy(dib + span.dibOffset, pixels + span.rowOffset, static_cast<size_t>(span.bytes));
    return 1;
}

int ReadDibRow(PackedDib dib, int row, int firstColumn, int lastColumn, unsigned char* pixels)
{
    RowSpan span;
    if (ClipRow(dib, row, firstColumn, lastColumn, &span) == 0)
        return 0;
    memcpy(pixels + span.rowOffset, dib + span.dibOffset, static_cast<size_t>(span.bytes));
    return 1;
}
