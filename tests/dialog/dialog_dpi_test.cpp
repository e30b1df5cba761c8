// The built module's dialog at the display scale the run asks for (ZQ_DPI:
// 96, 144, 240 or 288 dots per inch), looked at as a user would: the bars'
// gradients across their whole width, the markers and drags on the right
// columns, the preview inside its box and the labels uncut.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "colour/hsv.h"
#include "colour/monotone.h"
#include "tests/support/built_module.h"
#include "tests/support/dialog_script.h"
#include "tests/support/fake_host.h"

namespace {

int RequestedDpi()
{
    const char* dpi = std::getenv("ZQ_DPI");
    return dpi != nullptr ? std::atoi(dpi) : 0;
}

COLORREF Inverted(COLORREF c) { return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c)); }

// The client area of a control as it is on the screen, read in one copy.
struct Picture {
    int w = 0, h = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[size_t(y) * w + x]; }
};

Picture Snapshot(HWND dialog, int id)
{
    const HWND control = GetDlgItem(dialog, id);
    Picture picture;
    const RECT r = ClientRectOf(dialog, id);
    picture.w = r.right, picture.h = r.bottom;
    const HDC dc = GetDC(control);
    const HDC memory = CreateCompatibleDC(dc);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), picture.w, -picture.h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, picture.w, picture.h, dc, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const unsigned char*>(bits);
    for (int k = 0; k < picture.w * picture.h; ++k)
        picture.pixels.push_back(RGB(p[4 * k + 2], p[4 * k + 1], p[4 * k]));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(control, dc);
    return picture;
}

class ScaledDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Like the editors this module serves: windows in device pixels, unscaled
        // by the system.
        SetProcessDPIAware();
    }
    void SetUp() override
    {
        ASSERT_NE(TheBuiltModule().filterOption, nullptr);
        folder = MakeTempFolder("zq_dpi");
        StartFakeHost(8, 6);
    }
    void TearDown() override
    {
        DeleteFileA((folder + "zq_mono.dat").c_str());
        StopFakeHost();
    }
    void WriteSettings(int mode, int hue, int saturation) const
    {
        const int values[3] = {mode, hue, saturation};
        std::ofstream(folder + "zq_mono.dat", std::ios::binary).write(reinterpret_cast<const char*>(values), 12);
    }
    std::vector<int> ReadSettings() const
    {
        int values[3] = {-9, -9, -9};
        std::ifstream(folder + "zq_mono.dat", std::ios::binary).read(reinterpret_cast<char*>(values), 12);
        return {values[0], values[1], values[2]};
    }
    bool Option(const std::function<void(HWND)>& step)
    {
        return WithDialog(step, [&] { EXPECT_EQ(TheBuiltModule().filterOption(fakeHost.window, folder.c_str()), 1); });
    }
    bool Filter(const std::function<void(HWND)>& step)
    {
        return WithDialog(step, [&] {
            EXPECT_EQ(TheBuiltModule().filterProc(fakeHost.window, fakeHost.size, &fakeHost.putCell,
                                                  &fakeHost.getCell, folder.c_str()),
                      1);
        });
    }
    std::string folder;
};

TEST_F(ScaledDialog, RunsAtTheScaleItAskedFor)
{
    ASSERT_NE(RequestedDpi(), 0) << "no ZQ_DPI";
    const HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), RequestedDpi());
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), RequestedDpi());
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(Option([&](HWND dialog) {
        RECT frame;
        GetWindowRect(dialog, &frame);
        const RECT hue = ClientRectOf(dialog, 110), saturation = ClientRectOf(dialog, 111),
                   box = ClientRectOf(dialog, 114);
        printf("at %d dpi: dialog %ld x %ld, hue bar %ld x %ld, saturation bar %ld x %ld, preview box %ld x %ld\n",
               RequestedDpi(), frame.right - frame.left, frame.bottom - frame.top, hue.right, hue.bottom,
               saturation.right, saturation.bottom, box.right, box.bottom);
        // The dialog's 11-point font, and with it every control, grows with the scale.
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_EQ(font.lfHeight, -MulDiv(11, RequestedDpi(), 72));
        RECT units = {0, 0, 128, 14};
        MapDialogRect(dialog, &units);
        EXPECT_EQ(hue.right, units.right);
        EXPECT_EQ(hue.bottom, units.bottom);
        PressButton(dialog, IDCANCEL);
    }));
}

