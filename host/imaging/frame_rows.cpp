/*
 * Gives a decoded picture's rows as 32-bit BGRA, by one of two routes that Open picks once. Most
 * formats go through a converter made over the whole frame; a palette picture with too few entries
 * is rebuilt band by band from its raw indices and a lengthened palette. Open must succeed before
 * rows are copied. The band buffer of indices is shared by copying and by the count of pixels past
 * the palette's end, so each overwrites what the other left there.
 */
#include "host/imaging/frame_rows.h"

#include <algorithm>
#include <new>

namespace {

// Bits of one palette index, or 0 for a format without a palette, which callers use as the test
// for one.
int IndexBits(const GUID& format)
{
    return format == GUID_WICPixelFormat1bppIndexed   ? 1
           : format == GUID_WICPixelFormat2bppIndexed ? 2
           : format == GUID_WICPixelFormat4bppIndexed ? 4
           : format == GUID_WICPixelFormat8bppIndexed ? 8
                                                      : 0;
}

// The palette of a palette picture into *colours, when it is shorter than
// its indices can reach: 1, else 0.
int ShortPalette(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const GUID& format,
                 std::vector<WICColor>* colours)
{
    ComRef<IWICPalette> palette;
    UINT count = 0;
    const int bits = IndexBits(format);
    // Short means fewer entries than the index can name: at 4 bits, 10 entries are short and 16
    // are not. When the palette or its count cannot be had, the picture counts as not short and
    // takes the converter route.
    if (bits == 0 || FAILED(factory->CreatePalette(palette.Out())) || FAILED(frame->CopyPalette(palette.object)) ||
        FAILED(palette->GetColorCount(&count)) || count >= (1u << bits))
        return 0;
    colours->assign(count, 0);
    if (count > 0 && FAILED(palette->GetColors(count, colours->data(), &count)))
        count = 0;
    colours->resize(count);
    return 1;
}

UINT IndexStride(UINT width, const GUID& format)
{
    // Rounded up to whole bytes: 13 pixels of 4 bits are 52 bits, so 7 bytes.
    return (width * UINT(IndexBits(format)) + 7) / 8;
}

// Rows of indices a band holds.
UINT BandRows(UINT width, const GUID& format)
{
    // About 1 MiB of indices, but at least one row however wide: a stride of 4000 bytes gives 262
    // rows. The inner maximum keeps a stride of 0 from being divided by.
    return std::max<UINT>(1, (1u << 20) / std::max<UINT>(1, IndexStride(width, format)));
}

}  // namespace

// Keeps the factory and frame as plain pointers without taking a reference, so both must outlive
// the use of this object.
int FrameRows::Open(IWICImagingFactory* rowsFactory, IWICBitmapFrameDecode* rowsFrame, const GUID& rowsFormat,
                    const FormatFacts& facts, UINT rowsWidth, std::wstring* error)
{
    factory = rowsFactory;
    frame = rowsFrame;
    format = rowsFormat;
    width = rowsWidth;
    isShort = ShortPalette(factory, frame, format, &shortPalette);
    HRESULT result = S_OK;
    if (isShort) {
        // The converter reads an entry past the palette's end from whatever
        // memory lies there, so that such a pixel came out different from
        // run to run: the palette is made as long as the indices reach, every
        // further entry opaque black.
        std::vector<WICColor> whole(shortPalette);
        // With 10 entries at 4 bits, entries 10 to 15 are added. `shortPalette` itself keeps its
        // length, because PastEndWarning compares against it.
        whole.resize(size_t(1) << IndexBits(format), 0xFF000000);
        result = factory->CreatePalette(wholePalette.Out());
        if (SUCCEEDED(result))
            result = wholePalette->InitializeCustom(whole.data(), UINT(whole.size()));
    } else {
        result = factory->CreateFormatConverter(converter.Out());
        if (SUCCEEDED(result))
            result = converter->Initialize(frame, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                           WICBitmapPaletteTypeCustom);
    }
    if (SUCCEEDED(result))
        return 1;
    *error = result == E_OUTOFMEMORY ? L"cannot be read: not enough memory"
                                     : L"cannot be read: unsupported pixel format" +
                                           (facts.known ? L" (" + std::to_wstring(facts.bitsPerChannel) +
                                                              L" bits a sample)"
                                                        : L"");
    return 0;
}

