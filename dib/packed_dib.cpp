// Creation and release of packed bitmaps in global memory.
#include "dib/packed_dib.h"

#include <cstdint>
#include <cstdlib>

#include "dib/dib_layout.h"
#include "dib/global_block.h"

namespace {

int TableBytes(int bitCount)
{
    switch (bitCount) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    default: return 0;
    }
}

void SetGrey(unsigned char* entry, int grey)
{
    entry[0] = entry[1] = entry[2] = static_cast<unsigned char>(grey);
}

}  // namespace

PackedDib CreateDib(int width, int height, int bitCount)
{
    const long long stride = DibStride(bitCount, width);
    // Beyond 32 bits either way; the check also keeps the product in range.
    if (stride != 0 && std::llabs(height) > UINT32_MAX / std::llabs(stride))
        return nullptr;
    const long long tableBytes = TableBytes(bitCount);
    const long long bytes = height * stride + dibHeaderSize + tableBytes;
    // A negative height or width can bring the size below the header and table,
    // which would then be written past the end of the block.
    if (bytes < dibHeaderSize + tableBytes)
        return nullptr;
    const PackedDib dib = static_cast<PackedDib>(AllocGlobalBlock(bytes));
    if (dib == nullptr)
        return nullptr;
    // The block is zeroed: compression (none), image size, resolutions, the
    // colour counts and the two entries of a 1-bit table stay 0.
    WriteLe32(dib, dibHeaderSize);
    WriteLe32(dib + 4, static_cast<uint32_t>(width));
    WriteLe32(dib + 8, static_cast<uint32_t>(height));
    WriteLe16(dib + 12, 1);
    WriteLe16(dib + 14, static_cast<uint16_t>(bitCount));
    unsigned char* table = dib + dibHeaderSize;
    if (bitCount == 4)
        for (int i = 0; i < 16; ++i)
            SetGrey(table + 4 * i, i * 255 / 15);
    if (bitCount == 8)
        for (int i = 0; i < 256; ++i)
            SetGrey(table + 4 * i, i);
    return dib;
}

void FreeDib(PackedDib dib) { FreeGlobalBlock(dib); }
