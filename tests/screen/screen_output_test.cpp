/*
 * Runs the screen probe and the row blitter on a real window and checks what they leave in the
 * shared screenOutput and in the window. The two probe tests use ScreenBits and ProbeScreen
 * directly. The fixture probes in SetUp, a test paints a known row through BlitRow and reads the
 * window back with GetPixel, and TearDown releases. Expectations branch on the depth of the
 * screen, because the same tests serve 8, 16 and 32 bits. Bitmap bytes that a blit must leave
 * alone are filled with a sentinel first and counted afterwards.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "screen/screen_output.h"
#include "tests/screen/dither_rule.h"
#include "tests/screen/screen_window.h"

namespace {

TEST(ScreenProbe, RunsOnTheScreenItAskedFor)
{
    // With the variable unset the helper gives 0 and the test stops here; a requested depth of 24
    // is compared as 32 bits per pixel.
    ASSERT_NE(ScreenBitsOfRequestedDepth(), 0) << "no ZQ_SCREEN_DEPTH";
    EXPECT_EQ(ScreenBits(), ScreenBitsOfRequestedDepth());
}

TEST(ScreenProbe, CreatesTheBitmapInTheScreensFormat)
{
    const HWND window = TestWindow();
    ASSERT_NE(window, nullptr);
    // Wrong on purpose: on a 32-bit screen the probe must find each of them.
    screenOutput.redOffset = 0;
    // None of the three start values equals the expected 2, 1, 0, so a single channel that the
    // probe failed to set shows up on its own.
    screenOutput.greenOffset = 2;
    screenOutput.blueOffset = 1;
    ASSERT_EQ(ProbeScreen(window), 1);
    ASSERT_NE(screenOutput.bits, nullptr);
    ASSERT_NE(screenOutput.bitmap, nullptr);
    ASSERT_NE(screenOutput.memoryDc, nullptr);
    ASSERT_NE(screenOutput.previousBitmap, nullptr);
    // GDI calls on the memory DC reach the pixel memory only while the bitmap is selected into it.
    EXPECT_EQ(GetCurrentObject(screenOutput.memoryDc, OBJ_BITMAP), screenOutput.bitmap);

    DIBSECTION section{};
    // GetObject fills a whole DIBSECTION only for a DIB section; for an ordinary bitmap it returns
    // the smaller size of a BITMAP.
    ASSERT_EQ(GetObjectA(screenOutput.bitmap, sizeof section, &section), int(sizeof section));
    EXPECT_EQ(section.dsBm.bmWidth, 640);
    EXPECT_EQ(section.dsBm.bmHeight, 5);
    EXPECT_EQ(section.dsBm.bmBitsPixel, ScreenBits());
    EXPECT_EQ(section.dsBm.bmBits, screenOutput.bits);
    // The system may describe a BI_RGB section by its masks; they must be the
    // BI_RGB ones.
    if (section.dsBmih.biCompression == BI_BITFIELDS) {
        const DWORD masks16[3] = {0x7C00, 0x03E0, 0x001F};
        const DWORD masks32[3] = {0xFF0000, 0x00FF00, 0x0000FF};
        const DWORD* masks = ScreenBits() == 16 ? masks16 : masks32;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(section.dsBitfields[k], masks[k]) << "mask " << k;
    } else {
        EXPECT_EQ(section.dsBmih.biCompression, DWORD(BI_RGB));
    }

    switch (ScreenBits()) {
    case 32:
        EXPECT_EQ(screenOutput.format, 32);
        EXPECT_EQ(screenOutput.redOffset, 2);
        EXPECT_EQ(screenOutput.greenOffset, 1);
        EXPECT_EQ(screenOutput.blueOffset, 0);
        break;
    case 16:
        // A 16-bit BI_RGB section holds 5-5-5 pixels.
        EXPECT_EQ(screenOutput.format, 15);
        break;
    case 8:
        EXPECT_EQ(screenOutput.format, 8);
        break;
    default:
        FAIL() << "a screen of " << ScreenBits() << " bits per pixel";
    }
    // The start values must come through unchanged here, which proves that the probe did not write
    // them.
    if (ScreenBits() != 32) {
        EXPECT_EQ(screenOutput.redOffset, 0) << "offsets are probed on 24- and 32-bit screens only";
        EXPECT_EQ(screenOutput.greenOffset, 2);
        EXPECT_EQ(screenOutput.blueOffset, 1);
    }

    // An 8-bit pixel is a colour table index, so a nonzero byte for white cannot be counted on
    // there.
    if (ScreenBits() > 8) {
        // Top-down: row 0 is at the start of the pixel memory.
        const int rowBytes = 640 * ScreenBits() / 8;
        memset(screenOutput.bits, 0, 5 * rowBytes);
        SetPixel(screenOutput.memoryDc, 0, 0, RGB(255, 255, 255));
        // GDI may hold drawing calls back in a batch; the flush makes sure the pixel is in memory
        // before the bytes are read directly.
        GdiFlush();
        // Two bytes hold a whole pixel at 16 bits and blue and green at 32. In a bottom-up bitmap
        // the white pixel would be in the last stored row, at 4 * rowBytes, which must stay 0.
        EXPECT_NE(screenOutput.bits[0] | screenOutput.bits[1], 0);
        EXPECT_EQ(screenOutput.bits[4 * rowBytes] | screenOutput.bits[4 * rowBytes + 1], 0);
    }

    // The release clears the fields, so the handles are copied first in order to ask GDI about
    // them afterwards.
    const HBITMAP bitmap = screenOutput.bitmap;
    const HDC memoryDc = screenOutput.memoryDc;
    const int format = screenOutput.format;
    EXPECT_EQ(ReleaseScreen(), 1);
    EXPECT_EQ(screenOutput.bits, nullptr);
    EXPECT_EQ(screenOutput.bitmap, nullptr);
    EXPECT_EQ(screenOutput.memoryDc, nullptr);
    EXPECT_EQ(screenOutput.previousBitmap, nullptr);
    // GetObjectType gives 0 for a handle that no longer names an object.
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "bitmap still alive";
    EXPECT_EQ(GetObjectType(memoryDc), 0u) << "memory device context still alive";
    EXPECT_EQ(screenOutput.format, format) << "the format outlives the bitmap";
    EXPECT_EQ(ReleaseScreen(), 1) << "a second release has nothing to free";
}

const unsigned char bitmapSentinel = 0x5A;
const COLORREF background = RGB(10, 200, 30);

// A row of known colours: white, black, the dither's limits, then a varied run.
std::vector<unsigned char> KnownRow(int n)
{
    // The pattern fills the whole row first, so pixels from the seventh on keep it.
    std::vector<unsigned char> row = PatternRow(n);
    // The bytes run blue, green, red: {246, 247, 248} is a pixel with red 248.
    const unsigned char fixed[][3] = {{255, 255, 255}, {0, 0, 0},     {246, 247, 248},
                                      {250, 251, 246}, {4, 4, 4},     {7, 3, 7}};
    // A short row takes only the pixels that fit: KnownRow(1) gets the white one and nothing is
    // copied past its three bytes.
    for (int k = 0; k < 6 && k < n; ++k)
        memcpy(&row[3 * k], fixed[k], 3);
    return row;
}

// Gives each test a freshly probed window, its DC and a guarded bitmap. Probing anew each time
// keeps the bytes written by one test out of the guard of the next.
class BlitRowOnWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = ProbedTestWindow();
        ASSERT_NE(window, nullptr);
        // At 32 bits this is 2560, so the guard covers bytes 2560 to 12799 of the five rows; at 16
        // bits it is 1280. A width of 640 fills whole DWORDs at these depths, so rows have no
        // padding.
        rowBytes = 640 * ScreenBits() / 8;
        // Everything a blit may not write: rows 1 to 4, and row 0 too where
        // nothing is drawn at all.
        const int firstGuarded = screenOutput.format == 8 ? 0 : rowBytes;
        memset(screenOutput.bits + firstGuarded, bitmapSentinel, 5 * rowBytes - firstGuarded);
        guardedFrom = firstGuarded;
        dc = GetDC(window);
    }
    // Googletest runs this even after the assertion in SetUp has failed, with window and dc then
    // still null.
    void TearDown() override
    {
        ReleaseDC(window, dc);
        ReleaseScreen();
    }

    // Reads the window, not the bitmap, so pixels that were converted but never copied out count
    // as not drawn.
    std::vector<COLORREF> ReadRow(int y)
    {
        std::vector<COLORREF> row(testWindowWidth);
        for (int x = 0; x < testWindowWidth; ++x)
            row[x] = GetPixel(dc, x, y);
        return row;
    }

    void Fill()
    {
        const HBRUSH brush = CreateSolidBrush(background);
        RECT all = {0, 0, testWindowWidth, testWindowHeight};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }

    // A screen pixel shows a source pixel: exactly at 32 bits; at 15 and 16
    // bits the read-back colour keeps the dithered, packed fields in its top bits.
    void ExpectShown(COLORREF got, const unsigned char* pixel, int x, int y)
    {
        const int red = pixel[2], green = pixel[1], blue = pixel[0];
        switch (screenOutput.format) {
        case 32:
        case 24:
            EXPECT_EQ(got, RGB(red, green, blue)) << "x " << x << " y " << y;
            break;
        case 15:
            // Reading a 5-bit field back widens it to 8 bits, and the low bits depend on how that
            // is done. Full intensity may come back as 248 or 255; both shifted by 3 give 31.
            EXPECT_EQ(GetRValue(got) >> 3, TestField5(red, x, y)) << "red at x " << x << " y " << y;
            EXPECT_EQ(GetGValue(got) >> 3, TestField5(green, x, y)) << "green at x " << x << " y " << y;
            EXPECT_EQ(GetBValue(got) >> 3, TestField5(blue, x, y)) << "blue at x " << x << " y " << y;
            break;
        case 16:
            EXPECT_EQ(GetRValue(got) >> 3, TestField5(red, x, y)) << "red at x " << x << " y " << y;
            // Green has six bits in this format, hence the shift by 2: 252 and 255 both give 63.
            EXPECT_EQ(GetGValue(got) >> 2, TestField6(green, x, y)) << "green at x " << x << " y " << y;
            EXPECT_EQ(GetBValue(got) >> 3, TestField5(blue, x, y)) << "blue at x " << x << " y " << y;
            break;
        default:
            ADD_FAILURE() << "format " << screenOutput.format << " shows pixel at x " << x;
        }
    }

    void ExpectGuardIntact(const char* what)
    {
        int changed = 0;
        // Counting first gives one message for a stray write instead of one for each byte.
        for (int k = guardedFrom; k < 5 * rowBytes; ++k)
            changed += screenOutput.bits[k] != bitmapSentinel;
        EXPECT_EQ(changed, 0) << what << ": bytes written outside the bitmap's first row";
    }

    HWND window = nullptr;
    HDC dc = nullptr;
    int rowBytes = 0;
    int guardedFrom = 0;
};

// Each case refills the window, draws one row and compares every column, plus the rows above and
// below, with what was read before the call.
TEST_F(BlitRowOnWindow, DrawsClippedRowsInTheScreensFormat)
{
    struct Case {
        const char* what;
        int y, x0, x1;
        int rowPixels;    // length of the source row
        int firstColumn;  // columns drawn, none when last < first
        int lastColumn;
        int firstPixel;  // source pixel at firstColumn
    };
    // In "left of the window" the source starts at column -3, so column 0 shows pixel 3 and column
    // 4 shows pixel 7. The last two cases cover 700 and 690 visible columns, more than the 640 a
    // bitmap row holds, while only its first row may be written. The empty range still gets a
    // one-pixel row, so the pointer passed is not null.
    const Case cases[] = {
        {"from column 0", 2, 0, 15, 16, 0, 15, 0},
        {"from column 5", 5, 5, 20, 16, 5, 20, 0},
        {"left of the window", 8, -3, 4, 8, 0, 4, 3},
        {"wholly left of the window", 11, -10, -1, 10, 0, -1, 0},
        {"empty range", 14, 7, 6, 1, 0, -1, 0},
        {"longer than the bitmap", 17, 0, 699, 700, 0, 699, 0},
        {"longer than the bitmap, clipped", 20, -30, 689, 720, 0, 689, 30},
    };
    // On a palette screen this is false and every column must keep its former colour.
    const bool draws = screenOutput.format != 8;
    for (const Case& c : cases) {
        Fill();
        const std::vector<unsigned char> row = KnownRow(c.rowPixels);
        const std::vector<COLORREF> above = ReadRow(c.y - 1), before = ReadRow(c.y), below = ReadRow(c.y + 1);
        BlitRow(dc, c.y, c.x0, c.x1, row.data());
        const std::vector<COLORREF> after = ReadRow(c.y);
        for (int x = 0; x < testWindowWidth; ++x) {
            if (draws && x >= c.firstColumn && x <= c.lastColumn) {
                SCOPED_TRACE(c.what);
                // For "left of the window" at x 2 the pixel is 3 + 2 - 0 = 5, which starts at byte
                // 15 of the row.
                ExpectShown(after[x], &row[3 * (c.firstPixel + x - c.firstColumn)], x, c.y);
            } else {
                EXPECT_EQ(after[x], before[x]) << c.what << ": column " << x << " drawn";
            }
        }
        EXPECT_EQ(ReadRow(c.y - 1), above) << c.what << ": row above drawn";
        EXPECT_EQ(ReadRow(c.y + 1), below) << c.what << ": row below drawn";
        ExpectGuardIntact(c.what);
    }
}

TEST_F(BlitRowOnWindow, DrawsNothingOnPaletteScreens)
{
    if (screenOutput.format != 8)
        GTEST_SKIP() << "a screen of " << ScreenBits() << " bits per pixel";
    Fill();
    const std::vector<COLORREF> before = ReadRow(3);
    const std::vector<unsigned char> row = KnownRow(16);
    BlitRow(dc, 3, 0, 15, row.data());
    EXPECT_EQ(ReadRow(3), before);
    // At format 8 the guard starts at byte 0, so this covers all five rows, the first included.
    ExpectGuardIntact("8-bit screen");
}

}  // namespace
