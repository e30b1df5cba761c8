#pragma once
// A plain visible window at the top left of the screen, for the screen tests
// to probe with and to draw rows on, and what the screen itself reports.
#include <windows.h>

#include <cstdlib>
#include <cstring>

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