// Every pixel of a bar but its last row: the gradient of its column in the
// upper half, black below but for the last column (the static's own frame),
// everything inverted on the marker's column.
void ExpectWholeGradient(const Picture& bar, int hue, int markerX, COLORREF frame, const char* what)
{
    ASSERT_GT(bar.w, 2);
    int wrong = 0;
    for (int x = 0; x < bar.w; ++x) {
        int r, g, b;
        if (hue < 0)
            HsvToRgb(x * 355 / (bar.w - 1), 255, 255, &r, &g, &b);
        else
            HsvToRgb(hue, x * 255 / (bar.w - 1), 255, &r, &g, &b);
        for (int y = 0; y < bar.h - 1; ++y) {
            const COLORREF base = y < bar.h / 2 ? RGB(r, g, b) : x == bar.w - 1 ? frame : RGB(0, 0, 0);
            const COLORREF want = x == markerX ? Inverted(base) : base;
            if (bar.At(x, y) != want && wrong++ < 5)
                ADD_FAILURE() << what << " bar " << bar.w << " wide, at " << x << "," << y << ": got " << std::hex
                              << bar.At(x, y) << " want " << want;
        }
    }
    EXPECT_EQ(wrong, 0) << what << ": pixels wrong";
}

TEST_F(ScaledDialog, BarsShowTheirWholeGradientWithTheMarkersAtTheStoredValues)
{
    struct Case {
        int hue, saturation;
    };
    // The last columns; columns past the blitter's 640 at 250 % and 300 %; the first.
    const Case cases[] = {{359, 100}, {350, 95}, {0, 0}};
    for (const Case& c : cases) {
        WriteSettings(HueSaturationAtChoice, c.hue, c.saturation);
        ASSERT_TRUE(Option([&](HWND dialog) {
            PumpFor(150);
            // No image: the preview box shows the statics' frame colour alone.
            const COLORREF frame = PixelOf(dialog, 114, 5, 5);
            const Picture hue = Snapshot(dialog, 110), saturation = Snapshot(dialog, 111);
            const std::string what = std::to_string(c.hue) + " / " + std::to_string(c.saturation);
            ExpectWholeGradient(hue, -1, c.hue * (hue.w - 1) / 359, frame, ("hue " + what).c_str());
            ExpectWholeGradient(saturation, c.hue, c.saturation * (saturation.w - 1) / 100, frame,
                                ("saturation " + what).c_str());
            PressButton(dialog, IDCANCEL);
        }));
    }
}

TEST_F(ScaledDialog, DragsTakeTheValueOfTheColumnUnderTheCursor)
{
    WriteSettings(HueSaturationAtChoice, 100, 50);
    ASSERT_TRUE(Option([&](HWND dialog) {
        const int w1 = ClientRectOf(dialog, 110).right, w2 = ClientRectOf(dialog, 111).right;
        struct Step {
            int id, x;
            std::wstring label;
        };
        const Step steps[] = {
            {110, w1 - 1, L"359\u00B0"},
            {110, w1 - 2, std::to_wstring((w1 - 2) * 359 / (w1 - 1)) + L"\u00B0"},
            {110, w1 * 3 / 4, std::to_wstring(w1 * 3 / 4 * 359 / (w1 - 1)) + L"\u00B0"},
            {111, w2 - 1, L"100 %"},
            {111, w2 - 2, std::to_wstring((w2 - 2) * 100 / (w2 - 1)) + L" %"},
            {111, w2 * 3 / 4, std::to_wstring(w2 * 3 / 4 * 100 / (w2 - 1)) + L" %"},
            {110, w1 - 1, L"359\u00B0"},
            {111, w2 - 1, L"100 %"},
        };
        int start = 5;
        for (const Step& s : steps) {
            // Each press 20 pixels from the last: two presses on one spot within
            // the double-click time reach the dialog as a double click, which
            // starts no drag.
            Drag(dialog, s.id, start, 3, {s.x});
            start += 20;
            PumpFor(400);
            EXPECT_EQ(ControlText(dialog, s.id + 2), s.label) << "bar " << s.id << " at " << s.x;
        }
        // Both values at their ends, both markers on their bars' last columns.
        PumpFor(100);
        const COLORREF frame = PixelOf(dialog, 114, 5, 5);
        ExpectWholeGradient(Snapshot(dialog, 110), -1, w1 - 1, frame, "hue after the drags");
        ExpectWholeGradient(Snapshot(dialog, 111), 359, w2 - 1, frame, "saturation after the drags");
        PressButton(dialog, IDOK);
    }));
    EXPECT_EQ(ReadSettings(), (std::vector<int>{HueSaturationAtChoice, 359, 100}));
}

