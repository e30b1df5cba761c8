#pragma once
// A decoded picture's rows as blue-green-red-alpha, a band of rows at a time,
// for reading an image whole and streaming it alike: through the imaging
// component's converter, or, for a palette picture whose palette is shorter
// than its indices reach, through that palette made as long as they reach.
#include <windows.h>
#include <wincodec.h>

#include <string>
#include <vector>

#include "host/imaging/com_ref.h"
#include "host/imaging/pixel_formats.h"

class FrameRows {
public:
    // The picture of `format` (whose facts these are), `width` pixels wide;
    // *error says why its pixels cannot be converted.
    int Open(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const GUID& format, const FormatFacts& facts,
             UINT width, std::wstring* error);
    // Rows `top` to `top + rows - 1`, width * 4 bytes each, into `bgra`.
    HRESULT Copy(UINT top, UINT rows, unsigned char* bgra);
    // Whether the picture's own pixels are blue-green-red, three bytes each,
    // which the converter would only widen with an opaque alpha; and its rows
    // as they are, width * 3 bytes each, into `bgr`.
    int IsBgr() const { return format == GUID_WICPixelFormat24bppBGR; }
    HRESULT CopyBgr(UINT top, UINT rows, unsigned char* bgr);
    // Of a short palette, the warning about the pixels of rows 0 to
    // `height - 1` whose entry lies past its end, or "" when none does (or
    // the palette is not short).
    HRESULT PastEndWarning(UINT height, std::wstring* warning);

private:
    HRESULT CopyIndices(UINT top, UINT rows);

    IWICImagingFactory* factory = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    GUID format = GUID_NULL;
    UINT width = 0;
    ComRef<IWICFormatConverter> converter;
    std::vector<WICColor> shortPalette;  // the palette's own entries, when it is short
    int isShort = 0;
    ComRef<IWICPalette> wholePalette;  // ...and made as long as the indices reach
    std::vector<BYTE> indices;
};
