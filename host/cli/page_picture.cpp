/*
 * Copies runs of pixels between a page in memory, with three or four channels, and the module's
 * packed three-byte pixels; At finds where a run starts for both directions.
 */
#include "host/cli/page_picture.h"

#include <cstring>

PagePicture::PagePicture(ImagePage* servedPage) : page(servedPage)
{
    width = page->width;
    height = page->height;
}

// The caller keeps row and first inside the page. At width 100 and 4 channels, row 2 and first 5
// give byte (200 + 5) * 4 = 820.
unsigned char* PagePicture::At(int row, int first) const
{
    return page->pixels.data() + (size_t(row) * size_t(page->width) + size_t(first)) * size_t(page->channels);
}

void PagePicture::GetPixels(int row, int first, int count, unsigned char* pixels)
{
    const unsigned char* source = At(row, first);
    if (page->channels == 3) {
        memcpy(pixels, source, size_t(count) * 3);
        return;
    }
    for (int x = 0; x < count; ++x)
        memcpy(pixels + x * 3, source + x * 4, 3);
}

void PagePicture::PutPixels(int row, int first, int count, const unsigned char* pixels)
{
    unsigned char* target = At(row, first);
    if (page->channels == 3) {
        memcpy(target, pixels, size_t(count) * 3);
        return;
    }
    // The alpha stays as it was.
    for (int x = 0; x < count; ++x)
        memcpy(target + x * 4, pixels + x * 3, 3);
}
