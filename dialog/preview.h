#pragma once
// The dialog's live preview: a reduced copy of the host's image, converted with
// the current settings and stretched into the preview box (control 114).
#include <windows.h>

#include "dib/packed_dib.h"

struct PreviewState {
    int previewWidth;
    int previewHeight;
    PackedDib source;  // the reduced image, 24 bits per pixel
    PackedDib result;  // the same after the transform
};

extern PreviewState previewState;

void FitPreviewSize(int imageWidth, int imageHeight, int boxWidth, int boxHeight, int* widthOut,
                    int* heightOut);
void BuildPreview(HWND dialog);
void UpdatePreview();
void DrawPreview(HWND dialog);
void FreePreview();  // result, then source, each if present; pointers cleared
int StretchDibToBox(HDC dc, PackedDib dib, int left, int top, int right, int bottom);
