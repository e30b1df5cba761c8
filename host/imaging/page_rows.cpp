/*
 * Hands a page's pixels to the writer as strips of whole rows, either straight from a held page or
 * read back from its spool into a buffer. The check for grey or black-and-white pixels walks the
 * same strips, unless the page has a spool, which noted the answer as its rows were written.
 */
#include "host/imaging/page_rows.h"

#include <cstring>
#include <new>

#include "host/imaging/stream_limits.h"

PageRows::PageRows(const ImagePage& rowsOf, long long stripBytes) : page(rowsOf)
{
    // The leading :: is needed: the member StripRows() would otherwise hide the free function.
    stripRows = page.spool ? ::StripRows(page.width, page.height, page.channels, stripBytes) : page.height;
}

const unsigned char* PageRows::Strip(int first, int count)
{
    if (!page.spool)
        return page.pixels.data() + size_t(first) * Stride();
    try {
        // Sized for a full strip whatever `count` is, so that a shorter last strip fits too.
        buffer.resize(size_t(stripRows) * Stride());
    } catch (const std::bad_alloc&) {
        error = E_OUTOFMEMORY;
        return nullptr;
    }
    const int spooled = page.spool->Channels();
    try {
        if (spooled != page.channels)
            unpacked.resize(size_t(count) * size_t(page.width) * size_t(spooled));
    } catch (const std::bad_alloc&) {
        error = E_OUTOFMEMORY;
        return nullptr;
    }
    // With equal channels the rows land in `buffer` at once. Otherwise they pass through
    // `unpacked`, where pixel 1 has bytes 4 to 6, and go to bytes 3 to 5 of `buffer`.
    unsigned char* into = spooled == page.channels ? buffer.data() : unpacked.data();
    if (!page.spool->Read(first, count, into)) {
        error = page.spool->Error();
        return nullptr;
    }
    // A page spooled with an alpha it turned out not to have.
    for (size_t i = 0; spooled != page.channels && i < size_t(count) * size_t(page.width); ++i)
        memcpy(&buffer[i * 3], &unpacked[i * 4], 3);
    return buffer.data();
}

namespace {

// Of blue-green-red pixels, whether each is black or white (and so grey).
int BlackOrWhite(const unsigned char* pixels, size_t count)
{
    for (size_t i = 0; i < count * 3; i += 3)
        if ((pixels[i] != 0 && pixels[i] != 255) || pixels[i + 1] != pixels[i] || pixels[i + 2] != pixels[i])
            return 0;
    return 1;
}

// Whether `test` holds for every strip of the page.
int EveryStrip(PageRows& rows, HRESULT* result, int (*test)(const unsigned char*, size_t))
{
    const size_t width = size_t(rows.Width());
    *result = ForEachStrip(rows, [&](const unsigned char* strip, int, int count) {
        return test(strip, width * size_t(count)) ? S_OK : S_FALSE;
    });
    const int every = *result == S_OK;
    // S_FALSE means only that a strip failed the test and ended the walk, which is no error to the
    // caller. `every` must be taken before this.
    if (*result == S_FALSE)
        *result = S_OK;
    return every;
}

}  // namespace

int PageRows::EveryPixelIs(RowSpool::RowKind kind, HRESULT* result)
{
    *result = S_OK;
    if (page.channels != 3)
        return 0;
    if (page.spool)
        return page.spool->EveryRowIs(kind);
    return EveryStrip(*this, result, kind == RowSpool::GreyRow ? AllGrey : BlackOrWhite);
}