// Reads the frame's own pixels unconverted into `indices`, replacing the previous band. The
// allocation failure becomes a result code, so it is reported like any decoder failure.
HRESULT FrameRows::CopyIndices(UINT top, UINT rows)
{
    const UINT stride = IndexStride(width, format);
    try {
        indices.resize(size_t(stride) * rows);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const WICRect rect = {0, INT(top), INT(width), INT(rows)};
    return frame->CopyPixels(&rect, stride, stride * rows, indices.data());
}

HRESULT FrameRows::Copy(UINT top, UINT rows, unsigned char* bgra)
{
    const WICRect rect = {0, INT(top), INT(width), INT(rows)};
    // `converter` is only created when the palette is not short, so the two routes cannot be
    // swapped.
    if (!isShort)
        return converter->CopyPixels(&rect, width * 4, width * 4 * rows, bgra);
    // A band of indices at a time, through a bitmap of them with the whole palette.
    const UINT stride = IndexStride(width, format), band = BandRows(width, format);
    HRESULT result = S_OK;
    // The last band may hold fewer rows, and the first failure ends the loop, leaving the later
    // rows of `bgra` unwritten.
    for (UINT first = top; first < top + rows && SUCCEEDED(result); first += band) {
        const UINT count = std::min(band, top + rows - first);
        ComRef<IWICBitmap> bitmap;
        ComRef<IWICFormatConverter> bandConverter;
        result = CopyIndices(first, count);
        if (SUCCEEDED(result))
            result = factory->CreateBitmapFromMemory(width, count, format, stride, stride * count, indices.data(),
                                                     bitmap.Out());
        if (SUCCEEDED(result))
            result = bitmap->SetPalette(wholePalette.object);
        if (SUCCEEDED(result))
            result = factory->CreateFormatConverter(bandConverter.Out());
        if (SUCCEEDED(result))
            result = bandConverter->Initialize(bitmap.object, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                               nullptr, 0, WICBitmapPaletteTypeCustom);
        // The rectangle is null because the bitmap holds just this band; the target offset counts
        // from `top`, not from the picture's first row.
        if (SUCCEEDED(result))
            result = bandConverter->CopyPixels(nullptr, width * 4, width * 4 * count,
                                               bgra + size_t(first - top) * width * 4);
    }
    return result;
}

// Nothing is converted here, so the stride of three bytes a pixel is right only when IsBgr()
// holds.
HRESULT FrameRows::CopyBgr(UINT top, UINT rows, unsigned char* bgr)
{
    const WICRect rect = {0, INT(top), INT(width), INT(rows)};
    return frame->CopyPixels(&rect, width * 3, width * 3 * rows, bgr);
}

// Makes its own pass over the indices, independent of which rows Copy has delivered.
HRESULT FrameRows::PastEndWarning(UINT height, std::wstring* warning)
{
    warning->clear();
    if (!isShort)
        return S_OK;
    const int bits = IndexBits(format);
    const UINT stride = IndexStride(width, format), band = BandRows(width, format);
    unsigned long long pastEnd = 0;
    HRESULT result = S_OK;
    for (UINT top = 0; top < height && SUCCEEDED(result); top += band) {
        const UINT rows = std::min(band, height - top);
        result = CopyIndices(top, rows);
        for (UINT y = 0; y < rows && SUCCEEDED(result); ++y)
            for (UINT x = 0; x < width; ++x) {
                const UINT bit = x * UINT(bits);
                // Pixels are packed from the high bit down. At 2 bits, pixel 5 starts at bit 10,
                // which is byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3. At 8 bits the
                // shift is 0 and the whole byte is the index.
                const UINT entry = indices[size_t(y) * stride + bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1);
                // Adds 1 when the comparison holds: with 10 entries, index 9 is in range and index
                // 10 is counted.
                pastEnd += entry >= shortPalette.size();
            }
    }
    // After a failed read the warning stays empty, so a partial count is never reported.
    if (SUCCEEDED(result) && pastEnd > 0)
        *warning = std::to_wstring(pastEnd) + (pastEnd == 1 ? L" pixel names a colour" : L" pixels name colours") +
                   L" past the end of the palette (" + std::to_wstring(shortPalette.size()) +
                   (pastEnd == 1 ? L" entries): it is opaque black" : L" entries): they are opaque black");
    return result;
}
