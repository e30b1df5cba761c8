// The header queries and the clipped row access of packed bitmaps over any
// header and any row and column arguments. The block is built here in plain
// memory (that is all the row logic needs of it): as small as the run that the
// clipping rules say is copied, so that a byte beyond it stops the program, or
// the header alone when nothing is to be copied. Every byte outside the run,
// in the block and in the caller's row, must stay as it was.
//
// Input:
//   1 byte    bit 0: WriteDibRow (else ReadDibRow); bit 1: a null bitmap
//   40 bytes  the header, as it would lie in the block
//   4 bytes each, signed little-endian: row, firstColumn, lastColumn
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dib/packed_dib.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_report.h"
#include "fuzz/tail_block.h"

namespace {

const size_t headerBytes = 40;
// Runs that would need larger blocks than this are not tried.
const uint64_t largestBlock = 1u << 16;

int32_t Le32(const unsigned char* p)
{
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
}

int Le16(const unsigned char* p) { return p[0] | p[1] << 8; }

unsigned char BlockByte(size_t i) { return static_cast<unsigned char>((i * 2654435761u) >> 24); }
unsigned char RowByte(size_t i) { return static_cast<unsigned char>((i * 2246822519u) >> 23); }

enum Outcome { GiveUp, Copy, NothingToCopy };

struct Run {
    uint64_t dibOffset;  // from the block's start
    uint64_t rowOffset;  // into the caller's row
    uint64_t bytes;
};

// The clipping rules, in 64 bits. A run that would reach past the largest
// object this process can hold cannot lie in a real block or row.
Outcome ExpectedRun(const unsigned char* header, int32_t row, int32_t firstColumn, int32_t lastColumn,
                    Run* run)
{
    const int64_t width = Le32(header + 4);
    const int64_t height = Le32(header + 8);
    if (Le16(header + 14) != 24)
        return GiveUp;
    if (row > height - 1 || row < 0)
        return GiveUp;
    int64_t first = firstColumn;
    int64_t skip = 0;
    if (first < 0) {
        skip = -first;
        first = 0;
    }
    if (first > width - 1 || lastColumn < 0)
        return GiveUp;
    const int64_t last = std::min<int64_t>(lastColumn, width - 1);
    if (last < first)
        return NothingToCopy;
    const uint64_t stride = uint64_t(24 * width + 31) / 32 * 4;
    run->bytes = 3 * uint64_t(last - first + 1);
    run->dibOffset = headerBytes + uint64_t(height - 1 - row) * stride + 3 * uint64_t(first);
    run->rowOffset = 3 * uint64_t(skip);
    if (run->dibOffset + run->bytes > uint64_t(PTRDIFF_MAX) ||
        run->rowOffset + run->bytes > uint64_t(PTRDIFF_MAX))
        return GiveUp;
    return Copy;
}

int ExpectedTableBytes(const unsigned char* header)
{
    if (Le32(header) != 40) {
        switch (Le16(header + 10)) {
        case 1: return 6;
        case 4: return 48;
        case 8: return 768;
        default: return 0;
        }
    }
    const uint32_t used = static_cast<uint32_t>(Le32(header + 32));
    if (used != 0)
        return static_cast<int32_t>(used * 4u);
    switch (Le16(header + 14)) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    case 16: return 12;
    default: return 0;
    }
}

void CheckQueries(PackedDib dib, const unsigned char* header)
{
    int width = -7, height = -7, bitCount = -7;
    GetDibInfo(nullptr, &width, &height, &bitCount);
    if (width != -7 || height != -7 || bitCount != -7)
        FuzzFail("GetDibInfo wrote through a null bitmap");
    GetDibInfo(dib, &width, &height, &bitCount);
    if (width != Le32(header + 4) || height != Le32(header + 8) || bitCount != Le16(header + 14))
        FuzzFail("GetDibInfo gave %d x %d at %d bits, the header holds %d x %d at %d", width, height,
                 bitCount, Le32(header + 4), Le32(header + 8), Le16(header + 14));
    const int tableBytes = DibColorTableSize(dib);
    if (tableBytes != ExpectedTableBytes(header))
        FuzzFail("DibColorTableSize gave %d, the rules %d (biSize %d, biClrUsed %d)", tableBytes,
                 ExpectedTableBytes(header), Le32(header), Le32(header + 32));
}

int CallRow(int write, PackedDib dib, int32_t row, int32_t first, int32_t last, unsigned char* pixels)
{
    return write ? WriteDibRow(dib, row, first, last, pixels) : ReadDibRow(dib, row, first, last, pixels);
}

const char* Name(int write) { return write ? "WriteDibRow" : "ReadDibRow"; }

