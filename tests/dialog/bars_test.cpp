// The bars on a test window whose statics have the sizes each case needs.
#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <string>
#include <vector>

#include "colour/hsv.h"
#include "colour/monotone.h"
#include "dialog/bars.h"
#include "screen/screen_output.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fake_host.h"

namespace {

// A window holding a hue bar, a saturation bar and the two labels.
class BarWindow {
public:
    BarWindow(int hueWidth, int saturationWidth, int height = 14)
    {
        // Wide enough that the widest bar used here, 2100 pixels, is not clipped by its parent.
        window = CreateWindowExA(0, "STATIC", "bars", WS_POPUP | WS_VISIBLE, 0, 0, 2200, 200,
                                 nullptr, nullptr, nullptr, nullptr);
        // The bars start 40 rows apart, so a height above 40 would make them overlap.
        Child(110, 0, 0, hueWidth, height, SS_BLACKRECT);
        Child(111, 0, 40, saturationWidth, height, SS_BLACKRECT);
        Child(112, 0, 80, 60, 16, SS_LEFT);
        Child(113, 0, 100, 60, 16, SS_LEFT);
        // Carries out the pending painting now, as no test here runs a message loop that would do
        // it.
        UpdateWindow(window);
        // Sets up the global screenOutput, through which the bars are drawn, so it has to come
        // before any drawing.
        ProbeScreen(window);
    }
    // The drawing resources go first, while the window still exists; DestroyWindow then takes the
    // child controls with it.
    ~BarWindow()
    {
        ReleaseScreen();
        DestroyWindow(window);
    }
    // Returns the control's client area row by row from the top, so pixel (x, y) is at index y *
    // width + x.
    std::vector<COLORREF> Pixels(int id) const
    {
        const RECT r = ClientRectOf(window, id);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < r.bottom; ++y)
            for (int x = 0; x < r.right; ++x)
                pixels.push_back(PixelOf(window, id, x, y));
        return pixels;
    }
    HWND window;

private:
    // For a child window the menu argument carries the control's id, by which the tests later
    // address it. The parent must already exist.
    void Child(int id, int x, int y, int w, int h, DWORD style)
    {
        CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, window,
                        reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
    }
};

// HsvToRgb can return channels outside 0 to 255; the mask keeps the low byte, so -4 becomes 252.
COLORREF Colour(int r, int g, int b) { return RGB(r & 255, g & 255, b & 255); }

TEST(Labels, ReadTheSameWhateverTheAnsiCodePage)
{
    BarWindow bars(100, 100);
    // Values outside the dialog's ranges must be shown as they stand, not clamped. INT_MIN is the
    // longest number, 11 characters before its sign.
    const struct {
        int hue, saturation;
        const wchar_t* hueText;
        const wchar_t* saturationText;
    } cases[] = {{30, 100, L"30\u00B0", L"100 %"}, {0, 0, L"0\u00B0", L"0 %"},
                 {-5, 300, L"-5\u00B0", L"300 %"}, {INT_MIN, INT_MAX, L"-2147483648\u00B0", L"2147483647 %"}};
    for (const auto& c : cases) {
        monoSettings = {HueSaturationAtChoice, c.hue, c.saturation};
        SetHueLabel(bars.window);
        SetSaturationLabel(bars.window);
        EXPECT_EQ(ControlText(bars.window, 112), c.hueText);
        EXPECT_EQ(ControlText(bars.window, 113), c.saturationText);
    }
}

struct MarkerCase {
    int id, value, width, column;
};

TEST(Markers, StandWhereTheValueFallsAndUndoThemselves)
{
    // The columns agree with value * (width - 1) / 359 for hue and / 100 for saturation,
    // truncated: 180 * 191 / 359 = 95 and 50 * 191 / 100 = 95. The largest value thus lands on the
    // last column, 191.
    const MarkerCase cases[] = {{110, 359, 192, 191}, {110, 180, 192, 95}, {110, 178, 192, 94},
                                {110, 0, 192, 0}, {111, 50, 192, 95}, {111, 100, 192, 191}};
    for (const MarkerCase& c : cases) {
        BarWindow bars(c.width, c.width);
        // The saturation bar shows its gradient only in this mode; in the others it is plain grey.
        monoSettings = {HueSaturationAtChoice, 0, 0};
        DrawHueBar(bars.window);
        DrawSaturationBar(bars.window);
        const std::vector<COLORREF> before = bars.Pixels(c.id);
        if (c.id == 110)
            DrawHueMarker(bars.window, c.value);
        else
            DrawSaturationMarker(bars.window, c.value);
        const std::vector<COLORREF> marked = bars.Pixels(c.id);
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < c.width; ++x) {
                const size_t i = size_t(y) * c.width + x;
                const COLORREF b = before[i];
                // The marker inverts each channel of its column and leaves the other columns
                // alone, which is why drawing it twice restores the bar.
                const COLORREF want = x == c.column ? RGB(255 - GetRValue(b), 255 - GetGValue(b), 255 - GetBValue(b)) : b;
                ASSERT_EQ(marked[i], want) << "bar " << c.id << " value " << c.value << " at " << x << "," << y;
            }
        if (c.id == 110)
            DrawHueMarker(bars.window, c.value);
        else
            DrawSaturationMarker(bars.window, c.value);
        EXPECT_EQ(bars.Pixels(c.id), before) << "a second marker restores the bar";
    }
}

