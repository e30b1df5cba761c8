/*
 * Runs the shared table of clipping cases against WriteDibRow and ReadDibRow, on blocks supplied
 * by the caller's make and release functions. For each case it fills block and caller's row with
 * known patterns, makes one call, and builds the expected result separately from the offsets. Both
 * buffers are then compared whole, so a stray byte anywhere counts as a failure. The blocks must
 * be 24-bit with a 40-byte header and no colour table.
 */
#include "tests/dib/row_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Describe(const RowCase& c)
{
    return std::to_string(c.width) + "x" + std::to_string(c.height) + " row " +
           std::to_string(c.row) + " columns " + std::to_string(c.firstColumn) + ".." +
           std::to_string(c.lastColumn);
}

// Bytes in a stored row, rounded up to a multiple of 4: five pixels are 120 bits, and (120 + 31) /
// 32 * 4 = 16.
size_t Stride(int width) { return (size_t(width) * 24 + 31) / 32 * 4; }

// Where a column of an image row lies in the block.
size_t Offset(const RowCase& c, int column)
{
    // Rows are stored bottom first. In a 10 x 4 bitmap row 3 starts at 40, and row 0 at 40 + 3 *
    // 32 = 136.
    return 40 + size_t(c.height - 1 - c.row) * Stride(c.width) + size_t(column) * 3;
}

// Enough of the caller's row for every pixel the case may touch, and some over.
size_t CallerBytes(const RowCase& c)
{
    // The case starting at column -1000000 needs the most: (1000000 + 10 + 8) * 3 = 3,000,054
    // bytes.
    return (size_t(c.callerPixel) + size_t(std::max(c.width, 0)) + 8) * 3;
}

}  // namespace

void CheckWriteCases(MakeBlock make, FreeBlock release)
{
    for (const RowCase& c : rowCases) {
        size_t bytes = 0;
        const PackedDib dib = make(c.width, c.height, &bytes);
        ASSERT_NE(dib, nullptr) << Describe(c);
        // Starts after the header, which the row functions still need to read.
        for (size_t i = 40; i < bytes; ++i)
            dib[i] = static_cast<unsigned char>(0xE0 + i % 7);
        const std::vector<unsigned char> before(dib, dib + bytes);
        std::vector<unsigned char> pixels(CallerBytes(c));
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(i * 13 + 1);
        const std::vector<unsigned char> caller = pixels;

        EXPECT_EQ(WriteDibRow(dib, c.row, c.firstColumn, c.lastColumn, pixels.data()), c.result)
            << Describe(c);
        std::vector<unsigned char> expected = before;
        // For a refused case the expectation stays the untouched copy.
        if (c.result == 1)
            std::copy_n(caller.begin() + size_t(c.callerPixel) * 3, size_t(c.count) * 3,
                        expected.begin() + Offset(c, c.column));
        EXPECT_EQ(std::vector<unsigned char>(dib, dib + bytes), expected) << Describe(c);
        EXPECT_EQ(pixels, caller) << Describe(c);
        release(dib);
    }
}

void CheckReadCases(MakeBlock make, FreeBlock release)
{
    for (const RowCase& c : rowCases) {
        size_t bytes = 0;
        const PackedDib dib = make(c.width, c.height, &bytes);
        ASSERT_NE(dib, nullptr) << Describe(c);
        for (size_t i = 40; i < bytes; ++i)
            dib[i] = static_cast<unsigned char>(i * 29 + 3);
        const std::vector<unsigned char> block(dib, dib + bytes);
        // The 0xCC bytes mark what the read must leave alone: the caller's pixels for columns that
        // were clipped away.
        std::vector<unsigned char> pixels(CallerBytes(c), 0xCC);

        EXPECT_EQ(ReadDibRow(dib, c.row, c.firstColumn, c.lastColumn, pixels.data()), c.result)
            << Describe(c);
        std::vector<unsigned char> expected(pixels.size(), 0xCC);
        if (c.result == 1)
            std::copy_n(block.begin() + Offset(c, c.column), size_t(c.count) * 3,
                        expected.begin() + size_t(c.callerPixel) * 3);
        EXPECT_EQ(pixels, expected) << Describe(c);
        EXPECT_EQ(std::vector<unsigned char>(dib, dib + bytes), block) << Describe(c);
        release(dib);
    }
}
