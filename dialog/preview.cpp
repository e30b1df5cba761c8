// The live preview: a point-sampled copy of the host's image, read once, and
// its conversion with the current settings, stretched into the preview box.
#include "dialog/preview.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "colour/monotone.h"
#include "dialog/resource.h"
#include "plugin/filter_run.h"

PreviewState previewState;

namespace {

// Index (size - 1) * i / (count - 1), truncated. The product is taken in 64 bits:
// in 32 it overflows for image sides from 21,262,216 on. A preview one pixel
// across has no divisor and takes the first row or column.
int SampleIndex(int size, int i, int count)
{
    if (count < 2)
        return 0;
    return static_cast<int>((size - 1LL) * i / (count - 1));
}

}  // namespace

void FitPreviewSize(int imageWidth, int imageHeight, int boxWidth, int boxHeight, int* widthOut,
                    int* heightOut)
{
    if (imageWidth < boxWidth && imageHeight < boxHeight) {
        *widthOut = imageWidth;
        *heightOut = imageHeight;
        return;
    }
    // An empty box holds no preview; its zero side would make a scale of 0 / 0.
    if (boxWidth <= 0 || boxHeight <= 0) {
        *widthOut = 0;
        *heightOut = 0;
        return;
    }
    // Each quotient is rounded to a double before it is compared or truncated
    // (SSE2 arithmetic, never the x87's wider registers): 600 x 300 in a box of
    // 102 comes out 101 x 50, as 600 / (600 / 102.0) falls just below 102.
    const double scale = std::max(static_cast<double>(imageWidth) / boxWidth,
                                  static_cast<double>(imageHeight) / boxHeight);
    *widthOut = static_cast<int>(imageWidth / scale);
    *heightOut = static_cast<int>(imageHeight / scale);
}

void BuildPreview(HWND dialog)
{
    const int imageWidth = filterContext.width;
    const int imageHeight = filterContext.height;
    previewState.previewWidth = 0;
    previewState.previewHeight = 0;
    // A size record with a negative side describes no image to sample.
    if (imageWidth < 0 || imageHeight < 0)
        return;
    RECT box{};
    GetClientRect(GetDlgItem(dialog, IDC_PREVIEW), &box);
    FitPreviewSize(imageWidth, imageHeight, box.right - box.left, box.bottom - box.top,
                   &previewState.previewWidth, &previewState.previewHeight);
    const int width = previewState.previewWidth;
    const int height = previewState.previewHeight;

    previewState.source = CreateDib(width, height, 24);
    if (previewState.source == nullptr)
        return;
    previewState.result = CreateDib(width, height, 24);
    if (previewState.result == nullptr) {
        FreeDib(previewState.source);
        previewState.source = nullptr;
        return;
    }

    // Without a row buffer (the settings-only call, whose image is empty) no row
    // can be fetched.
    unsigned char* hostRow = filterContext.rowBuffer;
    if (hostRow != nullptr) {
        unsigned char* staged = hostRow + size_t(imageWidth) * 3;
        for (int i = 0; i < height; ++i) {
            (*filterContext.getCell)(SampleIndex(imageHeight, i, height), 0, imageWidth - 1,
                                     hostRow, rowCallReserved);
            for (int j = 0; j < width; ++j)
                memcpy(staged + size_t(j) * 3,
                       hostRow + size_t(SampleIndex(imageWidth, j, width)) * 3, 3);
            WriteDibRow(previewState.result, i, 0, width - 1, staged);
            WriteDibRow(previewState.source, i, 0, width - 1, staged);
        }
    }
    UpdatePreview();
}

void UpdatePreview()
{
    if (previewState.source == nullptr || previewState.result == nullptr)
        return;
    unsigned char* row = filterContext.rowBuffer;
    if (row == nullptr)
        return;
    const int width = previewState.previewWidth;
    for (int i = 0; i < previewState.previewHeight; ++i) {
        ReadDibRow(previewState.source, i, 0, width - 1, row);
        TransformRow(row, width);
        WriteDibRow(previewState.result, i, 0, width - 1, row);
    }
}

void DrawPreview(HWND dialog)
{
    if (previewState.result == nullptr)
        return;
    const HWND box = GetDlgItem(dialog, IDC_PREVIEW);
    RECT client{};
    GetClientRect(box, &client);
    const HDC dc = GetDC(box);
    StretchDibToBox(dc, previewState.result, 0, 0, client.right - 1, client.bottom - 1);
    ReleaseDC(box, dc);
}

void FreePreview()
{
    if (previewState.result != nullptr)
        FreeDib(previewState.result);
    previewState.result = nullptr;
    if (previewState.source != nullptr)
        FreeDib(previewState.source);
    previewState.source = nullptr;
}

int StretchDibToBox(HDC dc, PackedDib dib, int left, int top, int right, int bottom)
{
    if (dib == nullptr)
        return 0;
    const int innerWidth = right - left - 2;
    const int innerHeight = bottom - top - 2;
    SetStretchBltMode(dc, COLORONCOLOR);
    int width = 0, height = 0, bitCount = 0;
    GetDibInfo(dib, &width, &height, &bitCount);
    // No pixels, nothing to draw: the scale would be 0 / 0.
    if (width <= 0 || height <= 0)
        return 1;
    const double scale = std::max(static_cast<double>(width) / innerWidth,
                                  static_cast<double>(height) / innerHeight);
    const int drawnWidth = std::max(1, static_cast<int>(width / scale));
    const int drawnHeight = std::max(1, static_cast<int>(height / scale));
    const int x = (innerWidth - drawnWidth) / 2 + left + 1;
    const int y = (innerHeight - drawnHeight) / 2 + top + 1;
    StretchDIBits(dc, x, y, drawnWidth, drawnHeight, 0, 0, width, height,
                  dib + 40 + DibColorTableSize(dib), reinterpret_cast<const BITMAPINFO*>(dib),
                  DIB_RGB_COLORS, SRCCOPY);
    return 1;
}
