// Rows longer than the blitter's 640-pixel bitmap, drawn onto a bitmap in the
// screen's own format that is wider than the screen, and read back pixel by pixel.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "screen/screen_output.h"
#include "tests/screen/dither_rule.h"
#include "tests/screen/screen_window.h"

namespace {

const int targetWidth = 2200;
const int targetRows = 10;
const unsigned char targetSentinel = 0xFF;  // 0xFFFF has bit 15 set: no 5-5-5 pixel
const unsigned char bitmapSentinel = 0x5A;

// A varied row, with the dither's limits and white and black among its values.
std::vector<unsigned char> VariedRow(int n)
{
    const unsigned char limits[] = {0, 4, 7, 246, 247, 248, 250, 251, 255};
    std::vector<unsigned char> row = PatternRow(n);
    for (int k = 0; k < n; k += 7)
        row[3 * k + 2] = limits[(k / 7) % 9];
    return row;
}

// The blitter probed on the test window, and a top-down target in the format
// its bitmap holds (16 bits for 5-5-5, 32 bits otherwise) on a memory DC.
class LongRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = ProbedTestWindow();
        ASSERT_NE(window, nullptr);
        bitmapRowBytes = 640 * ScreenBits() / 8;
        memset(screenOutput.bits + bitmapRowBytes, bitmapSentinel, 4 * bitmapRowBytes);

        targetBytesPerPixel = screenOutput.format == 15 ? 2 : 4;
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), targetWidth, -targetRows, 1,
                          WORD(8 * targetBytesPerPixel), BI_RGB, 0, 0, 0, 0, 0};
        const HDC screen = GetDC(window);
        target = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &targetBits, nullptr, 0);
        targetDc = CreateCompatibleDC(screen);
        ReleaseDC(window, screen);
        ASSERT_NE(target, nullptr);
        ASSERT_NE(targetDc, nullptr);
        previous = SelectObject(targetDc, target);
    }
    void TearDown() override
    {
        if (targetDc != nullptr) {
            SelectObject(targetDc, previous);
            DeleteDC(targetDc);
        }
        if (target != nullptr)
            DeleteObject(target);
        ReleaseScreen();
    }

    const unsigned char* TargetPixel(int x, int y) const
    {
        return static_cast<const unsigned char*>(targetBits) +
               (size_t(y) * targetWidth + x) * targetBytesPerPixel;
    }

    bool Untouched(int x, int y) const
    {
        const unsigned char* p = TargetPixel(x, y);
        for (int k = 0; k < targetBytesPerPixel; ++k)
            if (p[k] != targetSentinel)
                return false;
        return true;
    }

    // The screen's value of a source pixel at column x of row y: in 5-5-5 the
    // fields dithered on the cell of x itself; at 32 bits the bytes unchanged.
    bool Shows(int x, int y, const unsigned char* pixel) const
    {
        const unsigned char* p = TargetPixel(x, y);
        if (screenOutput.format == 15) {
            const unsigned word = p[0] | p[1] << 8;
            const unsigned want = TestField5(pixel[2], x, y) << 10 | TestField5(pixel[1], x, y) << 5 |
                                  TestField5(pixel[0], x, y);
            return word == want;
        }
        return p[0] == pixel[0] && p[1] == pixel[1] && p[2] == pixel[2];
    }

    HWND window = nullptr;
    int bitmapRowBytes = 0;
    HBITMAP target = nullptr;
    HDC targetDc = nullptr;
    HGDIOBJ previous = nullptr;
    void* targetBits = nullptr;
    int targetBytesPerPixel = 4;
};

TEST_F(LongRows, DrawEveryColumnWithItsOwnColumnsValueAndNothingPastTheEnd)
{
    struct Case {
        int n, x0, y;
    };
    // Pieces start 640 columns apart; from x0 = 5 they start off the dither's
    // 8-column grid, where a piece packed from its own start would show.
    const Case cases[] = {{641, 0, 1},    {641, -37, 2},  {642, -1, 3},    {1280, 0, 4},
                          {1280, -640, 5}, {1280, 5, 6},  {2100, 0, 7},    {2100, -645, 8},
                          {2100, 93, 9}};
    const bool draws = screenOutput.format == 15 || screenOutput.format == 32;
    for (const Case& c : cases) {
        memset(targetBits, targetSentinel, size_t(targetWidth) * targetRows * targetBytesPerPixel);
        GdiFlush();
        const std::vector<unsigned char> row = VariedRow(c.n);
        const int x1 = c.x0 + c.n - 1;
        BlitRow(targetDc, c.y, c.x0, x1, row.data());
        GdiFlush();
        int wrong = 0, strays = 0;
        for (int y = 0; y < targetRows; ++y) {
            for (int x = 0; x < targetWidth; ++x) {
                if (draws && y == c.y && x >= c.x0 && x <= x1) {
                    if (!Shows(x, y, &row[3 * size_t(x - c.x0)]) && wrong++ < 5)
                        ADD_FAILURE() << c.n << " pixels from " << c.x0 << ": column " << x << " shows "
                                      << std::hex << unsigned(TargetPixel(x, y)[0]) << " "
                                      << unsigned(TargetPixel(x, y)[1]);
                } else if (!Untouched(x, y) && strays++ < 5) {
                    ADD_FAILURE() << c.n << " pixels from " << c.x0 << " to " << x1 << ": drawn at " << x
                                  << "," << y;
                }
            }
        }
        int changed = 0;
        for (int k = bitmapRowBytes; k < 5 * bitmapRowBytes; ++k)
            changed += screenOutput.bits[k] != bitmapSentinel;
        EXPECT_EQ(changed, 0) << c.n << " pixels from " << c.x0 << ": written outside the bitmap's first row";
    }
}

}  // namespace