TEST(Markers, ValuesFarOutsideTheirRangeDrawNothingOnTheBar)
{
    BarWindow bars(192, 192);
    monoSettings = {HueSaturationAtChoice, 0, 0};
    DrawHueBar(bars.window);
    DrawSaturationBar(bars.window);
    const std::vector<COLORREF> hue = bars.Pixels(110), saturation = bars.Pixels(111);
    // By the same scaling hue 100000 falls at column 53203 and -400 at -212, both off the bar. For
    // INT_MAX and INT_MIN the product with 191 no longer fits an int.
    for (int value : {INT_MAX, INT_MIN, 100000, -400}) {
        DrawHueMarker(bars.window, value);
        DrawSaturationMarker(bars.window, value);
        EXPECT_EQ(bars.Pixels(110), hue) << value;
        EXPECT_EQ(bars.Pixels(111), saturation) << value;
    }
}

TEST(Bars, OnePixelWideAndVeryWideBarsPaintSafely)
{
    // The gradient is scaled by the width less one, which is zero for a single column, so this
    // width needs care in the division.
    BarWindow narrow(1, 1);
    monoSettings = {HueSaturationAtChoice, 120, 50};
    DrawHueBar(narrow.window);
    DrawSaturationBar(narrow.window);
    EXPECT_EQ(PixelOf(narrow.window, 110, 0, 0), RGB(255, 0, 0)) << "its one column is hue 0";
    // Nothing is compared after these two calls; they only have to return.
    DrawHueMarker(narrow.window, 359);
    DrawSaturationMarker(narrow.window, 100);

    // Wider than the blitter's 640 columns, drawn in pieces; read back as far
    // as the 1280-pixel screen shows it.
    BarWindow wide(2100, 2100);
    DrawHueBar(wide.window);
    // Columns 639 and 640 lie on either side of the first seam between pieces, and 1279 is the
    // last one on the screen. Column 640 has hue 640 * 355 / 2099 = 108.
    for (int x : {10, 639, 640, 1000, 1279}) {
        int r, g, b;
        HsvToRgb(x * 355 / 2099, 255, 255, &r, &g, &b);
        EXPECT_EQ(PixelOf(wide.window, 110, x, 2), Colour(r, g, b)) << "column " << x;
    }
}

TEST(Bars, GradientChannelsOutsideTheByteKeepTheirLowEightBits)
{
    BarWindow bars(60, 60);
    monoSettings = {HueSaturationAtChoice, -1, 0};  // hue -1 from a hand-edited file
    DrawSaturationBar(bars.window);
    for (int x : {0, 30, 59}) {
        int r, g, b;
        // The column sets the saturation, from 0 at the left to 255 at column 59, where hue -1
        // gives green -4, read back as 252.
        HsvToRgb(-1, x * 255 / 59, 255, &r, &g, &b);
        EXPECT_EQ(PixelOf(bars.window, 111, x, 0), Colour(r, g, b)) << "column " << x;
    }
}

TEST(Bars, GreyWhenTheModeDoesNotUseThem)
{
    BarWindow bars(50, 50, 9);
    // Mode 7 stands for the unknown modes; mode 4, the one that uses the saturation bar, is left
    // out.
    for (int mode : {0, 1, 2, 3, 7}) {
        monoSettings = {mode, 100, 50};
        DrawSaturationBar(bars.window);
        EXPECT_EQ(PixelOf(bars.window, 111, 10, 2), RGB(128, 128, 128)) << "mode " << mode;
        // Row 7 lies below the 4 rows a gradient would fill at this height, so the grey must cover
        // the lower part too.
        EXPECT_EQ(PixelOf(bars.window, 111, 10, 7), RGB(128, 128, 128)) << "mode " << mode;
    }
    monoSettings = {HueAtChoice, 100, 50};
    DrawHueBar(bars.window);
    int r, g, b;
    // Column 10 of 50 has hue 3550 / 49 = 72; row 3 is the last gradient row and row 4 the first
    // below it.
    HsvToRgb(10 * 355 / 49, 255, 255, &r, &g, &b);
    EXPECT_EQ(PixelOf(bars.window, 110, 10, 3), Colour(r, g, b));
    EXPECT_EQ(PixelOf(bars.window, 110, 10, 4), RGB(0, 0, 0)) << "a bar of height 9 paints 4 gradient rows";
}

}  // namespace
