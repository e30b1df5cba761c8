#pragma once
// The hue and saturation bars (controls 110 and 111): gradients or grey by
// mode, inverted marker lines, the drag loops and the two labels.
#include <windows.h>

// Scratch pixel row for one row of a gradient.
extern unsigned char gradientRow[64000];

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour);
void DrawMarkerLine(HDC dc, int x0, int top, int x1, int bottom);
void DrawHueBar(HWND dialog);
void DrawSaturationBar(HWND dialog);
void DrawHueMarker(HWND dialog, int hue);
void DrawSaturationMarker(HWND dialog, int saturation);
void TrackHue(HWND dialog);
void TrackSaturation(HWND dialog);
void SetHueLabel(HWND dialog);         // "%d°"
void SetSaturationLabel(HWND dialog);  // "%d %%"
