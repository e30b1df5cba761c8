// The header queries and the clipped row access on blocks built here byte by
// byte, exactly as large as their header says (natively under the sanitizers,
// which catch any access past them).
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include "dib/packed_dib.h"
#include "tests/dib/row_cases.h"

namespace {

// Stores the low byte first, whatever the machine's byte order and the pointer's alignment: 40
// becomes 40, 0, 0, 0. Packed bitmap headers are laid out this way.
void Put32(unsigned char* p, uint32_t v)
{
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    p[3] = v >> 24;
}

void Put16(unsigned char* p, uint16_t v)
{
    p[0] = v & 0xFF;
    p[1] = v >> 8;
}

// Writes exactly 40 bytes, so the block must hold at least that many. The memset leaves the fields
// not set below at zero, compression among them. Negative sides go in as their two's complement
// bits, which lets the tests build headers that no real bitmap would have.
void PutInfoHeader(unsigned char* dib, int width, int height, int bitCount, uint32_t colorsUsed = 0)
{
    memset(dib, 0, 40);
    Put32(dib, 40);
    Put32(dib + 4, static_cast<uint32_t>(width));
    Put32(dib + 8, static_cast<uint32_t>(height));
    Put16(dib + 12, 1);
    Put16(dib + 14, static_cast<uint16_t>(bitCount));
    Put32(dib + 32, colorsUsed);
}

// Rounds the row's bits up to whole 32-bit words. Seven pixels of 24 bits are 168 bits, and (168 +
// 31) / 32 * 4 gives 24 bytes, three of them padding. The cast comes before the multiplication
// because 100,000,000 * 24 would not fit an int.
size_t RowBytes(int width, int bitCount) { return (size_t(width) * bitCount + 31) / 32 * 4; }

// The sides must not be negative, as size_t would turn them into a huge allocation. A side of 0
// leaves just the 40-byte header. The block comes from new[], so it has to go back through
// FreeHandBuilt.
PackedDib MakeHandBuilt(int width, int height, size_t* bytes)
{
    *bytes = 40 + size_t(height) * RowBytes(width, 24);
    const PackedDib dib = new unsigned char[*bytes]();
    PutInfoHeader(dib, width, height, 24);
    return dib;
}

void FreeHandBuilt(PackedDib dib) { delete[] dib; }

// A large zeroed block whose pages are only backed once touched.
unsigned char* ReserveBlock(size_t bytes)
{
#ifdef _WIN32
    return static_cast<unsigned char*>(
        VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
#else
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    // mmap reports failure with MAP_FAILED, which is not null. Turning it into null lets the
    // caller make one check on both platforms.
    return p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
#endif
}

void ReleaseBlock(unsigned char* block, size_t bytes)
{
#ifdef _WIN32
    (void)bytes;
    // MEM_RELEASE frees the whole reservation and requires a size of 0; munmap below needs the
    // real length instead.
    VirtualFree(block, 0, MEM_RELEASE);
#else
    munmap(block, bytes);
#endif
}

}  // namespace

TEST(DibRows, WriteClipsToTheBitmapAndTheCallersRow) { CheckWriteCases(MakeHandBuilt, FreeHandBuilt); }

TEST(DibRows, ReadClipsToTheBitmapAndTheCallersRow) { CheckReadCases(MakeHandBuilt, FreeHandBuilt); }

// All four rows are stored before the first is read back, so a row written over its neighbour
// would show. The largest value is 3 * 50 + 20 = 170, which still fits a byte, so no two rows hold
// the same sequence.
TEST(DibRows, EveryRowReadsBackWhatWasWritten)
{
    size_t bytes = 0;
    const PackedDib dib = MakeHandBuilt(7, 4, &bytes);
    for (int row = 0; row < 4; ++row) {
        unsigned char pixels[21];
        for (int i = 0; i < 21; ++i)
            pixels[i] = static_cast<unsigned char>(row * 50 + i);
        ASSERT_EQ(WriteDibRow(dib, row, 0, 6, pixels), 1);
    }
    for (int row = 0; row < 4; ++row) {
        unsigned char back[21] = {};
        ASSERT_EQ(ReadDibRow(dib, row, 0, 6, back), 1);
        for (int i = 0; i < 21; ++i)
            EXPECT_EQ(back[i], row * 50 + i) << "row " << row << " byte " << i;
        // Row 0 is the top of the image, stored last.
        EXPECT_EQ(memcmp(back, dib + 40 + (3 - row) * 24, 21), 0) << "row " << row;
    }
    FreeHandBuilt(dib);
}

// The caller's buffer is filled with 0x5A first, so a read that cleared it or stored anything else
// in it would be noticed even though it returned 0.
TEST(DibRows, NullBitmapStoresAndFetchesNothing)
{
    unsigned char pixels[12];
    memset(pixels, 0x5A, sizeof pixels);
    EXPECT_EQ(WriteDibRow(nullptr, 0, 0, 3, pixels), 0);
    EXPECT_EQ(ReadDibRow(nullptr, 0, 0, 3, pixels), 0);
    for (unsigned char b : pixels)
        EXPECT_EQ(b, 0x5A);
}

TEST(DibRows, OtherBitCountsAreRefused)
{
    // Their rows are shorter than three bytes a pixel (a 1-bit row of 10 pixels
    // is 4 bytes), so a 24-bit copy would run past the block.
    for (int bitCount : {1, 4, 8, 16, 32, 0}) {
        // Bytes of colour table between header and rows: 2, 16 or 256 entries of four bytes for 1,
        // 4 and 8 bits, and 12 bytes for 16 bits. Without them the block would not be the size its
        // header implies.
        const int table = bitCount == 1 ? 8 : bitCount == 4 ? 64 : bitCount == 8 ? 1024 : bitCount == 16 ? 12 : 0;
        // With a bit count of 0, RowBytes gives 31 / 32 * 4 = 0 and the block is the bare header.
        // With 32 bits it is 40 + 3 * 40 = 160 bytes.
        const size_t bytes = 40 + table + 3 * RowBytes(10, bitCount);
        std::vector<unsigned char> block(bytes, 0x77);
        PutInfoHeader(block.data(), 10, 3, bitCount);
        const std::vector<unsigned char> before = block;
        unsigned char pixels[30];
        memset(pixels, 0x11, sizeof pixels);
        EXPECT_EQ(WriteDibRow(block.data(), 0, 0, 9, pixels), 0) << bitCount;
        EXPECT_EQ(ReadDibRow(block.data(), 2, 0, 9, pixels), 0) << bitCount;
        EXPECT_EQ(block, before) << bitCount;
        for (unsigned char b : pixels)
            EXPECT_EQ(b, 0x11) << bitCount;
    }
}

TEST(DibRows, NegativeSidesInTheHeaderRefuseEveryRow)
{
    const int sides[][2] = {{-5, 4}, {5, -1}, {-1, -1}, {INT_MIN, 3}, {3, INT_MIN}};
    const int rows[] = {INT_MIN, -1, 0, 1, 2, INT_MAX};
    const int columns[][2] = {{0, 0}, {0, 4}, {-1, 2}, {INT_MIN, INT_MAX}, {0, INT_MAX}};
    for (const auto& side : sides) {
        // The block is the header alone, so any pixel access at all would lie outside it. The
        // sides have to be rejected before an offset is used.
        std::vector<unsigned char> block(40);
        PutInfoHeader(block.data(), side[0], side[1], 24);
        const std::vector<unsigned char> before = block;
        for (int row : rows)
            for (const auto& column : columns) {
                unsigned char pixels[16] = {};
                EXPECT_EQ(WriteDibRow(block.data(), row, column[0], column[1], pixels), 0)
                    << side[0] << "x" << side[1] << " row " << row;
                EXPECT_EQ(ReadDibRow(block.data(), row, column[0], column[1], pixels), 0)
                    << side[0] << "x" << side[1] << " row " << row;
            }
        EXPECT_EQ(block, before);
    }
}

TEST(DibRows, WideRowsAreAddressedInSixtyFourBits)
{
    // 24 x width overflows 32 bits here; the last two pixels of the top row end
    // exactly at the end of the 600,000,040-byte block.
    const int width = 100000000;
    // A row is 300,000,000 bytes with no padding, because 100,000,000 * 3 is already a multiple of
    // 4. That is why the last pixel of the top row can touch the end of the block.
    const size_t bytes = 40 + 2 * RowBytes(width, 24);
    ASSERT_EQ(bytes, 600000040u);
    unsigned char* block = ReserveBlock(bytes);
    ASSERT_NE(block, nullptr);
    PutInfoHeader(block, width, 2, 24);
    const unsigned char pixels[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The last column is clipped from INT_MAX to width - 1, so two of the three pixels given are
    // stored: the first six bytes, at the very end of the block.
    EXPECT_EQ(WriteDibRow(block, 0, width - 2, INT_MAX, pixels), 1);
    EXPECT_EQ(memcmp(block + bytes - 6, pixels, 6), 0);
    // Row 1 is the bottom row and lies directly after the header. Column -1 uses up the caller's
    // first pixel without storing it, so column 0 receives the second one, bytes 4, 5 and 6.
    EXPECT_EQ(WriteDibRow(block, 1, -1, 0, pixels), 1);
    EXPECT_EQ(memcmp(block + 40, pixels + 3, 3), 0);
    unsigned char back[6] = {};
    EXPECT_EQ(ReadDibRow(block, 0, width - 2, width - 1, back), 1);
    EXPECT_EQ(memcmp(back, pixels, 6), 0);
    ReleaseBlock(block, bytes);
}

TEST(DibRows, RowsLargerThanTheAddressSpaceAreRefused)
{
    // The refusal applies where an offset of that size can't be held in a pointer, so the test
    // means something only in a 32-bit process.
    if (sizeof(void*) > 4)
        GTEST_SKIP() << "a row of 6 GB can exist in a 64-bit process";
    // Column 0 would be 3 x 2^31 bytes into the caller's row.
    size_t bytes = 0;
    const PackedDib dib = MakeHandBuilt(4, 2, &bytes);
    unsigned char pixels[12] = {};
    EXPECT_EQ(WriteDibRow(dib, 0, INT_MIN, 0, pixels), 0);
    EXPECT_EQ(ReadDibRow(dib, 0, INT_MIN, INT_MAX, pixels), 0);
    FreeHandBuilt(dib);
}

TEST(DibInfo, WritesTheHeadersSidesAndBitCount)
{
    unsigned char dib[40];
    PutInfoHeader(dib, -5, 70000, 24);
    int width = 1, height = 1, bitCount = 1;
    GetDibInfo(dib, &width, &height, &bitCount);
    EXPECT_EQ(width, -5);
    EXPECT_EQ(height, 70000);
    EXPECT_EQ(bitCount, 24);
    // 65535 must come back as it is: a bit count read as a signed 16-bit value would give -1. The
    // sides, by contrast, are signed and keep INT_MIN.
    PutInfoHeader(dib, INT_MIN, INT_MAX, 65535);
    GetDibInfo(dib, &width, &height, &bitCount);
    EXPECT_EQ(width, INT_MIN);
    EXPECT_EQ(height, INT_MAX);
    EXPECT_EQ(bitCount, 65535);
}

TEST(DibInfo, NullBitmapWritesNothing)
{
    // Three different values, so that a result stored through the wrong pointer would show as
    // well.
    int width = 11, height = 22, bitCount = 33;
    GetDibInfo(nullptr, &width, &height, &bitCount);
    EXPECT_EQ(width, 11);
    EXPECT_EQ(height, 22);
    EXPECT_EQ(bitCount, 33);
}

// One header and the colour table size expected for it, in bytes. The colorsUsed field goes only
// into 40-byte headers.
struct TableCase {
    uint32_t headerSize;
    int bitCount;
    uint32_t colorsUsed;
    int bytes;
};

TEST(DibColorTableSize, ByHeaderKindBitCountAndColoursUsed)
{
    const TableCase cases[] = {
        {40, 1, 0, 8},    {40, 4, 0, 64},   {40, 8, 0, 1024}, {40, 16, 0, 12}, {40, 24, 0, 0},
        {40, 32, 0, 0},   {40, 2, 0, 0},    {40, 8, 3, 12},   {40, 24, 1, 4},  {40, 1, 256, 1024},
        {12, 1, 0, 6},    {12, 4, 0, 48},   {12, 8, 0, 768},  {12, 24, 0, 0},  {12, 16, 0, 0},
        {108, 8, 0, 768},  // any size but 40 is read as the core header
    };
    // In a 40-byte header a nonzero colorsUsed decides the size whatever the bit count: 3 entries
    // at 8 bits give 12 bytes, and 1 entry at 24 bits gives 4. Core headers have three-byte
    // entries, so 8 bits give 256 * 3 = 768.
    for (const TableCase& c : cases) {
        unsigned char dib[40] = {};
        Put32(dib, c.headerSize);
        if (c.headerSize == 40) {
            Put16(dib + 14, static_cast<uint16_t>(c.bitCount));
            Put32(dib + 32, c.colorsUsed);
        } else {
            // The core header has 16-bit sides, which puts its bit count at offset 10 instead of
            // 14.
            Put16(dib + 10, static_cast<uint16_t>(c.bitCount));
            // What would be the info header's bit count must not matter.
            Put16(dib + 14, 8);
        }
        EXPECT_EQ(DibColorTableSize(dib), c.bytes)
            << "header " << c.headerSize << " bits " << c.bitCount << " used " << c.colorsUsed;
    }
}