// A null bitmap stores nothing; a read may leave the requested columns of the
// caller's row as they were or fill them with white.
void CheckNullDib(int write, int32_t row, int32_t first, int32_t last)
{
    const int64_t columns = int64_t(last) - first + 1;
    const uint64_t bytes = columns > 0 ? 3 * uint64_t(columns) : 0;
    if (bytes > largestBlock)
        return;
    TailBlock pixels;
    if (!AllocTailBlock(size_t(bytes), &pixels))
        FuzzFail("no row of %llu bytes", (unsigned long long)bytes);
    for (size_t i = 0; i < bytes; ++i)
        pixels.data[i] = RowByte(i);
    if (CallRow(write, nullptr, row, first, last, pixels.data) != 0)
        FuzzFail("%s of a null bitmap gave 1", Name(write));
    for (size_t i = 0; i < bytes; ++i)
        if (pixels.data[i] != RowByte(i) && (write || pixels.data[i] != 0xFF))
            FuzzFail("%s of a null bitmap changed byte %zu of the row", Name(write), i);
    FreeTailBlock(&pixels);
}

void CheckNoCopy(int write, Outcome outcome, const unsigned char* header, int32_t row, int32_t first,
                 int32_t last)
{
    TailBlock dib, pixels;
    if (!AllocTailBlock(headerBytes, &dib) || !AllocTailBlock(0, &pixels))
        FuzzFail("no header block");
    memcpy(dib.data, header, headerBytes);
    CheckQueries(dib.data, header);
    const int result = CallRow(write, dib.data, row, first, last, pixels.data);
    if (outcome == GiveUp && result != 0)
        FuzzFail("%s gave 1 for row %d columns %d to %d of a %d x %d bitmap at %d bits", Name(write), row,
                 first, last, Le32(header + 4), Le32(header + 8), Le16(header + 14));
    if (memcmp(dib.data, header, headerBytes) != 0)
        FuzzFail("%s changed the header", Name(write));
    FreeTailBlock(&pixels);
    FreeTailBlock(&dib);
}

void CheckCopy(int write, const Run& run, const unsigned char* header, int32_t row, int32_t first,
               int32_t last)
{
    const uint64_t dibEnd = run.dibOffset + run.bytes;
    const uint64_t rowEnd = run.rowOffset + run.bytes;
    if (dibEnd > largestBlock || rowEnd > largestBlock)
        return;
    TailBlock dib, pixels;
    if (!AllocTailBlock(size_t(dibEnd), &dib) || !AllocTailBlock(size_t(rowEnd), &pixels))
        FuzzFail("no blocks of %llu and %llu bytes", (unsigned long long)dibEnd, (unsigned long long)rowEnd);
    memcpy(dib.data, header, headerBytes);
    for (size_t i = headerBytes; i < dibEnd; ++i)
        dib.data[i] = BlockByte(i);
    for (size_t i = 0; i < rowEnd; ++i)
        pixels.data[i] = RowByte(i);
    CheckQueries(dib.data, header);

    if (CallRow(write, dib.data, row, first, last, pixels.data) != 1)
        FuzzFail("%s gave 0 for row %d columns %d to %d of a %d x %d bitmap", Name(write), row, first, last,
                 Le32(header + 4), Le32(header + 8));
    if (memcmp(dib.data, header, headerBytes) != 0)
        FuzzFail("%s changed the header", Name(write));
    for (size_t i = headerBytes; i < dibEnd; ++i) {
        const bool inRun = i >= run.dibOffset;
        const unsigned char want = write && inRun ? RowByte(size_t(run.rowOffset + (i - run.dibOffset)))
                                                  : BlockByte(i);
        if (dib.data[i] != want)
            FuzzFail("%s, row %d columns %d to %d of a %d x %d bitmap: block byte %zu is 0x%02X, not "
                     "0x%02X (run from %llu, %llu bytes)",
                     Name(write), row, first, last, Le32(header + 4), Le32(header + 8), i, dib.data[i], want,
                     (unsigned long long)run.dibOffset, (unsigned long long)run.bytes);
    }
    for (size_t i = 0; i < rowEnd; ++i) {
        const bool inRun = i >= run.rowOffset;
        const unsigned char want = !write && inRun ? BlockByte(size_t(run.dibOffset + (i - run.rowOffset)))
                                                   : RowByte(i);
        if (pixels.data[i] != want)
            FuzzFail("%s, row %d columns %d to %d of a %d x %d bitmap: row byte %zu is 0x%02X, not 0x%02X",
                     Name(write), row, first, last, Le32(header + 4), Le32(header + 8), i, pixels.data[i],
                     want);
    }
    FreeTailBlock(&pixels);
    FreeTailBlock(&dib);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size, 0};
    const uint8_t flags = InputByte(&input);
    const int write = flags & 1;
    unsigned char header[headerBytes];
    for (unsigned char& byte : header)
        byte = InputByte(&input);
    const int32_t row = InputInt32(&input);
    const int32_t first = InputInt32(&input);
    const int32_t last = InputInt32(&input);

    if (flags & 2) {
        CheckNullDib(write, row, first, last);
        return 0;
    }
    Run run;
    const Outcome outcome = ExpectedRun(header, row, first, last, &run);
    if (outcome == Copy)
        CheckCopy(write, run, header, row, first, last);
    else
        CheckNoCopy(write, outcome, header, row, first, last);
    return 0;
}
