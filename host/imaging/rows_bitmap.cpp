/*
 * Presents a page's rows to the imaging component as a read-only bitmap source. MakeRowsBitmap
 * finds the resolution to report and creates the source; CopyPixels then serves any rectangle by
 * fetching the strips it crosses and copying out the part asked for.
 */
#include "host/imaging/rows_bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/imaging/com_object.h"

namespace {

struct RowsBitmap : ComObject<IWICBitmapSource> {
    // Not owned, and its strip buffer is reused by each read.
    PageRows* rows;
    double dpiX, dpiY;

    RowsBitmap(PageRows* source, double x, double y) : rows(source), dpiX(x), dpiY(y) {}

    int Implements(REFIID iid) const override { return iid == IID_IWICBitmapSource; }
    HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) override
    {
        *width = UINT(rows->Width());
        *height = UINT(rows->Height());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) override
    {
        *format = rows->Channels() == 4 ? GUID_WICPixelFormat32bppBGRA : GUID_WICPixelFormat24bppBGR;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) override
    {
        *x = dpiX;
        *y = dpiY;
        return S_OK;
    }
    // Both formats this source reports hold colours in the pixels themselves, so there is no
    // palette to give.
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override { return WINCODEC_ERR_PALETTEUNAVAILABLE; }
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* asked, UINT stride, UINT size, BYTE* pixels) override
    {
        const WICRect whole = {0, 0, rows->Width(), rows->Height()};
        const WICRect rect = asked != nullptr ? *asked : whole;
        // Compared by subtraction, as X + Width could overflow an int. The widths and heights are
        // known not to be negative by then.
        if (rect.X < 0 || rect.Y < 0 || rect.Width < 0 || rect.Height < 0 || rect.X > whole.Width - rect.Width ||
            rect.Y > whole.Height - rect.Height)
            return E_INVALIDARG;
        const size_t pixelBytes = size_t(rows->Channels());
        const size_t rowBytes = size_t(rect.Width) * pixelBytes;
        if (rect.Height == 0 || rect.Width == 0)
            return S_OK;
        // The last row needs no padding after it: 4 rows of 30 bytes at a stride of 32 need 3 * 32
        // + 30 = 126 bytes. Empty rectangles have returned already, so Height - 1 is at least 0.
        if (stride < rowBytes || size < ULONGLONG(stride) * (rect.Height - 1) + rowBytes)
            return E_INVALIDARG;
        for (int row = rect.Y; row < rect.Y + rect.Height;) {
            // Rounds down to the start of a strip. With strips of 16 rows, rows 20 to 39 take 20
            // to 31 from the strip at 16, then 32 to 39 from the strip at 32.
            const int first = row / rows->StripRows() * rows->StripRows();
            const int count = std::min(rows->StripRows(), rows->Height() - first);
            const unsigned char* strip = rows->Strip(first, count);
            if (strip == nullptr)
                return rows->Error();
            // `row` carries on into the next strip. These rows must be copied before the next call
            // to Strip, which may overwrite them.
            for (; row < first + count && row < rect.Y + rect.Height; ++row)
                memcpy(pixels + size_t(row - rect.Y) * stride,
                       strip + size_t(row - first) * rows->Stride() + size_t(rect.X) * pixelBytes, rowBytes);
        }
        return S_OK;
    }
};

}  // namespace

HRESULT MakeRowsBitmap(IWICImagingFactory* factory, PageRows* rows, IWICBitmapSource** source)
{
    // The resolution of a bitmap made in memory, which a held page's source
    // has: an encoder given none takes the source's.
    IWICBitmap* made = nullptr;
    double x = 0, y = 0;
    // One pixel is enough, as the bitmap is made only to be asked its resolution and is released
    // whether or not that succeeds.
    HRESULT result = factory->CreateBitmap(1, 1, GUID_WICPixelFormat24bppBGR, WICBitmapCacheOnLoad, &made);
    if (SUCCEEDED(result))
        result = made->GetResolution(&x, &y);
    if (made != nullptr)
        made->Release();
    if (FAILED(result))
        return result;
    *source = new (std::nothrow) RowsBitmap(rows, x, y);
    return *source != nullptr ? S_OK : E_OUTOFMEMORY;
}