void TwoToOne(int, int, unsigned char* pixel)
{
    pixel[0] = 50, pixel[1] = 100, pixel[2] = 200;
}

TEST_F(ScaledDialog, PreviewFillsItsBoxInsideTheFrame)
{
    WriteSettings(HueSaturationAtChoice, 200, 60);
    StartFakeHost(300, 150, TwoToOne);
    unsigned char converted[3] = {50, 100, 200};
    monoSettings = {HueSaturationAtChoice, 200, 60};
    TransformPixel(converted);
    const COLORREF image = RGB(converted[2], converted[1], converted[0]);
    ASSERT_TRUE(Filter([&](HWND dialog) {
        PumpFor(150);
        const Picture box = Snapshot(dialog, 114);
        const COLORREF frame = box.At(0, 0);
        ASSERT_NE(frame, image);
        int left = box.w, right = -1, top = box.h, bottom = -1;
        for (int y = 0; y < box.h; ++y)
            for (int x = 0; x < box.w; ++x)
                if (box.At(x, y) == image)
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
        ASSERT_GE(right, left) << "no image in the box";
        // One frame pixel at the left and top, two at the right and bottom; a
        // 2:1 image spans the inner width (its fitted width is truncated, so it
        // can fall one pixel short) and is centred vertically.
        const int innerWidth = box.w - 3, innerHeight = box.h - 3;
        EXPECT_EQ(left, 1);
        EXPECT_GE(right, box.w - 4);
        EXPECT_LE(right, box.w - 3);
        EXPECT_NEAR(bottom - top + 1, innerWidth / 2, 1);
        EXPECT_NEAR(top - 1, innerHeight - 1 - (bottom - 1), 1) << "top " << top << " bottom " << bottom;
        int wrong = 0;
        for (int y = 0; y < box.h; ++y)
            for (int x = 0; x < box.w; ++x) {
                const bool inside = x >= left && x <= right && y >= top && y <= bottom;
                const COLORREF want = inside ? image : frame;
                if (box.At(x, y) != want && wrong++ < 5)
                    ADD_FAILURE() << "box " << box.w << " x " << box.h << " at " << x << "," << y << ": got "
                                  << std::hex << box.At(x, y) << " want " << want;
            }
        PressButton(dialog, IDCANCEL);
    }));
}

SIZE TextExtent(HDC dc, const std::wstring& text)
{
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
    return extent;
}

// Every control inside the dialog's client area, and the labels' longest texts
// inside their labels in the font they are drawn with.
TEST_F(ScaledDialog, ControlsAndLabelsAreNotCut)
{
    WriteSettings(HueSaturationAtChoice, 359, 100);
    ASSERT_TRUE(Option([&](HWND dialog) {
        RECT client;
        GetClientRect(dialog, &client);
        for (int id : {120, 114, 110, 112, 111, 113, 1, 2}) {
            RECT r;
            GetWindowRect(GetDlgItem(dialog, id), &r);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                << "control " << id << " at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom
                << " in " << client.right << " x " << client.bottom;
        }
        for (int id : {112, 113}) {
            const HWND label = GetDlgItem(dialog, id);
            const std::wstring text = ControlText(dialog, id);
            const HDC dc = GetDC(label);
            const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
            wchar_t face[LF_FACESIZE] = L"";
            GetTextFaceW(dc, LF_FACESIZE, face);
            const SIZE whole = TextExtent(dc, text);
            const SIZE number = TextExtent(dc, text.substr(0, 3));
            SelectObject(dc, old);
            ReleaseDC(label, dc);
            const RECT r = ClientRectOf(dialog, id);
            printf("at %d dpi: label %d \"%ls\" is %ld x %ld pixels in %ls, the label %ld x %ld\n", RequestedDpi(),
                   id, text.c_str(), whole.cx, whole.cy, face, r.right, r.bottom);
            EXPECT_LE(whole.cy, r.bottom) << "label " << id;
            // The template's sizes are made for Arial. A wider font standing in
            // for it (Wine's, where Arial is not installed) can cut the "100 %"
            // label's percent sign; its number must still show whole.
            if (lstrcmpiW(face, L"Arial") == 0)
                EXPECT_LE(whole.cx, r.right) << "label " << id;
            else
                EXPECT_LE(number.cx, r.right) << "label " << id << " in " << face;
        }
        PressButton(dialog, IDCANCEL);
    }));
}

}  // namespace
