#include "host/imaging/host_image.h"

long long HostImageBytes(const HostImage& image)
{
    long long bytes = 0;
    for (const ImagePage& page : image.pages)
        bytes += static_cast<long long>(page.pixels.size());
    return bytes;
}

const wchar_t* PageNoun(const HostImage& image)
{
    return image.metadata.container == ContainerGif ? L"frame" : L"page";
}

int GreyPlane(const ImagePage& page, std::vector<unsigned char>* grey)
{
    grey->clear();
    if (page.channels != 3)
        return 0;
    const std::vector<unsigned char>& pixels = page.pixels;
    for (size_t i = 0; i < pixels.size(); i += 3)
        if (pixels[i] != pixels[i + 1] || pixels[i] != pixels[i + 2])
            return 0;
    grey->resize(pixels.size() / 3);
    for (size_t i = 0; i < grey->size(); ++i)
        (*grey)[i] = pixels[3 * i];
    return 1;
}
