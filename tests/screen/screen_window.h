#pragma once
// A plain visible window at the top left of the screen, for the screen tests
// to probe with and to draw rows on, what the screen itself reports, and a
// row of varied colours to draw.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "screen/screen_output.h"

const int testWindowWidth = 720;
const int testWindowHeight = 24;

inline HWND TestWindow()
{
    static HWND window;
    if (window != nullptr)
        return window;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ZqScreenTestWindow";
    RegisterClassA(&windowClass);
    window = CreateWindowExA(WS_EX_TOPMOST, windowClass.lpszClassName, "screen test", WS_POPUP | WS_VISIBLE, 0,
                             0, testWindowWidth, testWindowHeight, nullptr, nullptr, windowClass.hInstance,
                             nullptr);
    return window;
}

// Bits per pixel times planes of the screen.
inline int ScreenBits()
{
    const HDC dc = GetDC(nullptr);
    const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(nullptr, dc);
    return bits;
}

// What Wine reports on the X screen that the test run asked for, 0 if none.
inline int ScreenBitsOfRequestedDepth()
{
    const char* depth = std::getenv("ZQ_SCREEN_DEPTH");
    if (depth == nullptr)
        return 0;
    if (std::strcmp(depth, "24") == 0)
        return 32;
    return std::atoi(depth);
}

// The test window with the blitter probed on it, or null.
inline HWND ProbedTestWindow()
{
    const HWND window = TestWindow();
    if (window == nullptr || ProbeScreen(window) != 1 || screenOutput.bits == nullptr)
        return nullptr;
    return window;
}

// n blue-green-red pixels whose channels step apart from column to column.
inline std::vector<unsigned char> PatternRow(int n)
{
    std::vector<unsigned char> row(3 * size_t(n));
    for (int k = 0; k < n; ++k) {
        row[3 * k] = static_cast<unsigned char>(k * 37 + 11);
        row[3 * k + 1] = static_cast<unsigned char>(k * 101 + 3);
        row[3 * k + 2] = static_cast<unsigned char>(255 - k * 53);
    }
    return row;
}
