#include "dialog/bars.h"

#include <algorithm>
#include <cstdio>

#include "colour/hsv.h"
#include "colour/monotone.h"
#include "dialog/resource.h"
#include "screen/screen_output.h"

unsigned char gradientRow[64000];

namespace {

const int gradientPixels = sizeof gradientRow / 3;
const COLORREF black = RGB(0, 0, 0);
const COLORREF grey = RGB(128, 128, 128);

struct Bar {
    HWND window;
    int w;
    int h;
};

Bar GetBar(HWND dialog, int id)
{
    const HWND window = GetDlgItem(dialog, id);
    RECT client{};
    GetClientRect(window, &client);
    return {window, client.right, client.bottom};
}

// w − 1 as the divisor of the gradients and the drag; a bar one pixel wide
// would make it zero, and its single column then stands for the start.
int Span(int w) { return w > 1 ? w - 1 : 1; }

// value × (w − 1) / range in 64 bits: settings from the file can hold any
// value, and a marker far outside the bar is simply drawn off it.
int MarkerColumn(int value, int w, int range)
{
    const long long x = static_cast<long long>(value) * (w - 1) / range;
    return static_cast<int>(std::clamp<long long>(x, -1, std::max(w, 0)));
}

// Black box, then the gradient in the upper half. One gradient row serves
// every bar row; it holds 21,333 pixels, and the columns of a wider bar past
// those stay black.
template <typename Colour>
void PaintGradient(const Bar& bar, Colour colourAt)
{
    const HDC dc = GetDC(bar.window);
    FillBox(dc, 0, 0, bar.w - 1, bar.h - 1, black);
    const int n = std::min(bar.w, gradientPixels);
    for (int x = 0; x < n; ++x) {
        int red, green, blue;
        colourAt(x, &red, &green, &blue);
        // Out-of-range settings can give channels outside 0..255: the low byte.
        gradientRow[3 * x] = static_cast<unsigned char>(blue);
        gradientRow[3 * x + 1] = static_cast<unsigned char>(green);
        gradientRow[3 * x + 2] = static_cast<unsigned char>(red);
    }
    for (int y = 0; y < bar.h / 2; ++y)
        BlitRow(dc, y, 0, n - 1, gradientRow);
    ReleaseDC(bar.window, dc);
}

void FillGrey(const Bar& bar)
{
    const HDC dc = GetDC(bar.window);
    FillBox(dc, 0, 0, bar.w - 1, bar.h - 1, grey);
    ReleaseDC(bar.window, dc);
}

void DrawMarker(const Bar& bar, int x)
{
    const HDC dc = GetDC(bar.window);
    DrawMarkerLine(dc, x, 0, x, bar.h - 1);
    ReleaseDC(bar.window, dc);
}

// The labels' texts are code page 932 strings (the degree sign is 0x81 0x8B);
// converted explicitly, they read the same whatever the system's ANSI page.
void SetLabel(HWND dialog, int id, const char* text)
{
    wchar_t wide[256];
    if (MultiByteToWideChar(932, 0, text, -1, wide, 256) > 0)
        SetWindowTextW(GetDlgItem(dialog, id), wide);
    else
        SetWindowTextA(GetDlgItem(dialog, id), text);
}

// The cursor's column on a bar, as a value 0..range.
int ValueUnderCursor(const Bar& bar, int range)
{
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(bar.window, &cursor);
    const long long value = static_cast<long long>(cursor.x) * range / Span(bar.w);
    return static_cast<int>(std::clamp<long long>(value, 0, range));
}

bool ButtonDown() { return GetAsyncKeyState(VK_LBUTTON) < 0; }

}  // namespace

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    const HBRUSH brush = CreateSolidBrush(colour);
    RECT box;
    SetRect(&box, left, top, right, bottom);
    FillRect(dc, &box, brush);
    DeleteObject(brush);
}

void DrawMarkerLine(HDC dc, int x0, int top, int x1, int bottom)
{
    // Inverted, not painted: the same call again restores the bar.
    const HPEN pen = CreatePen(PS_DOT, 0, black);
    const HGDIOBJ previous = SelectObject(dc, pen);
    SetROP2(dc, R2_NOT);
    MoveToEx(dc, x0, top, nullptr);
    LineTo(dc, x1, bottom);
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, previous);
    DeleteObject(pen);
}

void DrawHueBar(HWND dialog)
{
    const Bar bar = GetBar(dialog, IDC_HUE_BAR);
    if (monoSettings.mode != HueAtChoice && monoSettings.mode != HueSaturationAtChoice) {
        FillGrey(bar);
        return;
    }
    // Hues 0 to 355 across the bar.
    PaintGradient(bar, [&](int x, int* r, int* g, int* b) {
        HsvToRgb(x * 355 / Span(bar.w), 255, 255, r, g, b);
    });
}

void DrawSaturationBar(HWND dialog)
{
    const Bar bar = GetBar(dialog, IDC_SATURATION_BAR);
    if (monoSettings.mode != HueSaturationAtChoice) {
        FillGrey(bar);
        return;
    }
    const int hue = monoSettings.hue;
    PaintGradient(bar, [&](int x, int* r, int* g, int* b) {
        HsvToRgb(hue, x * 255 / Span(bar.w), 255, r, g, b);
    });
}

void DrawHueMarker(HWND dialog, int hue)
{
    const int mode = monoSettings.mode;
    if (mode == Weighted || mode == RgbBalanced || mode == Brightness)
        return;
    const Bar bar = GetBar(dialog, IDC_HUE_BAR);
    DrawMarker(bar, MarkerColumn(hue, bar.w, 359));
}

void DrawSaturationMarker(HWND dialog, int saturation)
{
    const int mode = monoSettings.mode;
    if (mode >= Weighted && mode <= HueAtChoice)
        return;
    const Bar bar = GetBar(dialog, IDC_SATURATION_BAR);
    DrawMarker(bar, MarkerColumn(saturation, bar.w, 100));
}

void TrackHue(HWND dialog)
{
    const Bar bar = GetBar(dialog, IDC_HUE_BAR);
    while (ButtonDown()) {
        const int hue = ValueUnderCursor(bar, 359);
        if (hue != monoSettings.hue) {
            DrawHueMarker(dialog, monoSettings.hue);
            monoSettings.hue = hue;
            DrawHueMarker(dialog, hue);
            SetHueLabel(dialog);
        }
    }
    // The saturation gradient shows the hue.
    DrawSaturationBar(dialog);
    DrawSaturationMarker(dialog, monoSettings.saturation);
}

void TrackSaturation(HWND dialog)
{
    const Bar bar = GetBar(dialog, IDC_SATURATION_BAR);
    while (ButtonDown()) {
        const int saturation = ValueUnderCursor(bar, 100);
        if (saturation != monoSettings.saturation) {
            DrawSaturationMarker(dialog, monoSettings.saturation);
            monoSettings.saturation = saturation;
            DrawSaturationMarker(dialog, saturation);
            SetSaturationLabel(dialog);
        }
    }
}

void SetHueLabel(HWND dialog)
{
    char text[256];
    snprintf(text, sizeof text, "%d\x81\x8B", monoSettings.hue);
    SetLabel(dialog, IDC_HUE_LABEL, text);
}

void SetSaturationLabel(HWND dialog)
{
    char text[256];
    snprintf(text, sizeof text, "%d %%", monoSettings.saturation);
    SetLabel(dialog, IDC_SATURATION_LABEL, text);
}
