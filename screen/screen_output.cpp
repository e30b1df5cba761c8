#include "screen/screen_output.h"

#include <algorithm>

#include "screen/dither.h"

ScreenOutput screenOutput;

namespace {

const int bitmapWidth = 640;
const int bitmapRows = 5;

// The colour table is never read: at 8 bits per pixel or fewer nothing is
// drawn through the bitmap.
struct DibHeader {
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

void ProbeGreenWidth()
{
    SetPixel(screenOutput.memoryDc, 0, 0, RGB(0, 255, 0));
    GdiFlush();
    const unsigned word = screenOutput.bits[0] | screenOutput.bits[1] << 8;
    if ((word & 0x07E0) != 0x07E0)
        screenOutput.format = 15;
}

// Last nonzero byte of the pixel wins; a pixel with none leaves the offset as it was.
void FindOffset(const unsigned char* pixel, int* offset)
{
    for (int c = 0; c < 3; ++c) {
        if (pixel[c] != 0)
            *offset = c;
    }
}

void ProbeChannelBytes(int stride)
{
    SetPixel(screenOutput.memoryDc, 0, 0, RGB(255, 0, 0));
    SetPixel(screenOutput.memoryDc, 1, 0, RGB(0, 255, 0));
    SetPixel(screenOutput.memoryDc, 2, 0, RGB(0, 0, 255));
    GdiFlush();
    FindOffset(screenOutput.bits, &screenOutput.redOffset);
    FindOffset(screenOutput.bits + stride, &screenOutput.greenOffset);
    FindOffset(screenOutput.bits + 2 * stride, &screenOutput.blueOffset);
}

// Packs n pixels that start at screen column x into the bitmap's first row
// and copies them there; 0 when the format has no packer.
int BlitPiece(HDC dc, int y, int x, int n, const unsigned char* pixels)
{
    switch (screenOutput.format) {
    case 15:
        PackRow555(y, x, n, pixels, screenOutput.bits);
        break;
    case 16:
        PackRow565(y, x, n, pixels, screenOutput.bits);
        break;
    case 24:
        PlaceRow24(n, pixels, screenOutput.bits, screenOutput.redOffset, screenOutput.greenOffset,
                   screenOutput.blueOffset);
        break;
    case 32:
        PlaceRow32(n, pixels, screenOutput.bits, screenOutput.redOffset, screenOutput.greenOffset,
                   screenOutput.blueOffset);
        break;
    default:
        return 0;
    }
    BitBlt(dc, x, y, n, 1, screenOutput.memoryDc, 0, 0, SRCCOPY);
    return 1;
}

}  // namespace

int ProbeScreen(HWND host)
{
    screenOutput.bits = nullptr;
    screenOutput.bitmap = nullptr;
    screenOutput.memoryDc = nullptr;
    screenOutput.previousBitmap = nullptr;

    const HDC dc = GetDC(host);
    screenOutput.memoryDc = CreateCompatibleDC(dc);
    const int bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL);
    const int planes = GetDeviceCaps(dc, PLANES);

    DibHeader info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = bitmapWidth;
    info.header.biHeight = -bitmapRows;  // top-down: the pixel memory starts with row 0
    info.header.biPlanes = static_cast<WORD>(planes);
    info.header.biBitCount = static_cast<WORD>(bitsPerPixel);
    info.header.biCompression = BI_RGB;
    void* bits = nullptr;
    screenOutput.bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info),
                                           DIB_RGB_COLORS, &bits, nullptr, 0);
    if (screenOutput.bitmap == nullptr)
        MessageBoxA(host, "ERROR1", "error", MB_OK);
    else
        screenOutput.bits = static_cast<unsigned char*>(bits);

    if (screenOutput.bitmap != nullptr && screenOutput.memoryDc != nullptr)
        screenOutput.previousBitmap = SelectObject(screenOutput.memoryDc, screenOutput.bitmap);

    screenOutput.format = bitsPerPixel * planes;
    // Without a selected bitmap there is no pixel memory to look at; the
    // format stays the screen's and the offsets those of the last probe.
    if (screenOutput.previousBitmap != nullptr) {
        if (screenOutput.format == 16)
            ProbeGreenWidth();
        else if (screenOutput.format == 24)
            ProbeChannelBytes(3);
        else if (screenOutput.format == 32)
            ProbeChannelBytes(4);
    }

    ReleaseDC(host, dc);
    return 1;
}

int ReleaseScreen()
{
    if (screenOutput.memoryDc == nullptr)
        return 1;
    if (screenOutput.previousBitmap != nullptr)
        SelectObject(screenOutput.memoryDc, screenOutput.previousBitmap);
    if (screenOutput.bitmap != nullptr)
        DeleteObject(screenOutput.bitmap);
    DeleteDC(screenOutput.memoryDc);
    screenOutput.bits = nullptr;
    screenOutput.bitmap = nullptr;
    screenOutput.memoryDc = nullptr;
    screenOutput.previousBitmap = nullptr;
    return 1;
}

void BlitRow(HDC dc, int y, int x0, int x1, const unsigned char* pixels)
{
    // 64-bit so that extreme columns cannot overflow the width or the skip.
    long long first = x0;
    const long long last = x1;
    if (last - first + 1 <= 0 || last < 0)
        return;
    if (first < 0) {
        pixels += 3 * -first;
        first = 0;
    }
    // Nothing to pack into when the bitmap could not be created.
    if (screenOutput.bits == nullptr)
        return;
    // The bitmap's first row holds 640 pixels, so a longer row goes in pieces,
    // each packed from its own screen column: the dither stays on the screen's
    // grid, as if the bitmap were as wide as the row.
    for (long long column = first; column <= last; column += bitmapWidth) {
        const int n = static_cast<int>(std::min<long long>(bitmapWidth, last - column + 1));
        if (!BlitPiece(dc, y, static_cast<int>(column), n, pixels + 3 * (column - first)))
            return;
    }
}
