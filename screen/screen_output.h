#pragma once
// A 640 x 5 top-down DIB section in the screen's format, through which the
// dialog's bars are drawn one pixel row at a time (a longer row in pieces).
#include <windows.h>

struct ScreenOutput {
    unsigned char* bits;
    HBITMAP bitmap;
    HDC memoryDc;
    HGDIOBJ previousBitmap;
    int format;  // 15, 16, 24, 32, or bits per pixel x planes
    int redOffset;
    int greenOffset;
    int blueOffset;
};

extern ScreenOutput screenOutput;

int ProbeScreen(HWND host);
int ReleaseScreen();
void BlitRow(HDC dc, int y, int x0, int x1, const unsigned char* pixels);
