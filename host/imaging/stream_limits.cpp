#include "host/imaging/stream_limits.h"

#include <windows.h>

#include <algorithm>

#include "host/imaging/imaging.h"

namespace {

const long long mebibyte = 1LL << 20;
// What else the process holds beside an image's: the program, the module,
// the imaging component's own tables.
const long long processMargin = 16 * mebibyte;

long long RowBytes(uint32_t width, uint32_t bitsPerPixel)
{
    return (static_cast<long long>(width) * bitsPerPixel + 7) / 8;
}

long long Pixels(const PictureLayout& picture)
{
    return static_cast<long long>(picture.width) * picture.height;
}

// Measured under Wine 8, reading 16-row strips through a converter: the
// PNG, JPEG and GIF decoders decode the whole image (every frame of a GIF)
// as they are made and keep it as stored; the BMP decoder copies the whole
// image at the first read; the TIFF decoder reads uncompressed strips as
// asked and decodes a compressed one whole, holding it beside its
// compressed bytes.
long long DecoderCopy(ImageContainer input, const std::vector<PictureLayout>& pictures)
{
    long long bytes = 0;
    for (const PictureLayout& picture : pictures) {
        switch (input) {
        case ContainerPng:
        case ContainerJpeg:
            bytes = std::max(bytes, RowBytes(picture.width, picture.bitsPerPixel) * picture.height);
            break;
        case ContainerGif:
            bytes += Pixels(picture);
            break;
        case ContainerBmp:
            bytes = std::max(bytes, (RowBytes(picture.width, picture.bitsPerPixel) + 3) / 4 * 4 * picture.height);
            break;
        case ContainerTiff:
            if (picture.compressed)
                bytes = std::max(bytes, static_cast<long long>(picture.largestStrip) +
                                            RowBytes(picture.width, picture.bitsPerPixel) * picture.rowsPerStrip);
            break;
        case ContainerUnknown:
            break;
        }
    }
    return bytes;
}

// Measured likewise: the PNG and JPEG encoders stream, the TIFF encoder holds
// about 1.1 times the image until it is committed, the BMP encoder the whole
// image and the GIF encoder every frame from its size on; a GIF frame made
// from another format has its palette made from a whole copy first.
long long EncoderCopy(ImageContainer input, const std::vector<PictureLayout>& pictures, ImageContainer output)
{
    const long long bytesPerPixel = input == ContainerJpeg ? 3 : 4;  // an alpha channel, where the input may have one
    long long bytes = 0;
    switch (output) {
    case ContainerPng:
    case ContainerJpeg:
        return mebibyte;
    case ContainerTiff:
        for (const PictureLayout& picture : pictures)
            bytes += Pixels(picture) * bytesPerPixel * 11 / 10;
        return bytes;
    case ContainerBmp:
        return Pixels(pictures[0]) * bytesPerPixel;
    case ContainerGif:
        for (const PictureLayout& picture : pictures)
            bytes += Pixels(picture) * (input == ContainerGif ? 1 : 5);
        return bytes;
    case ContainerUnknown:
        break;
    }
    return 0;
}

std::wstring Subject(const std::vector<PictureLayout>& pictures)
{
    if (pictures.size() == 1)
        return std::to_wstring(pictures[0].width) + L" x " + std::to_wstring(pictures[0].height) + L" pixels is";
    return L"its " + std::to_wstring(pictures.size()) + L" pictures are";
}

}  // namespace

std::wstring MiBText(long long bytes)
{
    return std::to_wstring((bytes + mebibyte - 1) / mebibyte) + L" MiB";
}

int StripRows(int width, int height, int bytesPerPixel, long long bytes)
{
    const long long row = std::max(1LL, static_cast<long long>(width) * bytesPerPixel);
    return int(std::clamp<long long>(bytes / row, 1, std::max(height, 1)));
}

AddressSpace MeasureAddressSpace()
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const uintptr_t granularity = system.dwAllocationGranularity;
    AddressSpace space = {0, 0};
    uintptr_t at = reinterpret_cast<uintptr_t>(system.lpMinimumApplicationAddress);
    const uintptr_t end = reinterpret_cast<uintptr_t>(system.lpMaximumApplicationAddress);
    MEMORY_BASIC_INFORMATION region;
    while (at < end && VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region) == sizeof region) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(region.BaseAddress);
        const uintptr_t next = base + region.RegionSize;
        if (next <= at)
            break;
        if (region.State == MEM_FREE) {
            // An allocation starts on the allocation granularity.
            const uintptr_t start = (base + granularity - 1) / granularity * granularity;
            const long long usable = next > start ? static_cast<long long>(next - start) : 0;
            space.free += usable;
            space.largest = std::max(space.largest, usable);
        }
        at = next;
    }
    return space;
}

StreamSizes SmallStreamSizes(long long bytes)
{
    StreamSizes sizes;
    sizes.spoolMemory = std::min(sizes.spoolMemory, bytes);
    sizes.sourceStrip = std::min(sizes.sourceStrip, bytes);
    sizes.writerStrip = std::min(sizes.writerStrip, bytes);
    return sizes;
}

StreamCost EstimateStreamCost(ImageContainer input, const std::vector<PictureLayout>& pictures,
                              ImageContainer output, const StreamSizes& sizes)
{
    long long widest = 0;
    for (const PictureLayout& picture : pictures)
        widest = std::max<long long>(widest, picture.width);
    // Two strips each way (the strip and what it is made into), and the module's row buffer.
    const long long strips =
        2 * std::max(sizes.sourceStrip, widest * 4) + 2 * std::max(sizes.writerStrip, widest * 4);
    return StreamCost{DecoderCopy(input, pictures), EncoderCopy(input, pictures, output),
                      sizes.spoolMemory + strips + widest * 6 + 100};
}

long long StreamHolds(const StreamCost& cost)
{
    return std::max(cost.decoder, cost.encoder) + cost.working;
}

std::wstring StreamRefusal(const StreamCost& cost, const AddressSpace& space, ImageContainer input,
                           ImageContainer output, const std::vector<PictureLayout>& pictures)
{
    const int decoderLarger = cost.decoder >= cost.encoder;
    const long long block = decoderLarger ? cost.decoder : cost.encoder;
    const std::wstring holder = L"the " + WidenNote(ContainerName(decoderLarger ? input : output)) +
                                (decoderLarger ? L" decoder" : L" encoder");
    const std::wstring ofThem = pictures.size() == 1 ? L" of it" : L" of them";
    if (block > space.largest)
        return Subject(pictures) + L" too large for this host: " + holder + L" holds " + MiBText(block) + ofThem +
               L" in one block, and the largest free block of the address space is " + MiBText(space.largest);
    if (StreamHolds(cost) + processMargin > space.free)
        return Subject(pictures) + L" too large for this host: " + holder + L" holds " + MiBText(block) + ofThem +
               L", monohost " + MiBText(cost.working) + L" more, and the address space has " + MiBText(space.free) +
               L" free";
    return L"";
}
