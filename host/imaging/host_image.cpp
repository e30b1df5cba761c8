/*
 * Small questions asked of a HostImage or its pixels: its size in bytes, whether it is streamed,
 * what its pictures are called, and whether a page can shrink to one grey byte a pixel.
 */
#include "host/imaging/host_image.h"

long long HostImageBytes(const HostImage& image)
{
    long long bytes = image.streamBytes;
    // A streamed page keeps its pixels empty, so nothing is counted on top of streamBytes.
    for (const ImagePage& page : image.pages)
        bytes += static_cast<long long>(page.pixels.size());
    return bytes;
}

int IsStreamed(const HostImage& image)
{
    return !image.streamedFrom.empty();
}

const wchar_t* PageNoun(const HostImage& image)
{
    return image.metadata.container == ContainerGif ? L"frame" : L"page";
}

int AllGrey(const unsigned char* pixels, size_t count)
{
    for (size_t i = 0; i < count * 3; i += 3)
        if (pixels[i] != pixels[i + 1] || pixels[i] != pixels[i + 2])
            return 0;
    return 1;
}

void GreyBytes(const unsigned char* pixels, size_t count, unsigned char* grey)
{
    for (size_t i = 0; i < count; ++i)
        grey[i] = pixels[3 * i];
}

int GreyPlane(const ImagePage& page, std::vector<unsigned char>* grey)
{
    // Cleared first, so a page that is refused leaves no old bytes.
    grey->clear();
    const size_t count = page.pixels.size() / 3;
    if (page.channels != 3 || !AllGrey(page.pixels.data(), count))
        return 0;
    grey->resize(count);
    GreyBytes(page.pixels.data(), count, grey->data());
    return 1;
}
