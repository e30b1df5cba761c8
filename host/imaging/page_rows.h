#pragma once
// A filtered page's pixels as the writer reads them, in strips of whole rows:
// straight from its pixels when the page is held whole (one strip, the whole
// page, as the encoders have always been given it), or from its spool a
// strip at a time when it was streamed.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "host/imaging/host_image.h"

class PageRows {
public:
    // A streamed page is read in strips of about `stripBytes`.
    PageRows(const ImagePage& page, long long stripBytes);

    int Width() const { return page.width; }
    int Height() const { return page.height; }
    int Channels() const { return page.channels; }
    size_t Stride() const { return size_t(page.width) * size_t(page.channels); }
    int StripRows() const { return stripRows; }
    // Rows first to first + count - 1, `count` at most StripRows(); valid
    // until the next call. Null when they cannot be read: Error() says why.
    const unsigned char* Strip(int first, int count);
    HRESULT Error() const { return error; }
    // Whether every pixel is grey (of a page of three channels), or black or
    // white: a held page's read a strip at a time, a streamed page's as its
    // spool noted them. 0 too when the page could not be read (*result).
    int EveryPixelIs(RowSpool::RowKind kind, HRESULT* result);

private:
    const ImagePage& page;
    int stripRows;
    std::vector<unsigned char> buffer;
    std::vector<unsigned char> unpacked;  // rows as spooled, when they had an alpha the page does not keep
    HRESULT error = S_OK;
};

// Calls `use(strip, first, count)` for every strip of the page in order.
// The first failure, of a read or of `use`, ends it, and so does S_FALSE
// from `use`: enough was seen.
template <class Use>
HRESULT ForEachStrip(PageRows& rows, Use use)
{
    for (int first = 0; first < rows.Height(); first += rows.StripRows()) {
        const int count = std::min(rows.StripRows(), rows.Height() - first);
        const unsigned char* strip = rows.Strip(first, count);
        if (strip == nullptr)
            return rows.Error();
        const HRESULT result = use(strip, first, count);
        if (result != S_OK)
            return result;
    }
    return S_OK;
}
