// Packed bitmaps in global memory: the block's size, header, colour table and
// locking, the sizes that are refused, and the row access on these blocks.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <cstring>
#include <vector>

#include "dib/packed_dib.h"
#include "tests/dib/row_cases.h"

namespace {

// The block is movable, so GlobalSize needs its handle, and GlobalHandle finds that from the
// locked pointer. The pointer must come from a block that is still allocated.
size_t BlockSize(PackedDib dib) { return GlobalSize(GlobalHandle(dib)); }

// Fits CreateDib to the MakeBlock signature used by the shared row cases. On failure it returns
// null with a size of 0, without asking for the size of a block that does not exist.
PackedDib MakeWithCreateDib(int width, int height, size_t* bytes)
{
    const PackedDib dib = CreateDib(width, height, 24);
    *bytes = dib != nullptr ? BlockSize(dib) : 0;
    return dib;
}

// The sides and bit count passed to CreateDib, with the block size expected. The cases that must
// give null leave bytes at 0 and don't look at it.
struct SizeCase {
    int width, height, bitCount;
    size_t bytes;
};

}  // namespace

TEST(CreateDib, BlockIsHeaderTableAndPaddedRows)
{
    // Each size is 40 + table + height * stride. For 10 x 4 at 4 bits that is 40 + 64 + 4 * 8 =
    // 136. The widths 32 and 33 at 1 bit stand on either side of a word boundary: the stride goes
    // from 4 to 8 bytes.
    const SizeCase cases[] = {
        {3, 2, 24, 64},     {5, 1, 24, 56},      {0, 7, 24, 40},    {7, 0, 24, 40},
        {1, 1, 24, 44},     {10, 4, 1, 64},      {32, 2, 1, 56},      {33, 2, 1, 64},    {10, 4, 4, 136},
        {10, 4, 8, 1112},   {10, 4, 16, 120},    {10, 4, 32, 200},  {640, 480, 24, 921640},
        {-1, 5, 24, 40},  // the stride of width -1 is 0
    };
    for (const SizeCase& c : cases) {
        const PackedDib dib = CreateDib(c.width, c.height, c.bitCount);
        ASSERT_NE(dib, nullptr) << c.width << "x" << c.height << "x" << c.bitCount;
        EXPECT_EQ(BlockSize(dib), c.bytes) << c.width << "x" << c.height << "x" << c.bitCount;
        FreeDib(dib);
    }
}

TEST(CreateDib, HeaderFieldsAndZeroedBits)
{
    const PackedDib dib = CreateDib(3, 2, 24);
    ASSERT_NE(dib, nullptr);
    // The initialiser leaves the other 24 bytes at zero, so the comparison also requires the
    // compression, image size, resolution and colour count fields to be zero.
    const unsigned char header[40] = {40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
    EXPECT_EQ(memcmp(dib, header, 40), 0);
    // Runs to the end of the 64-byte block, so the three padding bytes of each row are checked
    // along with the pixels.
    for (size_t i = 40; i < BlockSize(dib); ++i)
        EXPECT_EQ(dib[i], 0) << "byte " << i;
    const BITMAPINFOHEADER* info = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    EXPECT_EQ(info->biCompression, DWORD(BI_RGB));
    int width = 0, height = 0, bitCount = 0;
    GetDibInfo(dib, &width, &height, &bitCount);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(bitCount, 24);
    EXPECT_EQ(DibColorTableSize(dib), 0);
    FreeDib(dib);
}

TEST(CreateDib, ColourTablesAreGreys)
{
    for (int bitCount : {1, 4, 8}) {
        const PackedDib dib = CreateDib(2, 2, bitCount);
        ASSERT_NE(dib, nullptr);
        const int entries = 1 << bitCount;
        EXPECT_EQ(DibColorTableSize(dib), entries * 4);
        for (int i = 0; i < entries; ++i) {
            // Sixteen levels spread over the byte range in steps of 17, so that entry 15 is 255.
            // With 8 bits the entry's index is its grey level.
            const int grey = bitCount == 1 ? 0 : bitCount == 4 ? i * 17 : i;
            const unsigned char* entry = dib + 40 + 4 * i;
            EXPECT_EQ(entry[0], grey) << bitCount << " bits, entry " << i;
            EXPECT_EQ(entry[1], grey) << bitCount << " bits, entry " << i;
            EXPECT_EQ(entry[2], grey) << bitCount << " bits, entry " << i;
            EXPECT_EQ(entry[3], 0) << bitCount << " bits, entry " << i;
        }
        FreeDib(dib);
    }
}

TEST(CreateDib, BlockIsMovableAndStaysLocked)
{
    const PackedDib dib = CreateDib(4, 4, 24);
    ASSERT_NE(dib, nullptr);
    const HGLOBAL handle = GlobalHandle(dib);
    ASSERT_NE(handle, nullptr);
    // A fixed block's handle is the same value as its pointer, so a difference between the two
    // proves the block is movable.
    EXPECT_NE(static_cast<void*>(handle), static_cast<void*>(dib)) << "a fixed block";
    EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 1u);
    FreeDib(dib);
    // Has no expectation of its own: the test passes if freeing null simply returns.
    FreeDib(nullptr);
}

TEST(CreateDib, SizesBeyondThirtyTwoBitsOrBelowTheHeaderGiveNull)
{
    // Two kinds of size are refused: those over 32 bits, and those where a negative side takes the
    // total below header and table. For 50 x -5 the stride is 152, and 40 - 5 * 152 gives -720.
    const SizeCase cases[] = {
        {1431655766, 1, 24, 0},  // 2^32 + 44 bytes: 44 if it wrapped
        {1, 1073741824, 24, 0},  // 2^32 + 40 bytes
        {65536, 65536, 24, 0},
        {INT_MAX, INT_MAX, 24, 0},
        {INT_MAX, 1, INT_MAX, 0},
        {4, 4, INT_MAX, 0},
        {5, -1, 24, 0},  // 24 bytes, less than the header
        {-5, 4, 24, 0},
        {50, -5, 24, 0},
        {10, -1, 8, 0},  // 1052 bytes, less than header and table
        {INT_MIN, 1, 24, 0},
    };
    for (const SizeCase& c : cases)
        EXPECT_EQ(CreateDib(c.width, c.height, c.bitCount), nullptr)
            << c.width << "x" << c.height << "x" << c.bitCount;
}

TEST(CreateDib, WriteClipsToTheBitmapAndTheCallersRow) { CheckWriteCases(MakeWithCreateDib, FreeDib); }

TEST(CreateDib, ReadClipsToTheBitmapAndTheCallersRow) { CheckReadCases(MakeWithCreateDib, FreeDib); }

TEST(CreateDib, RowsOfOtherBitCountsAreRefused)
{
    // A 1-bit row of 10 pixels is 4 bytes: a 24-bit copy would leave the block.
    for (int bitCount : {1, 4, 8, 16}) {
        const PackedDib dib = CreateDib(10, 2, bitCount);
        ASSERT_NE(dib, nullptr);
        // Copies the whole block, so a refused write that altered the header or colour table would
        // fail too.
        const std::vector<unsigned char> before(dib, dib + BlockSize(dib));
        unsigned char pixels[30];
        memset(pixels, 0x42, sizeof pixels);
        EXPECT_EQ(WriteDibRow(dib, 0, 0, 9, pixels), 0) << bitCount;
        EXPECT_EQ(std::vector<unsigned char>(dib, dib + BlockSize(dib)), before) << bitCount;
        FreeDib(dib);
    }
}
