#include "host/imaging/page_rows.h"

#include <cstring>
#include <new>

#include "host/imaging/stream_limits.h"

PageRows::PageRows(const ImagePage& rowsOf, long long stripBytes) : page(rowsOf)
{
    stripRows = page.spool ? ::StripRows(page.width, page.height, page.channels, stripBytes) : page.height;
}

const unsigned char* PageRows::Strip(int first, int count)
{
    if (!page.spool)
        return page.pixels.data() + size_t(first) * Stride();
    try {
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
